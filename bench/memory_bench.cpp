// Benchmark of the window's memory through a session, in one process started as the program
// starts: the report of a generated home at rest (the floor), then saving the video from the
// story player, twenty quick reruns, and opening and closing each sheet. After each step, once
// the work is done and the window has been quiet for a moment, it prints the resident size
// beside the floor and the goal (the floor + 60 MB), and the peak at the end.
//   memory_bench [messages, default 200000] [--reuse=<home made by an earlier run>]
// QT_QPA_PLATFORM is honoured (offscreen unless set).
#include "app/main_window.hpp"
#include "app/vesklar_app.hpp"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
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

} // namespace

int main(int argc, char** argv) {
    const int64_t messages = argc > 1 && argv[1][0] != '-' ? std::atoll(argv[1]) : 200'000;
    std::string reuse;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--reuse=", 8) == 0)
            reuse = argv[i] + 8;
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

    std::printf("export: %s\n", message.c_str());
    for (const QString& video : QDir(desktop).entryList({QStringLiteral("Vesklar story*.mp4")}))
        QFile::remove(desktop + "/" + video);
    bool met = true;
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
