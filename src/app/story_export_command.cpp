// The command-line story export.
#include "app/story_export_command.hpp"

#include "app/report_dump.hpp"
#include "platform/system/atomic_file.hpp"
#include "platform/system/text_boundary.hpp"
#include "state/cache_file.hpp"
#include "state/story_export_service.hpp"

#include <QString>
#include <chrono>

namespace vesklar {

namespace {

void writeSideFile(const std::string& path, const char* suffix, const std::string& text) {
    (void)platform::writeFileAtomically(platform::pathText(path + suffix),
                                        QByteArray::fromStdString(text));
}
} // namespace

void exportStoryFromCommandLine(const std::string& path,
                                const std::function<std::shared_ptr<StoryExportService>()>& prepare,
                                std::function<void(int)> endProcess) {
    Result<AnalysisResult> cached = readCache();
    if (!cached) {
        writeSideFile(path, ".error", "no cached report");
        endProcess(1);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<StoryExportService> service = prepare ? prepare() : nullptr;
    if (!service) {
        writeSideFile(path, ".error", "error: story export is not available in this build");
        endProcess(1);
        return;
    }
    // Handed over now, so that it counts as running from here on: a program that ends before
    // the export gets its turn abandons it as it would a started one. The exporter itself
    // starts from the event loop.
    auto done = [path, endProcess, started](Result<> exported) {
        if (!exported) {
            writeSideFile(path, ".error", "error: " + exported.error().message);
            endProcess(1);
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        writeSideFile(path, ".time", elapsedLine(seconds));
        endProcess(0);
    };
    service->run(
        std::move(*cached), NameStyle::first, path, storyFramesPerSecond, [](double) {},
        std::move(done));
}

} // namespace vesklar
