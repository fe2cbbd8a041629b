// Benchmark of the window. First: from process start to the first painted frame of the cached
// report (a rich summary), the program started as a child process, against a bare Qt widget's
// first frame in the same run. Then, in process: rebuilding and painting after a phase change
// or a sheet opening, against repainting the same screen without a rebuild and against one
// 60 Hz frame.
//   window_bench [runs]
#include "app/main_window.hpp"
#include "app/vesklar_app.hpp"
#include "fixtures/sample_results.hpp"
#include "state/app_state.hpp"
#include "state/cache_file.hpp"
#include "ui/story/story_video_export.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The parent subtracts a child's reading from its own start time, so this relies on the steady
// clock counting from the same point in every process, as a system-wide monotonic clock does.
long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Prints the time once the widget's first paint has been handled, then ends the process.
class FirstPaint : public QObject {
public:
    // An empty check counts as ready, so the bare child always reports 1 in its second field.
    explicit FirstPaint(std::function<bool()> ready = {}) : ready_(std::move(ready)) {}
    // Only the first paint event acts; the event is still passed on to the base filter, so the
    // paint itself goes ahead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // The check runs at the time of the first paint, so it records what the window was
            // showing then, not what it shows at exit.
            const bool ready = !ready_ || ready_();
            // Queued: runs once the paint event has been handled.
            QTimer::singleShot(0, [ready] {
                // The line "nanoseconds flag" is what firstFrameMs reads back with "%lld %d".
                std::printf("%lld %d\n", nowNs(), ready ? 1 : 0);
                // _exit skips the stdio flush at exit, so without this flush the line could be
                // lost and the parent would read nothing.
                std::fflush(stdout);
                _exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> ready_;
    bool done_ = false;
};

// A single colour fill is about the cheapest first paint a widget can have, which makes it the
// floor the report is compared against.
class Plain : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(255, 247, 235));
    }
};

int bareChild(int argc, char** argv) {
    QApplication app(argc, argv);
    Plain w;
    FirstPaint probe;
    w.installEventFilter(&probe);
    w.resize(1040, 760);
    w.show();
    return app.exec();
}

int vesklarChild(int argc, char** argv) {
    // The program's own start-up: flags, the application, the window, start.
    vesklar::VesklarApp app(argc, argv,
                            [] { return std::make_shared<vesklar::StoryVideoExport>(); });
    vesklar::AppState& state = app.state();
    // Ready means the first paint happened in the report phase with a result present; any other
    // screen reports 0, and the parent then flags the run.
    FirstPaint probe([&state] {
        return state.phase().kind() == vesklar::AppState::Phase::Kind::report && state.result();
    });
    // Shown is not yet painted: the first paint comes from the event loop.
    app.showMainWindow().host().installEventFilter(&probe);
    return app.exec();
}

struct Stats {
    double median = 0, best = 0;
};
// Takes the vector by value because it sorts it, and it needs at least one value. The median is
// the upper middle: for sorted {1, 2, 3, 9}, index 4/2 = 2 gives 3.
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front()};
}

// Milliseconds from starting the child to its first painted frame.
double firstFrameMs(const char* self, const char* mode, const QProcessEnvironment& env,
                    bool* ready) {
    // The start time is taken before the process is spawned, so the figure includes spawning,
    // start-up and the first paint. A timeout of 30 s or output without both fields gives -1.
    QProcess p;
    p.setProcessEnvironment(env);
    const long long start = nowNs();
    p.start(QString::fromLocal8Bit(self), {QString::fromLatin1(mode)});
    if (!p.waitForFinished(30000))
        return -1;
    long long painted = 0;
    int ok = 0;
    if (std::sscanf(p.readAllStandardOutput().constData(), "%lld %d", &painted, &ok) != 2)
        return -1;
    if (ready)
        *ready = ok == 1;
    // Nanoseconds to milliseconds: 250,000,000 ns gives 250.0 ms.
    return double(painted - start) / 1e6;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // The child modes come first, so a child started with a mode flag never runs the parent's
    // measurement.
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return bareChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--vesklar") == 0)
        return vesklarChild(argc, argv);
    // Any other first argument is read as a run count; atoi gives 0 for text that is not a number,
    // so "abc" gives 3 runs and "20" gives 20.
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;

    // The environment is pointed at a temporary folder before it is captured below, so every child
    // inherits the same throwaway home and config folders.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    // A platform set by the caller is kept; otherwise the runs need no display.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The rich result is written before any child starts, so every --vesklar child finds this
    // cache present.
    if (const vesklar::Result<> saved = vesklar::saveCache(vesklar::testing::richResult()); !saved) {
        std::fprintf(stderr, "window_bench: cannot save the cache: %s\n", saved.error().message.c_str());
        return 1;
    }
    // Captured only after the variables above are set; capturing it earlier would send the
    // children to the real home.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    std::vector<double> bare, vesklarMs;
    bool allReady = true;
    // The bare and report runs alternate, so slow drift on the machine affects both series alike.
    for (int i = 0; i < runs; ++i) {
        bare.push_back(firstFrameMs(argv[0], "--bare", env, nullptr));
        bool ready = false;
        vesklarMs.push_back(firstFrameMs(argv[0], "--vesklar", env, &ready));
        allReady = allReady && ready;
    }
    const Stats b = stats(bare), v = stats(vesklarMs);
    std::printf("first frame, process start to painted (%d runs, %s):\n", runs,
                qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  bare Qt widget       median %7.1f ms  best %7.1f ms\n", b.median, b.best);
    std::printf("  cached rich report   median %7.1f ms  best %7.1f ms  (%.2fx the floor)%s\n",
                v.median, v.best, v.median / b.median,
                allReady ? "" : "  NOT THE REPORT ON SOME RUNS");
    // Met only when the median is under 300 ms and every run showed the report.
    std::printf("  target under 300 ms: %s\n", v.median < 300 && allReady ? "met" : "MISSED");

    // In process: a state and a window as the program has them.
    QApplication app(argc, argv);
    vesklar::platform::fonts::registerEmbeddedFonts();
    vesklar::AppState state;
    vesklar::MainWindow window(state);
    window.show();
    QElapsedTimer waited;
    waited.start();
    // Waits up to 5 s for the window to be exposed, handling events in 10 ms slices, and then
    // carries on either way.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    vesklar::platform::ViewHost& host = window.host();
    // One untimed rebuild and repaint before the counter is installed, so the warm-up paint is
    // neither timed nor counted.
    host.rebuildNow();
    host.repaint();
    int paints = 0;
    struct Count : QObject {
        int* n;
        explicit Count(int* n) : n(n) {}
        // Returns false so the counted paint events still reach the host.
        bool eventFilter(QObject*, QEvent* e) override {
            *n += e->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter(&paints);
    host.installEventFilter(&counter);

    struct Step {
        const char* name;
        std::function<void()> there, back;
    };
    // Each step has a way there and a way back, so every run leaves the state as it found it and
    // both directions are timed.
    const std::vector<Step> steps = {
        {"phase report -> permission", [&] { state.rerun(); }, [&] { state.start(); }},
        {"open the settings sheet", [&] { state.setShowSettings(true); },
         [&] { state.setShowSettings(false); }},
        {"open the privacy sheet", [&] { state.setShowPrivacy(true); },
         [&] { state.setShowPrivacy(false); }},
        {"open the share sheet", [&] { state.setShareCard(vesklar::ShareCard::topPeople); },
         [&] { state.setShareCard(std::nullopt); }},
    };
    // One frame at 60 Hz: 1000 / 60 ≈ 16.7 ms.
    constexpr double frame = 1000.0 / 60;
    std::printf("rebuild and paint at 1040 x 760 (%d runs each; one 60 Hz frame is %.1f ms):\n",
                runs, frame);
    bool withinFrame = true;
    for (const Step& step : steps) {
        std::vector<double> change, floor;
        for (int i = 0; i < runs; ++i) {
            // For each direction, change is a rebuild plus repaint after the state change, and
            // floor is a second repaint of the same screen with nothing rebuilt.
            for (const auto& act : {step.there, step.back}) {
                act();
                QElapsedTimer t;
                t.start();
                host.rebuildNow();
                host.repaint();
                change.push_back(ms(t));
                t.restart();
                host.repaint();
                floor.push_back(ms(t));
            }
        }
        const Stats c = stats(change), f = stats(floor);
        // Only the median of each step is compared with the frame, not the best or worst run.
        withinFrame = withinFrame && c.median < frame;
        std::printf("  %-28s median %6.2f ms  best %6.2f ms  (repaint alone %6.2f ms, %.2fx)\n",
                    step.name, c.median, c.best, f.median, c.median / f.median);
    }
    std::printf("  within one frame: %s (%d paints measured)\n", withinFrame ? "yes" : "NO",
                paints);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is read as kilobytes, as Linux reports it, so dividing by 1024 gives megabytes.
    std::printf("peak resident memory %.1f MB\n", double(usage.ru_maxrss) / 1024);
    return 0;
}
