// Benchmark of the report screen: the real ReportView over the summary of a generated home of
// 1,000,000 messages, at 1040 x 760 points, scale 2. Measures one frame (build, layout, paint),
// a wheel step, a name-style switch and a year switch on the kept store, each against a floor
// measured in the same run, and the peak memory.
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
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

using namespace vesklar;
using namespace vesklar::bench;
using namespace vesklar::platform;

namespace {

const QSizeF windowSize(1040, 760);
constexpr qreal scale = 2;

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
    return double(statusKiB("VmHWM:")) / 1024.0;
}

// Contended machines stretch single iterations; the median of many is the figure reported.
double median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + long(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

// The median time of `n` runs of `run(i)`.
template <typename F> double medianMs(int n, F&& run) {
    std::vector<double> samples;
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        t.start();
        run(i);
        samples.push_back(msSince(t));
    }
    return median(std::move(samples));
}

size_t countNodes(const detail::Placed& p) {
    size_t n = 1;
    for (const auto& c : p.children)
        n += countNodes(c);
    return n;
}

// The floor of a frame: as many plain rectangles as the report has placed views, filled into an
// image of the same size.
double rectangleFloorMs(QImage& target, size_t rects, int frames) {
    return medianMs(frames, [&](int) { paintPlainRectangles(target, rects, scale); });
}

// The floor of a recompute: one pass over every counted message of the store.
double storePassFloorMs(const MessageStore& store, int64_t year, int passes) {
    int64_t counted = 0;
    const double ms = medianMs(passes, [&](int) {
        for (const auto& [key, thread] : store.threads)
            for (const MessageStore::Event& e : thread.events)
                counted += e.year == year ? (e.fromMe ? 2 : 1) : 0;
    });
    if (counted == 42)
        std::puts(""); // keep the reads
    return ms;
}

// A window that only fills what it is asked to repaint.
class PlainWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), QColor(255, 247, 235));
    }
};

// Effect layers made since the last call: what a phase had to draw afresh.
size_t layersMade() {
    static size_t before = 0;
    const size_t misses = detail::effectCacheHitsAndMisses().second;
    const size_t made = misses - before;
    before = misses;
    return made;
}

const char* verdict(double ms, double target) {
    return ms < target ? "ok" : "MISSED";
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

    std::string home = scratch.path().toStdString() + "/home";
    QElapsedTimer t;
    t.start();
    if (option.rfind("--reuse=", 0) == 0) {
        home = option.substr(8);
    } else {
        samplehome::generateSampleHome({home, messages, 1});
        std::printf("generated a home of %lld messages in %.1f s\n",
                    static_cast<long long>(messages), msSince(t) / 1000);
    }
    qputenv("HOME", home.c_str());

    QApplication app(argc, argv);
    fonts::registerEmbeddedFonts();

    // A full analysis, as the window starts one; the state keeps the store.
    AppState state;
    t.restart();
    state.start();
    while (!(state.phase().kind() == AppState::Phase::Kind::report && state.store())) {
        const AppState::Phase::Kind kind = state.phase().kind();
        if (kind == AppState::Phase::Kind::failed || kind == AppState::Phase::Kind::permission) {
            std::fprintf(stderr, "report_bench: no readable Messages database under %s\n",
                         home.c_str());
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    state.setShowStory(false);
    const AnalysisResult& r = *state.result();
    std::printf("analysed in %.1f s: %lld messages, %zu people, %zu groups, %zu months, "
                "%zu years; peak %.0f MB\n",
                msSince(t) / 1000, static_cast<long long>(r.totalMessages), r.topPeople.size(),
                r.topGroups.size(), r.byMonth.size(), r.availableYears.size(), peakMB());

    const int repeat = std::max(1, qEnvironmentVariableIntValue("REPORT_BENCH_REPEAT"));
    const int frames = 60 * repeat;
    QImage target(QSize(int(windowSize.width() * scale), int(windowSize.height() * scale)),
                  QImage::Format_ARGB32_Premultiplied);

    // One frame: build, lay out and paint the real report, as the host does.
    size_t nodes = 0;
    std::vector<double> builds, layouts, paints, wholes, cpus;
    for (int i = -3; i < frames; ++i) { // the first three warm the text and layer caches
        const double cpu0 = threadCpuMs();
        QElapsedTimer phase;
        phase.start();
        View v = ReportView{state};
        const double b = msSince(phase);
        phase.restart();
        detail::HostContext hc;
        detail::Scene scene = detail::buildScene(v, windowSize, hc);
        const double l = msSince(phase);
        phase.restart();
        paintSceneFrame(target, scene, scale);
        const double pt = msSince(phase);
        if (i >= 0) {
            builds.push_back(b);
            layouts.push_back(l);
            paints.push_back(pt);
            wholes.push_back(b + l + pt);
            cpus.push_back(threadCpuMs() - cpu0);
        }
        nodes = countNodes(scene.layers.front().tree);
    }
    const double frameMs = median(wholes);
    const double frameCpuMs = median(cpus);
    const size_t frameLayers = layersMade();
    const double floorMs = rectangleFloorMs(target, nodes, frames);

    // The window: a host showing the report at scale 2.
    ViewHost host([&state] { return View(ReportView{state}); });
    host.watch(&state);
    host.resize(windowSize.toSize());
    host.show();
    host.rebuildNow();
    QCoreApplication::processEvents();
    const QRectF viewport = host.tagRects()["report.scroll"];

    // A wheel step repaints only the scroll view, from the kept layout.
    const QPoint at = viewport.center().toPoint();
    const int rebuildsBefore = ViewHostProbe(host).rebuildCount();
    const int steps = 40 * repeat;
    QRect painted;
    const double wheelMs = medianMs(steps, [&](int i) {
        QWheelEvent wheel(at, host.mapToGlobal(at), QPoint(),
                          QPoint(0, (i / 20) % 2 == 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host, &wheel);
        QCoreApplication::processEvents(); // the pending repaint
        painted = ViewHostProbe(host).lastPaintedRect();
    });
    const int wheelRebuilds = ViewHostProbe(host).rebuildCount() - rebuildsBefore;
    const size_t wheelLayers = layersMade();
    // Its floors: a plain widget of the same size repainting the same area (what Qt's own
    // painting and flushing of a window cost), and the view layer painting the scroll view's
    // area of a laid-out frame into an image.
    PlainWidget plain;
    plain.resize(windowSize.toSize());
    plain.show();
    QCoreApplication::processEvents();
    const double plainMs = medianMs(steps, [&](int) {
        plain.update(viewport.toAlignedRect());
        QCoreApplication::processEvents();
    });
    double cullMs = 0;
    {
        detail::HostContext hc;
        detail::Scene scene = detail::buildScene(ReportView{state}, windowSize, hc);
        cullMs = medianMs(steps, [&](int) {
            QPainter p(&target);
            p.scale(scale, scale);
            detail::paintScene(p, scene, scale, viewport);
        });
    }

    // Switches are measured cold, as a person makes them for the first time: the layers of
    // what did not change are drawn before each one, those of what changed are made afresh.
    // Drawn twice, as a leaf becomes an image the second time it is drawn: the screen a
    // person switches on has been painted more than once.
    // Each gives the time of the change itself, then of the rebuild, then of the whole.
    struct Switches {
        std::vector<double> change, rebuild, whole;
        size_t layers = 0;
    };
    auto coldSwitches = [&](int n, const std::function<void(int)>& change) {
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
        }
        return out;
    };

    // A name-style switch: stored, announced, rebuilt and painted.
    const NameStyleBinding names{state};
    const NameStyle styles[] = {NameStyle::initials, NameStyle::full, NameStyle::first};
    const int switches = 15 * repeat;
    const Switches style = coldSwitches(switches, [&](int i) { names.set(styles[i % 3]); });
    const double styleMs = median(style.whole);
    // And warm: back to styles whose layers were made before.
    const double styleWarmMs = medianMs(switches, [&](int i) {
        names.set(styles[i % 3]);
        host.rebuildNow();
        QCoreApplication::processEvents();
    });

    // A year switch on the kept store: recomputed, rebuilt and painted.
    std::vector<std::optional<int64_t>> years(r.availableYears.begin(), r.availableYears.end());
    years.push_back(std::nullopt);
    const int yearSwitches = int(years.size()) * repeat;
    const Switches year =
        coldSwitches(yearSwitches, [&](int i) { state.setYear(years[size_t(i) % years.size()]); });
    const double yearMs = median(year.whole);
    const double recomputeMs = median(year.change);
    const double passMs = storePassFloorMs(*state.store(), r.availableYears.front(), 10);

    std::printf("report_bench: %zu placed views at %.0fx%.0f points, scale %.0f (host dpr %.0f); "
                "medians\n",
                nodes, windowSize.width(), windowSize.height(), scale, host.devicePixelRatioF());
    std::printf("  frame (build+layout+paint): %6.2f ms  target < 8    %s\n", frameMs,
                verdict(frameMs, 8));
    std::printf("    build %.2f, layout %.2f, paint %.2f ms; %zu effect layers made in %d frames\n",
                median(builds), median(layouts), median(paints), frameLayers, frames + 3);
    std::printf("    floor, %zu plain rectangles: %.2f ms (%.1fx); main-thread processor time "
                "of a frame %.2f ms\n",
                nodes, floorMs, frameMs / floorMs, frameCpuMs);
    std::printf("  wheel step:                 %6.2f ms  target < 4    %s\n", wheelMs,
                verdict(wheelMs, 4));
    std::printf("    repainted %dx%d of %dx%d points, %d rebuilds and %zu effect layers made in %d "
                "steps\n",
                painted.width(), painted.height(), host.width(), host.height(), wheelRebuilds,
                wheelLayers, steps);
    std::printf("    floor, a plain widget repainting the same area: %.2f ms (%.1fx); the "
                "report's part painted into an image: %.2f ms\n",
                plainMs, wheelMs / plainMs, cullMs);
    std::printf("  name-style switch, cold:    %6.2f ms  target < 16   %s\n", styleMs,
                verdict(styleMs, 16));
    std::printf(
        "    preference write %.2f ms, rebuild %.2f ms, the rest painting; %zu effect layers "
        "made in %d switches\n",
        median(style.change), median(style.rebuild), style.layers, switches);
    std::printf("    warm (a style seen before): %.2f ms\n", styleWarmMs);
    std::printf("    floor, a frame's rectangles: %.2f ms (%.1fx)\n", floorMs, styleMs / floorMs);
    std::printf("  year switch, cold:          %6.2f ms  target < 100  %s\n", yearMs,
                verdict(yearMs, 100));
    std::printf("    recompute %.2f ms, rebuild %.2f ms, the rest painting; %zu effect layers made "
                "in %d switches\n",
                recomputeMs, median(year.rebuild), year.layers, yearSwitches);
    std::printf("    floor, one pass over the store's %lld messages: %.2f ms (recompute %.1fx)\n",
                static_cast<long long>(r.totalMessages), passMs, recomputeMs / passMs);
    std::printf("  peak memory: %.0f MB\n", peakMB());
    return 0;
}
