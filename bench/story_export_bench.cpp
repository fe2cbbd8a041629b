// Exports the longest story (13 slides, 77.5 s, 2325 frames at 30 fps) and compares its wall time
// and peak memory with two references from the same run: the story's own length, and the same
// writer encoding 2325 frames that need no drawing (one picture per slide, drawn beforehand).
//
//   story_export_bench [--preset P] [--threads N] [--lookahead N] [--queue N]
//                      [--render-threads N] [--out FILE]
#include "platform/media/video_writer.hpp"
#include "ui/story/story_exporter.hpp"
#include "ui/story/story_timeline.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace vesklar;
using Clock = std::chrono::steady_clock;

namespace {

// Peak resident memory since the last reset, in MB (Linux: VmHWM, reset through clear_refs).
double peakResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

void resetPeakResident() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
}

PersonStat person(const char* name, int64_t total, int64_t streak, int64_t doubles) {
    PersonStat p;
    p.key = std::string("+1555") + std::to_string(total);
    p.name = name;
    p.isNamed = true;
    p.total = total;
    p.sent = total / 2;
    p.received = total - total / 2;
    p.first = "2024-01-03";
    p.last = "2024-12-28";
    p.activeDays = total / 20;
    p.longestStreakDays = streak;
    p.myMedianReplyMin = 4.5;
    p.theirMedianReplyMin = 7.25;
    p.doubleTexts = doubles;
    p.daysSinceLast = 9;
    return p;
}

// A full year that shows every slide.
AnalysisResult longestStory() {
    AnalysisResult r;
    r.year = 2024;
    r.availableYears = {2024, 2023, 2022};
    r.contactsNamed = true;
    r.sent = 18'342;
    r.received = 22'907;
    r.firstDate = "2024-01-01";
    r.lastDate = "2024-12-31";
    r.oneOnOneThreads = 64;
    r.groupThreads = 11;
    r.uniqueHandles = 97;
    const char* names[] = {"Maya Okafor", "Jonas Lindqvist", "Priya Raman", "Theo Martin",
                           "Aiko Tanaka", "Lucas Silva",     "Noor Haddad", "Ella Brooks"};
    for (int i = 0; i < 8; ++i)
        r.topPeople.push_back(person(names[i], 6'400 - i * 700, 41 - i * 4, 38 - i * 3));
    r.longestStreaks = {r.topPeople[1], r.topPeople[0], r.topPeople[3]};
    r.mostDoubleTexted = {r.topPeople[2], r.topPeople[4]};
    r.leftOnReadByYou = {r.topPeople[5], r.topPeople[6]};
    r.leftYouOnRead = {r.topPeople[7], r.topPeople[3]};
    r.fastestRepliers = {r.topPeople[0], r.topPeople[1]};
    r.slowestRepliers = {r.topPeople[6], r.topPeople[7]};
    r.overallMyMedianReplyMin = 6.5;
    r.overallTheirMedianReplyMin = 9.0;
    r.byHour = {120,  60,   30,   12,   8,    10,   90,   400,  900,  1100, 1300, 1500,
                1700, 1600, 1500, 1550, 1800, 2100, 2500, 2900, 3100, 2800, 1900, 600};
    r.byWeekday = {5200, 5600, 5900, 6100, 7400, 5800, 5200};
    for (int m = 1; m <= 12; ++m)
        r.byMonth.push_back(
            {"2024-" + std::string(m < 10 ? "0" : "") + std::to_string(m), 2'800 + m * 90});
    r.busiestDays = {{"2024-07-04", 612}, {"2024-12-24", 540}};
    r.nightMessages = 4'210;
    r.totalMessages = r.sent + r.received;
    r.emojiTop = {{"😂", 1'204}, {"❤️", 980}, {"🥹", 455}, {"🔥", 300}};
    r.wordsTop = {{"tonight", 340}, {"coffee", 290}};
    r.laugh = {{"haha", 2'100}, {"lol", 1'300}, {"lmao", 410}};
    r.avgSentLen = 38.2;
    r.medianSentLen = 27;
    r.longestSentChars = 1'890;
    r.tapbacksSent = {{"love", 400}, {"like", 310}};
    r.tapbacksReceived = {{"love", 380}, {"laugh", 290}};
    r.attachmentsSent = 812;
    r.attachmentsReceived = 1'044;
    return r;
}

struct Run {
    double seconds = 0;
    double peakMB = 0;
    std::string error;
};

Run exportOnce(const AnalysisResult& r, const std::string& path, StoryExporter::Options options) {
    resetPeakResident();
    Run run;
    QEventLoop loop;
    const auto start = Clock::now();
    StoryExporter::exportStory(
        r, NameStyle::first, QString::fromStdString(path), 30, [](double) {},
        [&](Result<> exported) {
            if (!exported)
                run.error = exported.error().message;
            loop.quit();
        },
        std::move(options));
    loop.exec();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMB = peakResidentMB();
    return run;
}

// The floor: the same writer and tuning, each slide's picture drawn once before the clock starts.
Run floorOnce(const AnalysisResult& r, const std::string& path,
              const platform::VideoTrackSettings& tuning) {
    const StoryTimeline timeline(r);
    std::vector<QImage> pictures;
    for (const auto& slide : timeline.slides)
        pictures.push_back(StoryExporter::renderCanvas(
            StoryCanvas{slide, slide.duration / 2, r, NameStyle::first}));

    resetPeakResident();
    Run run;
    const auto start = Clock::now();
    auto made = platform::VideoWriter::create(path);
    if (!made) {
        run.error = made.error().message;
        return run;
    }
    std::unique_ptr<platform::VideoWriter> writer = std::move(*made);
    platform::VideoTrackSettings track = tuning;
    track.width = 1080;
    track.height = 1920;
    track.fps = 30;
    track.averageBitRate = 10'000'000;
    Result<> started =
        writer->addVideoTrack(track).and_then([&] { return writer->startWriting(); });
    if (!started) {
        run.error = started.error().message;
        return run;
    }
    const int frames = static_cast<int>(timeline.totalDuration() * 30);
    for (int i = 0; i < frames; ++i) {
        const QImage& picture = pictures[static_cast<std::size_t>(timeline.locate(i / 30.0).index)];
        auto frame = writer->framePool()->take();
        if (!frame) {
            run.error = "no pixel buffer";
            return run;
        }
        for (int y = 0; y < 1920; ++y)
            std::memcpy(frame->bits() + static_cast<std::ptrdiff_t>(y) * frame->bytesPerRow(),
                        picture.constScanLine(y), 1080 * 4);
        while (!writer->isReadyForMoreData() &&
               writer->status() == platform::VideoWriter::Status::writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (Result<> appended = writer->append(std::move(*frame), {i, 30}); !appended) {
            run.error = appended.error().message;
            return run;
        }
    }
    writer->finishWriting();
    while (writer->status() == platform::VideoWriter::Status::finishing)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (writer->status() != platform::VideoWriter::Status::completed)
        run.error = writer->outcome() ? "not completed" : writer->outcome().error().message;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMB = peakResidentMB();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    StoryExporter::Options options;
    platform::VideoTrackSettings tuning = StoryExporter::defaultTrackSettings();
    std::string out = "story_export_bench.mp4";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--preset")
            tuning.preset = value;
        else if (key == "--threads")
            tuning.encoderThreads = std::atoi(value);
        else if (key == "--lookahead")
            tuning.lookaheadFrames = std::atoi(value);
        else if (key == "--queue")
            tuning.queueCapacity = std::atoi(value);
        else if (key == "--render-threads")
            options.renderThreads = std::atoi(value);
        else if (key == "--out")
            out = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    options.track = tuning;

    const AnalysisResult r = longestStory();
    const StoryTimeline timeline(r);
    const double length = timeline.totalDuration();
    const int frames = static_cast<int>(length * 30);
    std::printf("story: %zu slides, %.1f s, %d frames; encoder preset %s, threads %d, "
                "look-ahead %d, queue %d, render threads %d\n",
                timeline.slides.size(), length, frames, tuning.preset.c_str(),
                tuning.encoderThreads, tuning.lookaheadFrames, tuning.queueCapacity,
                options.renderThreads);

    const Run exported = exportOnce(r, out, options);
    if (!exported.error.empty()) {
        std::fprintf(stderr, "export failed: %s\n", exported.error.c_str());
        return 1;
    }
    const Run floor = floorOnce(r, out + ".floor.mp4", tuning);
    if (!floor.error.empty()) {
        std::fprintf(stderr, "floor failed: %s\n", floor.error.c_str());
        return 1;
    }

    std::printf("export: %.2f s wall (%.1f frames/s), peak %.0f MB\n", exported.seconds,
                frames / exported.seconds, exported.peakMB);
    std::printf("floor (writer only, no drawing): %.2f s wall, peak %.0f MB\n", floor.seconds,
                floor.peakMB);
    std::printf("export / floor: %.2fx (target under 2x)\n", exported.seconds / floor.seconds);
    std::printf("export / story length: %.2fx (target: under %.1f s, 0.5x)\n",
                exported.seconds / length, length / 2);
    std::printf("peak memory: %.0f MB (target under 1024 MB)\n", exported.peakMB);
    return 0;
}
