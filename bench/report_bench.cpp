// Benchmark of the report screen: the real ReportView over the summary of a generated home of
// 1,000,000 messages, at 1040 x 760 points, scale 2. Measures one frame (build, layout, paint),
// a wheel step, a name-style switch and a year switch on the kept store, each against a floor
// measured in the same run, and the peak memory. A figure and its floor are measured in turn,
// step by step, so that a busy machine slows both alike.
// Usage: report_bench [messages, default 1000000] [--reuse=<home made by an earlier run>]
// REPORT_BENCH_REPEAT=n runs every measured loop n times as long (for a profiler).
#include "app/memory_release.hpp"
#include "engine/formatters.hpp"
#include "engine/time_zone.hpp"
#include "plain_rectangles.hpp"
#include "platform/system/fonts.hpp"
#include "platform/view/effect_nodes.hpp"
#include "platform/view/scene.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"
#include "process_memory.hpp"
#include "sample_home.hpp"
#include "state/app_state.hpp"
#include "ui/report/report_view.hpp"
#include "ui/report/top_bar.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace vesklar;
using namespace vesklar::bench;
using namespace vesklar::platform;

namespace {

const QSizeF windowSize(1040, 760);
constexpr qreal scale = 2;

// The goals: a frame within 1.5x its rectangles, a wheel step within 1.25x painting its area
// into an image, a recompute within 2.5x one pass over the store, and the absolute targets.
constexpr double frameFloorGoal = 1.5;
constexpr double wheelFloorGoal = 1.25;
constexpr double recomputeFloorGoal = 2.5;
constexpr double frameTargetMs = 8;
constexpr double wheelTargetMs = 4;
constexpr double styleTargetMs = 16;
constexpr double yearTargetMs = 100;

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The main thread's processor time, which a contended machine does not stretch.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double peakMB() {
    return statusMB("VmHWM:");
}

// Contended machines stretch single iterations; the median of many is the figure reported.
double median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + long(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

// The time `run` takes, in milliseconds.
template <typename F> double timedMs(F&& run) {
    QElapsedTimer t;
    t.start();
    run();
    return msSince(t);
}

const char* verdict(bool met) {
    return met ? "ok" : "MISSED";
}

size_t countNodes(const detail::Placed& p) {
    size_t n = 1;
    for (const auto& c : p.children)
        n += countNodes(c);
    return n;
}

// The floor of a recompute: one pass over every counted message of the store.
void passOverStore(const MessageStore& store, int64_t year) {
    static volatile int64_t keep = 0; // keeps the reads
    int64_t counted = 0;
    for (const auto& [key, thread] : store.threads)
        for (const MessageStore::Event& e : thread.events)
            counted += e.year == year ? (e.fromMe ? 2 : 1) : 0;
    keep = keep + counted;
}

// Effect layers made since the last call: what a phase had to draw afresh.
size_t layersMade() {
    static size_t before = 0;
    const size_t misses = detail::effectCacheHitsAndMisses().second;
    const size_t made = misses - before;
    before = misses;
    return made;
}

// The home to measure: made afresh, or one an earlier run made.
std::string prepareHome(const QTemporaryDir& scratch, int64_t messages, const std::string& option) {
    if (option.rfind("--reuse=", 0) == 0)
        return option.substr(8);
    const std::string home = scratch.path().toStdString() + "/home";
    const double ms = timedMs([&] { samplehome::generateSampleHome({home, messages, 1}); });
    std::printf("generated a home of %lld messages in %.1f s\n", static_cast<long long>(messages),
                ms / 1000);
    return home;
}

// A full analysis, as the window starts one; the state keeps the store.
bool analyse(AppState& state) {
    QElapsedTimer t;
    t.start();
    state.start();
    while (!(state.phase().kind() == AppState::Phase::Kind::report && state.store())) {
        const AppState::Phase::Kind kind = state.phase().kind();
        if (kind == AppState::Phase::Kind::failed || kind == AppState::Phase::Kind::permission)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    state.setShowStory(false);
    const AnalysisResult& r = *state.result();
    std::printf("analysed in %.1f s: %lld messages, %zu people, %zu groups, %zu months, "
                "%zu years; peak %.0f MB\n",
                msSince(t) / 1000, static_cast<long long>(r.totalMessages), r.topPeople.size(),
                r.topGroups.size(), r.byMonth.size(), r.availableYears.size(), peakMB());
    return true;
}

// One frame: build, lay out and paint the real report into an image, as the host does;
// against as many plain rectangles as the report has placed views.
struct Frame {
    std::vector<double> build, layout, paint, whole, cpu, floor;
    size_t nodes = 0;
    size_t layers = 0;
    int frames = 0;
};

Frame measureFrame(AppState& state, QImage& target, int frames) {
    Frame f;
    f.frames = frames;
    for (int i = -3; i < frames; ++i) { // the first three warm the text and layer caches
        const double cpu0 = threadCpuMs();
        std::optional<View> v;
        const double b = timedMs([&] { v = ReportView{state}; });
        detail::HostContext hc;
        std::optional<detail::Scene> scene;
        const double l = timedMs([&] { scene = detail::buildScene(*v, windowSize, hc); });
        const double p = timedMs([&] { paintSceneFrame(target, *scene, scale); });
        const double cpu = threadCpuMs() - cpu0;
        f.nodes = countNodes(scene->layers.front().tree);
        if (i < 0)
            continue;
        f.build.push_back(b);
        f.layout.push_back(l);
        f.paint.push_back(p);
        f.whole.push_back(b + l + p);
        f.cpu.push_back(cpu);
        f.floor.push_back(timedMs([&] { paintPlainRectangles(target, f.nodes, scale); }));
    }
    f.layers = layersMade();
    return f;
}

void printFrame(const Frame& f) {
    const double ms = median(f.whole), floor = median(f.floor);
    std::printf("  frame (build+layout+paint): %6.2f ms  target < %.0f    %s\n", ms, frameTargetMs,
                verdict(ms < frameTargetMs));
    std::printf("    build %.2f, layout %.2f, paint %.2f ms; %zu effect layers made in %d frames; "
                "main-thread processor time %.2f ms\n",
                median(f.build), median(f.layout), median(f.paint), f.layers, f.frames + 3,
                median(f.cpu));
    std::printf("    floor, %zu plain rectangles: %.2f ms (%.2fx, goal %.2fx  %s)\n", f.nodes,
                floor, ms / floor, frameFloorGoal, verdict(ms <= frameFloorGoal * floor));
}

// A wheel step repaints the scroll view from the kept layout. Its floors: the view layer
// painting the scroll view's area of a laid-out frame into an image, and compositing what is
// already drawn, two cached layers of the viewport's size blended into a third.
struct Wheel {
    std::vector<double> step, paintedArea, twoLayers;
    QRect painted;
    int rebuilds = 0;
    size_t layers = 0;
    QSize window;
};

Wheel measureWheel(ViewHost& host, AppState& state, QImage& target, int steps) {
    Wheel w;
    const QRectF viewport = host.tagRects()["report.scroll"];
    const QPoint at = viewport.center().toPoint();
    detail::HostContext hc;
    const detail::Scene scene = detail::buildScene(ReportView{state}, windowSize, hc);
    const QSize device = (viewport.size() * scale).toSize();
    QImage below(device, QImage::Format_ARGB32_Premultiplied);
    below.fill(QColor(255, 247, 235));
    QImage above(device, QImage::Format_ARGB32_Premultiplied);
    above.fill(QColor(255, 255, 255, 200));
    QImage blended(device, QImage::Format_ARGB32_Premultiplied);

    const int rebuildsBefore = ViewHostProbe(host).rebuildCount();
    for (int i = 0; i < steps; ++i) {
        QWheelEvent wheel(at, host.mapToGlobal(at), QPoint(),
                          QPoint(0, (i / 20) % 2 == 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        w.step.push_back(timedMs([&] {
            QApplication::sendEvent(&host, &wheel);
            QCoreApplication::processEvents(); // the pending repaint
        }));
        w.painted = ViewHostProbe(host).lastPaintedRect();
        w.paintedArea.push_back(timedMs([&] {
            QPainter p(&target);
            p.scale(scale, scale);
            detail::paintScene(p, scene, scale, viewport);
        }));
        w.twoLayers.push_back(timedMs([&] {
            QPainter p(&blended);
            p.drawImage(0, 0, below);
            p.drawImage(0, 0, above);
        }));
    }
    w.rebuilds = ViewHostProbe(host).rebuildCount() - rebuildsBefore;
    w.layers = layersMade();
    w.window = host.size();
    return w;
}

void printWheel(const Wheel& w) {
    const double ms = median(w.step), area = median(w.paintedArea), layers = median(w.twoLayers);
    std::printf("  wheel step:                 %6.2f ms  target < %.0f    %s\n", ms, wheelTargetMs,
                verdict(ms < wheelTargetMs));
    std::printf(
        "    repainted %dx%d of %dx%d points, %d rebuilds and %zu effect layers made in %zu "
        "steps\n",
        w.painted.width(), w.painted.height(), w.window.width(), w.window.height(), w.rebuilds,
        w.layers, w.step.size());
    std::printf("    floor, the report's area painted into an image: %.2f ms (%.2fx, goal %.2fx  "
                "%s)\n",
                area, ms / area, wheelFloorGoal, verdict(ms <= wheelFloorGoal * area));
    std::printf("    floor, two cached viewport-sized layers blended: %.2f ms (%.1fx)\n", layers,
                ms / layers);
}

// Switches are measured cold, as a person makes them for the first time: the layers of what
// did not change are drawn before each one, those of what changed are made afresh. Drawn
// twice, as a leaf becomes an image the second time it is drawn: the screen a person switches
// on has been painted more than once. Each gives the time of the change itself, of the
// rebuild and of the whole; `floor` runs after each switch.
struct Switches {
    std::vector<double> change, rebuild, whole, floor;
    size_t layers = 0;
};

Switches coldSwitches(ViewHost& host, int n, const std::function<void(int)>& change,
                      const std::function<void()>& floor) {
    Switches out;
    for (int i = 0; i < n; ++i) {
        detail::clearEffectCache();
        for (int pass = 0; pass < 2; ++pass) {
            host.rebuildNow();
            QCoreApplication::processEvents();
        }
        layersMade();
        QElapsedTimer c;
        c.start();
        change(i);
        out.change.push_back(msSince(c));
        host.rebuildNow();
        out.rebuild.push_back(msSince(c) - out.change.back());
        QCoreApplication::processEvents();
        out.whole.push_back(msSince(c));
        out.layers += layersMade();
        out.floor.push_back(timedMs(floor));
    }
    return out;
}

// A name-style switch: stored, announced, rebuilt and painted; against a frame's rectangles.
void measureStyleSwitch(ViewHost& host, AppState& state, QImage& target, size_t rects,
                        int switches) {
    const NameStyleBinding names{state};
    const NameStyle styles[] = {NameStyle::initials, NameStyle::full, NameStyle::first};
    const Switches cold = coldSwitches(
        host, switches, [&](int i) { names.set(styles[i % 3]); },
        [&] { paintPlainRectangles(target, rects, scale); });
    // And warm: back to styles whose layers were made before.
    std::vector<double> warm;
    for (int i = 0; i < switches; ++i)
        warm.push_back(timedMs([&] {
            names.set(styles[i % 3]);
            host.rebuildNow();
            QCoreApplication::processEvents();
        }));
    const double ms = median(cold.whole), floor = median(cold.floor);
    std::printf("  name-style switch, cold:    %6.2f ms  target < %.0f   %s\n", ms, styleTargetMs,
                verdict(ms < styleTargetMs));
    std::printf("    preference write %.2f ms, rebuild %.2f ms, the rest painting; %zu effect "
                "layers made in %d switches\n",
                median(cold.change), median(cold.rebuild), cold.layers, switches);
    std::printf("    warm (a style seen before): %.2f ms\n", median(warm));
    std::printf("    floor, a frame's rectangles: %.2f ms (%.1fx)\n", floor, ms / floor);
}

// A year switch on the kept store: recomputed, rebuilt and painted; the recompute against one
// pass over the store.
void measureYearSwitch(ViewHost& host, AppState& state, int repeat) {
    const AnalysisResult& r = *state.result();
    std::vector<std::optional<int64_t>> years(r.availableYears.begin(), r.availableYears.end());
    years.push_back(std::nullopt);
    const int switches = int(years.size()) * repeat;
    const int64_t newest = r.availableYears.empty() ? 0 : r.availableYears.front();
    const int64_t messages = r.totalMessages;
    const Switches cold = coldSwitches(
        host, switches, [&](int i) { state.setYear(years[size_t(i) % years.size()]); },
        [&] { passOverStore(*state.store(), newest); });
    const double ms = median(cold.whole), recompute = median(cold.change),
                 floor = median(cold.floor);
    std::printf("  year switch, cold:          %6.2f ms  target < %.0f  %s\n", ms, yearTargetMs,
                verdict(ms < yearTargetMs));
    std::printf("    recompute %.2f ms, rebuild %.2f ms, the rest painting; %zu effect layers made "
                "in %d switches\n",
                recompute, median(cold.rebuild), cold.layers, switches);
    std::printf("    floor, one pass over the store's %lld messages: %.2f ms (recompute %.2fx, "
                "goal %.2fx  %s)\n",
                static_cast<long long>(messages), floor, recompute / floor, recomputeFloorGoal,
                verdict(recompute <= recomputeFloorGoal * floor));
}

} // namespace

int main(int argc, char** argv) {
    const int64_t messages = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
    const std::string option = argc > 2 ? argv[2] : "";
    // The allocator as the program's start-up sets it.
    MemoryRelease::keepLargeImagesOnTheHeap();
    // Scale 2 on screen as well as off it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    setCurrentLocale("en_US");
    setCurrentTimeZone("America/New_York");
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (scratch.path() + "/data").toUtf8());
    const std::string home = prepareHome(scratch, messages, option);
    qputenv("HOME", home.c_str());

    QApplication app(argc, argv);
    fonts::registerEmbeddedFonts();
    AppState state;
    if (!analyse(state)) {
        std::fprintf(stderr, "report_bench: no readable Messages database under %s\n",
                     home.c_str());
        return 1;
    }

    const int repeat = std::max(1, qEnvironmentVariableIntValue("REPORT_BENCH_REPEAT"));
    QImage target(QSize(int(windowSize.width() * scale), int(windowSize.height() * scale)),
                  QImage::Format_ARGB32_Premultiplied);
    const Frame frame = measureFrame(state, target, 60 * repeat);

    // The window: a host showing the report at scale 2.
    ViewHost host([&state] { return View(ReportView{state}); });
    host.watch(&state);
    host.resize(windowSize.toSize());
    host.show();
    host.rebuildNow();
    QCoreApplication::processEvents();
    const Wheel wheel = measureWheel(host, state, target, 40 * repeat);

    std::printf("report_bench: %zu placed views at %.0fx%.0f points, scale %.0f (host dpr %.0f); "
                "medians\n",
                frame.nodes, windowSize.width(), windowSize.height(), scale,
                host.devicePixelRatioF());
    printFrame(frame);
    printWheel(wheel);
    measureStyleSwitch(host, state, target, frame.nodes, 15 * repeat);
    measureYearSwitch(host, state, repeat);
    std::printf("  peak memory: %.0f MB\n", peakMB());
    return 0;
}
