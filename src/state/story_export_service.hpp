// The seam between the application state and the story video exporter: the state decides what
// is exported and where the outcome goes, the service renders and writes the file.
#pragma once

#include "base/result.hpp"
#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vesklar {

// The frame rate of every story video, from the window and from the command line alike.
constexpr int storyFramesPerSecond = 30;

class StoryExportService {
public:
    virtual ~StoryExportService() = default;

    // A free file name on the Desktop for the story of `year` (absent: all time).
    virtual std::string outputPath(std::optional<int64_t> year) = 0;

    // Exports the story of `r` to exactly `path` at `fps` frames per second. Called on the main
    // thread; `progress` (fractions 0 to 1) and `done` (with the export's outcome) are called
    // on the main thread too, `done` exactly once. May return before the export ends.
    virtual void run(AnalysisResult r, NameStyle names, std::string path, int fps,
                     std::function<void(double)> progress,
                     std::function<void(Result<> exported)> done) = 0;

    // The same to a name outputPath() gave, replacing nothing: when something took that name
    // before the video was complete, it goes to the next free one. `done` gives where it went.
    // By default the run above, to exactly `path`.
    virtual void runAsNew(AnalysisResult r, NameStyle names, std::string path, int fps,
                          std::function<void(double)> progress,
                          std::function<void(Result<std::string> savedAt)> done) {
        run(std::move(r), names, path, fps, std::move(progress),
            [path, done = std::move(done)](Result<> exported) {
                done(exported ? Result<std::string>(path)
                              : Result<std::string>(failure(std::move(exported.error()))));
            });
    }

    // Ends every run still going without waiting for it to finish: what it was writing is
    // removed and its `done` is called with a failure. The program calls it as it ends.
    virtual void abandonAll() {}
};

} // namespace vesklar
