// The command-line story export.
#include "app/story_export_command.hpp"

#include "app/report_dump.hpp"
#include "platform/system/atomic_file.hpp"
#include "platform/system/text_boundary.hpp"
#include "state/cache_file.hpp"
#include "state/story_export_service.hpp"
#include "ui/story/story_exporter.hpp"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace vesklar {

namespace {

void writeSideFile(const std::string& path, const char* suffix, const std::string& text) {
    (void)platform::writeFileAtomically(platform::pathText(path + suffix),
                                        QByteArray::fromStdString(text));
}
void printLine(const std::string& line) {
    std::fputs(line.c_str(), stderr);
}

// "Exporting story 40% (frame 360 of 900)": at the start, at every tenth of the way and,
// between them, at least every few seconds.
class ProgressLines {
public:
    explicit ProgressLines(int frames) : frames_(frames) {}

    void operator()(double fraction) {
        if (!std::isfinite(fraction))
            return;
        const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
        const auto now = std::chrono::steady_clock::now();
        if (printed_ && percent / 10 == lastPercent_ / 10 && now - lastLine_ < quiet)
            return;
        printed_ = true;
        lastPercent_ = percent;
        lastLine_ = now;
        const auto frame = static_cast<long long>(std::llround(fraction * frames_));
        printLine("Exporting story " + std::to_string(percent) + "% (frame " +
                  std::to_string(frame) + " of " + std::to_string(frames_) + ")\n");
    }

private:
    static constexpr std::chrono::seconds quiet{5};
    const int frames_;
    bool printed_ = false;
    int lastPercent_ = 0;
    std::chrono::steady_clock::time_point lastLine_;
};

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
            const std::string error = "error: " + exported.error().message;
            printLine(error + "\n");
            writeSideFile(path, ".error", error);
            endProcess(1);
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        writeSideFile(path, ".time", elapsedLine(seconds));
        printLine("Story saved to " + path + "\n");
        endProcess(0);
    };
    const int frames = StoryExporter::frameCount(*cached, storyFramesPerSecond);
    service->run(std::move(*cached), NameStyle::first, path, storyFramesPerSecond,
                 ProgressLines(frames), std::move(done));
}

} // namespace vesklar
