// "-exportStory <path>": the story of the cached summary exported to exactly that path.
#pragma once

#include "state/story_export_service.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vesklar {

// Reads the cache now: without one, writes "no cached report" to path + ".error" and ends the
// process with 1 through `endProcess`. Otherwise calls `prepare`, which makes the application
// object and gives the exporter, hands it the export (which starts from the event loop) and
// returns; when the export ends, writes path + ".time" (exit 0) or path + ".error" (exit 1)
// and calls `endProcess`. Standard error gets the export's progress ("Exporting story 40%
// (frame 360 of 900)", a line at least every few seconds) and a last line: where the story
// was saved, or the error. An export abandoned by the program's end is a failure like any
// other. A missing exporter ends the process with 1 at once.
void exportStoryFromCommandLine(const std::string& path,
                                const std::function<std::shared_ptr<StoryExportService>()>& prepare,
                                std::function<void(int)> endProcess);

} // namespace vesklar
