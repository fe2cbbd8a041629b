// Runs the application's story exports through StoryExporter; paths cross as the system's names.
#include "ui/story/story_video_export.hpp"

#include "platform/system/text_boundary.hpp"

namespace vesklar {

// The options are kept and passed to every export this object starts.
StoryVideoExport::StoryVideoExport(StoryExporter::Options options) : options_(std::move(options)) {}

std::string StoryVideoExport::outputPath(std::optional<int64_t> year) {
    // The exporter's output location for the year, converted to the system's native path text.
    return platform::nativePath(StoryExporter::outputURL(year));
}

void StoryVideoExport::run(AnalysisResult r, NameStyle names, std::string path, int fps,
                           std::function<void(double)> progress,
                           std::function<void(Result<> exported)> done) {
    // The path is converted with pathText into the exporter's string form; progress and done are
    // handed over unchanged.
    StoryExporter::exportStory(r, names, platform::pathText(path), fps, std::move(progress),
                               std::move(done), options_);
}

void StoryVideoExport::runAsNew(AnalysisResult r, NameStyle names, std::string path, int fps,
                                std::function<void(double)> progress,
                                std::function<void(Result<std::string> savedAt)> done) {
    // The exporter reports the saved location as a QString. The wrapper turns a success into a
    // native std::string path and passes a failure's error through, so callers of the service only
    // get std::string.
    StoryExporter::exportStoryAsNew(
        r, names, platform::pathText(path), fps, std::move(progress),
        [done = std::move(done)](Result<QString> savedAt) {
            done(savedAt ? Result<std::string>(platform::nativePath(*savedAt))
                         : Result<std::string>(failure(std::move(savedAt.error()))));
        },
        options_);
}

void StoryVideoExport::abandonAll() {
    // Forwards to StoryExporter's static abandonAll; it does not use this object's options.
    StoryExporter::abandonAll();
}

} // namespace vesklar
