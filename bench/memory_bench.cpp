// Benchmark of the window's memory through a session, in one process started as the program
// starts: the report of a generated home at rest (the floor), then saving the video from the
// story player, twenty quick reruns, opening and closing each sheet, and the story left playing
// for a long while and then closed. After each step, once the work is done and the window has
// been quiet for a moment, it prints the resident size beside the floor and the goal (the
// floor + 60 MB), and the peak at the end. While the story plays it prints the size each
// minute; the goal there is to stay within 40 MB of the size after the first minute.
//   memory_bench [messages, default 200000] [--reuse=<home made by an earlier run>]
//                [--story-minutes=<minutes the story plays, default 15>]
// QT_QPA_PLATFORM is honoured (offscreen unless set).
#include "app/main_window.hpp"
#include "app/vesklar_app.hpp"
#include "platform/view/view_host_probe.hpp"
#include "process_memory.hpp"
#include "sample_home.hpp"
#include "state/app_state.hpp"
#include "ui/story/story_video_export.hpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace vesklar;
using namespace vesklar::bench;

namespace {

// Runs an event loop, as the program's own, until `done` holds or `seconds` have passed;
// false when time ran out.
bool runUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > seconds * 1000)
            loop.quit();
    });
    poll.start(20);
    if (!done())
        loop.exec();
    return done();
}

// The window left alone for a while, as a person reading it leaves it.
void idleFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

bool reportShown(const AppState& s) {
    return s.phase().kind() == AppState::Phase::Kind::report && s.store() && !s.isRefreshing();
}

// What the allocator has handed out, and what it holds free (not given back to the system).
std::pair<double, double> heapMB() {
#ifdef __GLIBC__
    const struct mallinfo2 m = mallinfo2();
    return {double(m.uordblks + m.hblkhd) / (1 << 20), double(m.fordblks) / (1 << 20)};
#else
    return {-1, -1};
#endif
}

struct Step {
    std::string name;
    double residentMB;
    double seconds;
};

// CPU seconds the process has used, on every thread.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Frames the window has drawn: whole rebuilds and frames of only the animating views.
int framesDrawn(const platform::ViewHost& host) {
    const platform::ViewHostProbe probe(host);
    return probe.rebuildCount() + probe.partialFrameCount();
}

} // namespace

int main(int argc, char** argv) {
    const int64_t messages = argc > 1 && argv[1][0] != '-' ? std::atoll(argv[1]) : 200'000;
    std::string reuse;
    double storyMinutes = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--reuse=", 8) == 0)
            reuse = argv[i] + 8;
        if (std::strncmp(argv[i], "--story-minutes=", 16) == 0)
            storyMinutes = std::max(1.0, std::atof(argv[i] + 16));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    const std::string home = reuse.empty() ? scratch.path().toStdString() + "/home" : reuse;
    if (reuse.empty()) {
        QElapsedTimer t;
        t.start();
        samplehome::generateSampleHome({home, messages, 7});
        std::printf("generated a home of %lld messages in %.1f s\n",
                    static_cast<long long>(messages), double(t.elapsed()) / 1000);
    }
    // The messages are read from the generated home, and the video goes to its Desktop; the
    // cache and the preferences stay in scratch folders, so the first start analyses.
    qputenv("HOME", home.c_str());
    const QString desktop = QString::fromStdString(home) + "/Desktop";
    QDir().mkpath(desktop);
    qputenv("XDG_DATA_HOME", (scratch.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", scratch.path().toUtf8());

    // The program's own start-up, as main does it.
    static int appArgc = 1;
    static char name[] = "vesklar";
    static char* appArgv[] = {name, nullptr};
    VesklarApp app(appArgc, appArgv, [] { return std::make_shared<StoryVideoExport>(); });
    AppState& state = app.state();
    app.showMainWindow();

    std::vector<Step> steps;
    QElapsedTimer clock;
    auto record = [&](const std::string& stepName) {
        idleFor(3);
        steps.push_back({stepName, statusMB("VmRSS:"), double(clock.elapsed()) / 1000});
        const auto [used, held] = heapMB();
        std::printf("  %-52s %6.1f MB   (anonymous %5.1f, files %5.1f; heap in use %5.1f, "
                    "free in the heap %5.1f)\n",
                    stepName.c_str(), steps.back().residentMB, statusMB("RssAnon:"),
                    statusMB("RssFile:") + statusMB("RssShmem:"), used, held);
        std::fflush(stdout);
    };

    clock.start();
    if (!runUntil([&] { return reportShown(state); }, 300)) {
        std::fprintf(stderr, "memory_bench: the report never came\n");
        return 1;
    }
    std::printf("memory_bench: %lld messages, resident size once each step is done and the "
                "window has been quiet for 3 s (%s)\n",
                static_cast<long long>(state.result()->totalMessages),
                qgetenv("QT_QPA_PLATFORM").constData());
    // A first analysis opens the story over the report; the floor is the report alone.
    state.setShowStory(false);
    record("the report at rest (floor)");
    const double floorMB = steps.front().residentMB;

    // Save as video from the story player, as the player's button does; the player stays open.
    state.setShowStory(true);
    idleFor(1);
    state.exportStory();
    if (!runUntil([&] { return state.storyExportMessage().has_value(); }, 600)) {
        std::fprintf(stderr, "memory_bench: the export never ended\n");
        return 1;
    }
    const std::string message = *state.storyExportMessage();
    record("after saving the video, the player still open");
    state.setShowStory(false);
    record("after closing the player");

    // Twenty reruns in quick succession, as Ctrl+R pressed again and again.
    for (int i = 0; i < 20; ++i) {
        state.rerun();
        idleFor(0.05);
    }
    if (!runUntil([&] { return reportShown(state); }, 600)) {
        std::fprintf(stderr, "memory_bench: the report never came back after the reruns\n");
        return 1;
    }
    state.setShowStory(false); // opened again by the last analysis
    record("after twenty quick reruns");

    struct Sheet {
        const char* name;
        std::function<void(bool)> show;
    };
    const std::vector<Sheet> sheets = {
        {"settings", [&](bool on) { state.setShowSettings(on); }},
        {"privacy", [&](bool on) { state.setShowPrivacy(on); }},
        {"share",
         [&](bool on) {
             state.setShareCard(on ? std::optional(ShareCard::topPeople) : std::nullopt);
         }},
    };
    for (const Sheet& sheet : sheets) {
        sheet.show(true);
        idleFor(1);
        sheet.show(false);
        record(std::string("after opening and closing the ") + sheet.name + " sheet");
    }

    // The story left playing, as a person who walks away from it leaves it: the size after the
    // first minute, each minute after it, and at the end.
    const platform::ViewHost& host = app.mainWindow()->host();
    state.setShowStory(true);
    const int framesBefore = framesDrawn(host);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer played;
    played.start();
    std::vector<double> storyMB;
    for (int minute = 1; minute <= int(std::ceil(storyMinutes)); ++minute) {
        idleFor(std::min(60.0, (storyMinutes - (minute - 1)) * 60));
        storyMB.push_back(statusMB("VmRSS:"));
        std::printf("  the story playing, minute %-3d %33.1f MB\n", minute, storyMB.back());
        std::fflush(stdout);
    }
    const double playedSeconds = double(played.elapsed()) / 1000;
    const int frames = framesDrawn(host) - framesBefore;
    const double storyCpu = cpuSeconds() - cpuBefore;
    state.setShowStory(false);
    record("after closing the story");

    std::printf("export: %s\n", message.c_str());
    std::printf("story: %d frames in %.0f s (%.1f per second), %.2f ms of CPU per frame\n", frames,
                playedSeconds, frames / playedSeconds, frames > 0 ? storyCpu * 1000 / frames : 0.0);
    const double storyGrowth = storyMB.back() - storyMB.front();
    std::printf("the story after %.0f minutes against its size after the first minute, %.1f MB "
                "(goal: within 40 MB): %+.1f MB  %s\n",
                storyMinutes, storyMB.front(), storyGrowth, storyGrowth <= 40 ? "ok" : "MISSED");
    for (const QString& video : QDir(desktop).entryList({QStringLiteral("Vesklar story*.mp4")}))
        QFile::remove(desktop + "/" + video);
    bool met = storyGrowth <= 40;
    std::printf("each step against the floor of %.1f MB (goal: within 60 MB):\n", floorMB);
    for (const Step& s : steps) {
        const double over = s.residentMB - floorMB;
        met = met && over <= 60;
        std::printf("  %-52s %+7.1f MB  %s\n", s.name.c_str(), over, over <= 60 ? "ok" : "MISSED");
    }
    std::printf("goal %s; peak resident %.0f MB; %.0f s in all\n", met ? "met" : "MISSED",
                statusMB("VmHWM:"), double(clock.elapsed()) / 1000);
    return 0;
}
