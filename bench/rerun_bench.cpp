// Rerun benchmark: twenty quick "Rerun Analysis" requests on a seeded sample home against the
// floor of one analysis in the same run. Each new analysis stops the one it supersedes, so the
// twenty should cost about one analysis in wall time, peak and resident size afterwards.
//
// Usage: rerun_bench [--homes DIR] [--messages N] [--reruns N]
//   DIR keeps the generated home (default: bench-homes); N messages default to 1000000, reruns
//   to 20.
#include "platform/system/preferences.hpp"
#include "process_memory.hpp"
#include "sample_home.hpp"
#include "state/app_state.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vesklar;
using namespace vesklar::bench;

struct Measure {
    double seconds = 0;
    long peakKiB = 0;
    long residentAfterKiB = 0;
};

// Until the report is shown and no analysis task is left.
void settle(AppState& state) {
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (state.phase() == AppState::Phase::report() &&
            QThreadPool::globalInstance()->activeThreadCount() == 0)
            break;
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
}

Measure reruns(AppState& state, int count) {
    resetPeak();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        state.rerun();
        QCoreApplication::processEvents(); // the presses are a few milliseconds apart
        QThread::msleep(5);
    }
    settle(state);
    Measure m;
    m.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    m.peakKiB = statusKiB("VmHWM:");
    m.residentAfterKiB = statusKiB("VmRSS:");
    return m;
}

} // namespace

int main(int argc, char** argv) {
    std::string homes = "bench-homes";
    int64_t messages = 1'000'000;
    int count = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--homes")
            homes = argv[i + 1];
        else if (flag == "--messages")
            messages = std::atoll(argv[i + 1]);
        else if (flag == "--reruns")
            count = std::max(1, std::atoi(argv[i + 1]));
    }
    std::filesystem::create_directories(homes);
    const std::string home = homes + "/h" + std::to_string(messages);
    if (!std::filesystem::exists(home + "/Library/Messages/chat.db"))
        samplehome::generateSampleHome({home, messages, 11});
    ::setenv("HOME", home.c_str(), 1);
    // The cache and the preferences go to a folder of their own.
    QTemporaryDir data;
    ::setenv("XDG_DATA_HOME", data.path().toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", data.path().toUtf8().constData(), 1);

    QCoreApplication app(argc, argv);
    AppState::Environment env;
    env.canReadMessages = [] { return true; };
    AppState state(env);
    state.rerun(); // warms the page cache
    settle(state);

    const Measure one = reruns(state, 1);
    const Measure many = reruns(state, count);
    std::printf("%lld messages\n", static_cast<long long>(messages));
    std::printf("  one analysis (floor):  %6.2f s, peak %7ld KiB, resident after %7ld KiB\n",
                one.seconds, one.peakKiB, one.residentAfterKiB);
    std::printf("  %d quick reruns:       %6.2f s, peak %7ld KiB, resident after %7ld KiB\n", count,
                many.seconds, many.peakKiB, many.residentAfterKiB);
    std::printf("  ratios: time %.2f, peak %.2f, resident after %.2f\n", many.seconds / one.seconds,
                static_cast<double>(many.peakKiB) / static_cast<double>(one.peakKiB),
                static_cast<double>(many.residentAfterKiB) /
                    static_cast<double>(one.residentAfterKiB));
    platform::Preferences::waitForWrites();
    return 0;
}
