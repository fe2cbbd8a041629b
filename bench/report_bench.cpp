// Benchmark of the report screen: the real ReportView over the summary of a generated home of
// 1,000,000 messages, at 1040 x 760 points, scale 2. Measures one frame (build, layout, paint),
// a wheel step, a name-style switch and a year switch on the kept store, each against a floor
// measured in the same run, and the peak memory.
// Usage: report_bench [messages, default 1000000] [--reuse=<home made by an earlier run>]
#include "engine/formatters.hpp"
#include "engine/time_zone.hpp"
#include "platform/system/fonts.hpp"
#include "platform/view/scene.hpp"
#include "platform/view/view_host.hpp"
#include "sample_home.hpp"
#include "state/app_state.hpp"
#include "ui/report/report_view.hpp"
#include "ui/report/top_bar.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace vesklar;
using namespace vesklar::platform;

namespace {

const QSizeF windowSize(1040, 760);
constexpr qreal scale = 2;

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

double peakMB() {
    return double(statusKiB("VmHWM:")) / 1024.0;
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
    auto frame = [&] {
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        for (size_t i = 0; i < rects; ++i) {
            p.setBrush(QColor(int(i * 37 % 255), 120, 200, 200));
            p.drawRect(QRectF(double(i * 13 % 1000), double(i * 7 % 740), 40, 20));
        }
    };
    frame();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i)
        frame();
    return msSince(t) / frames;
}

// The floor of a recompute: one pass over every counted message of the store.
double storePassFloorMs(const MessageStore& store, int64_t year, int passes) {
    int64_t counted = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < passes; ++i)
        for (const auto& [key, thread] : store.threads)
            for (const MessageStore::Event& e : thread.events)
                counted += e.year == year ? (e.fromMe ? 2 : 1) : 0;
    const double ms = msSince(t) / passes;
    if (counted == 42)
        std::puts(""); // keep the reads
    return ms;
}

const char* verdict(double ms, double target) {
    return ms < target ? "ok" : "MISSED";
}

} // namespace

int main(int argc, char** argv) {
    const int64_t messages = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
    const std::string option = argc > 2 ? argv[2] : "";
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
    while (!(state.phase().kind() == AppState::Phase::Kind::report && state.store()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    state.setShowStory(false);
    const AnalysisResult& r = *state.result();
    std::printf("analysed in %.1f s: %lld messages, %zu people, %zu groups, %zu months, "
                "%zu years; peak %.0f MB\n",
                msSince(t) / 1000, static_cast<long long>(r.totalMessages), r.topPeople.size(),
                r.topGroups.size(), r.byMonth.size(), r.availableYears.size(), peakMB());

    const int frames = 60;
    QImage target(QSize(int(windowSize.width() * scale), int(windowSize.height() * scale)),
                  QImage::Format_ARGB32_Premultiplied);

    // One frame: build, lay out and paint the real report, as the host does.
    size_t nodes = 0;
    double buildMs = 0, layoutMs = 0, paintMs = 0;
    for (int i = -3; i < frames; ++i) { // the first three warm the text and layer caches
        QElapsedTimer phase;
        phase.start();
        View v = ReportView{state};
        const double b = msSince(phase);
        phase.restart();
        detail::HostContext hc;
        detail::Scene scene = detail::buildScene(v, windowSize, hc);
        const double l = msSince(phase);
        phase.restart();
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.scale(scale, scale);
        detail::paintScene(p, scene, scale);
        p.end();
        const double pt = msSince(phase);
        if (i >= 0) {
            buildMs += b;
            layoutMs += l;
            paintMs += pt;
        }
        nodes = countNodes(scene.layers.front().tree);
    }
    buildMs /= frames;
    layoutMs /= frames;
    paintMs /= frames;
    const double frameMs = buildMs + layoutMs + paintMs;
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
    const int rebuildsBefore = host.rebuildCount();
    const int steps = 40;
    double wheelMs = 0;
    QRect painted;
    for (int i = 0; i < steps; ++i) {
        QWheelEvent wheel(at, host.mapToGlobal(at), QPoint(), QPoint(0, i < steps / 2 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        t.restart();
        QApplication::sendEvent(&host, &wheel);
        QCoreApplication::processEvents(); // the pending repaint
        wheelMs += msSince(t);
        painted = host.lastPaintedRect();
    }
    wheelMs /= steps;
    const int wheelRebuilds = host.rebuildCount() - rebuildsBefore;
    // Its floor: as many plain rectangles over the viewport's share of the window.
    const double viewportShare =
        viewport.width() * viewport.height() / (windowSize.width() * windowSize.height());

    // A name-style switch: stored, announced, rebuilt and painted.
    const NameStyleBinding names{state};
    const NameStyle styles[] = {NameStyle::initials, NameStyle::full, NameStyle::first};
    const int switches = 30;
    double styleMs = 0;
    for (int i = 0; i < switches; ++i) {
        t.restart();
        names.set(styles[i % 3]);
        host.rebuildNow();
        QCoreApplication::processEvents();
        styleMs += msSince(t);
    }
    styleMs /= switches;

    // A year switch on the kept store: recomputed, rebuilt and painted.
    std::vector<std::optional<int64_t>> years;
    for (size_t i = 0; i < r.availableYears.size() && i < 3; ++i)
        years.push_back(r.availableYears[i]);
    years.push_back(std::nullopt);
    const int yearSwitches = 12;
    double recomputeMs = 0, yearMs = 0;
    for (int i = 0; i < yearSwitches; ++i) {
        t.restart();
        state.setYear(years[size_t(i) % years.size()]);
        recomputeMs += msSince(t);
        host.rebuildNow();
        QCoreApplication::processEvents();
        yearMs += msSince(t);
    }
    recomputeMs /= yearSwitches;
    yearMs /= yearSwitches;
    const double passMs = storePassFloorMs(*state.store(), r.availableYears.front(), 10);

    std::printf("report_bench: %zu placed views at %.0fx%.0f points, scale %.0f (host dpr %.0f)\n",
                nodes, windowSize.width(), windowSize.height(), scale, host.devicePixelRatioF());
    std::printf("  frame (build+layout+paint): %6.2f ms  target < 8    %s\n", frameMs,
                verdict(frameMs, 8));
    std::printf("    build %.2f, layout %.2f, paint %.2f ms\n", buildMs, layoutMs, paintMs);
    std::printf("    floor, %zu plain rectangles: %.2f ms (%.1fx)\n", nodes, floorMs,
                frameMs / floorMs);
    std::printf("  wheel step:                 %6.2f ms  target < 4    %s\n", wheelMs,
                verdict(wheelMs, 4));
    std::printf("    repainted %dx%d of %dx%d points, %d rebuilds in %d steps; floor %.2f ms "
                "(%.1fx)\n",
                painted.width(), painted.height(), host.width(), host.height(), wheelRebuilds,
                steps, floorMs * viewportShare, wheelMs / (floorMs * viewportShare));
    std::printf("  name-style switch:          %6.2f ms  target < 16   %s\n", styleMs,
                verdict(styleMs, 16));
    std::printf("    floor, a frame's rectangles: %.2f ms (%.1fx)\n", floorMs, styleMs / floorMs);
    std::printf("  year switch:                %6.2f ms  target < 100  %s\n", yearMs,
                verdict(yearMs, 100));
    std::printf("    recompute %.2f ms, rebuild and paint %.2f ms\n", recomputeMs,
                yearMs - recomputeMs);
    std::printf("    floor, one pass over the store's %lld messages: %.2f ms (recompute %.1fx)\n",
                static_cast<long long>(r.totalMessages), passMs, recomputeMs / passMs);
    std::printf("  peak memory: %.0f MB\n", peakMB());
    return 0;
}
