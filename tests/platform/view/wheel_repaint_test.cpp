// A wheel step repaints only the scroll view (and whatever repaints that scroll may keep from
// earlier paints); in the window's own pixels (offscreen) the result must read exactly as a
// full repaint at the same offset draws it, also after the content, what lies beneath it or the
// window changed, and with a sheet or a badge over it.
#include "fixtures/colour_compare.hpp"
#include "fixtures/event_loop.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace vesklar::platform;
using vesklar::testing::waitFor;

namespace {

// What the window shows: its backing store's pixels.
QImage windowPixels(ViewHost& host) {
    QBackingStore* store = host.backingStore();
    if (!store || !store->paintDevice() || store->paintDevice()->devType() != QInternal::Image)
        return {};
    return static_cast<QImage*>(store->paintDevice())->copy();
}

struct Screen {
    int words = 0;   // changes the content
    int beneath = 0; // changes what lies beneath the scroll view
    bool sheet = false;
    bool badge = false; // a view drawn over the scroll view
};

// Content whose edges blend: translucent fills, rounded corners, text and shadows, over a
// gradient beneath the scroll view, so moved pixels that composite wrongly show.
View screen(const Screen& s) {
    Views rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(
            HStack(VAlign::center, 8,
                   {Text(QString("Row %1 with %2 words").arg(i).arg(s.words + 3)), Spacer(),
                    RoundedRectangle(9)
                        .fill(withOpacity(QColor(i % 3 ? Qt::red : Qt::darkGreen),
                                          0.35 + 0.05 * (i % 4)))
                        .frame(40 + i % 5 * 7, 22)})
                .padding(10)
                .background(RoundedRectangle(14).fill(withOpacity(QColor(Qt::white), 0.7)))
                .shadow(withOpacity(QColor(Qt::black), 0.2), 6, 0, 3)
                .padding(6)
                .tag(QString("r%1").arg(i)));
    Views layers{
        Color(LinearGradient::of({QColor(250, 200, 120 + 60 * s.beneath), QColor(90, 140, 220)},
                                 UnitPoint::top(), UnitPoint::bottom())),
        VStack(HAlign::center, 0,
               {Text("Header").frame(std::nullopt, 44).tag("top"),
                ScrollView("list", VStack(HAlign::leading, 0, rows)).tag("scroll")})};
    if (s.badge)
        layers.push_back(Circle().fill(withOpacity(QColor(Qt::blue), 0.5)).frame(60, 60));
    return ZStack(std::move(layers))
        .sheet(
            s.sheet, [](std::function<void()>) { return Text("A sheet").padding(30); }, [] {});
}

void wheel(ViewHost& host, int delta) {
    const QPoint at = host.tagRects()["scroll"].center().toPoint();
    QWheelEvent event(at, host.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&host, &event);
}

// Repaints `area` alone, then the whole window, and gives the largest difference between the two;
// the pictures are written when they differ.
int againstFullRepaint(ViewHost& host, const QRect& area, const QString& name) {
    host.repaint(area);
    EXPECT_EQ(ViewHostProbe(host).lastPaintedRect(), area);
    const QImage part = windowPixels(host);
    host.repaint();
    const QImage full = windowPixels(host);
    const int worst = vesklar::testing::worstChannel(part, full);
    if (worst != 0) {
        QDir().mkpath("test-output");
        part.save(QString("test-output/wheel_repaint_%1_moved.png").arg(name));
        full.save(QString("test-output/wheel_repaint_%1_full.png").arg(name));
    }
    return worst;
}

struct Shown {
    Screen state;
    std::unique_ptr<ViewHost> host;
};

std::unique_ptr<Shown> show(QSize size = {320, 420}) {
    auto shown = std::make_unique<Shown>();
    Screen* s = &shown->state;
    shown->host = std::make_unique<ViewHost>([s] { return screen(*s); });
    ViewHost& host = *shown->host;
    host.resize(size);
    host.show();
    host.rebuildNow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(waitFor(
        [&] { return ViewHostProbe(host).lastPaintedRect() == host.rect(); }, 2000));
    return shown;
}

QRect viewportOf(ViewHost& host) {
    return host.tagRects()["scroll"].toAlignedRect();
}

} // namespace

TEST(WheelRepaint, WheelStepsLeaveTheWindowAsAFullRepaintDrawsIt) {
    auto shown = show();
    ViewHost& host = *shown->host;
    const QRect viewport = viewportOf(host);
    // Down in steps of a notch and a part of one, past a tile's rows, to the end (an offset
    // that is no whole pixel), then back up.
    const int deltas[] = {-120, -120, -45, -120, -300, -120, -3000, 90, 120, 120, -7, 360};
    int step = 0;
    for (const int delta : deltas) {
        wheel(host, delta);
        EXPECT_EQ(againstFullRepaint(host, viewport, QString("step%1").arg(step)), 0)
            << "after step " << step << " (" << delta << ")";
        ++step;
    }
    // A piece of the viewport, as a partial repaint asks for it.
    EXPECT_EQ(againstFullRepaint(host, viewport.adjusted(20, 30, -40, -100), "piece"), 0);
    windowPixels(host).save("test-output/wheel_repaint_last.png");
}

// What moved must not outlive a change: each is made and painted between two wheel steps, and
// the second step's repaint of the viewport alone must still read as a full repaint.
TEST(WheelRepaint, ChangesBetweenStepsShowAfterTheNextStep) {
    struct Case {
        const char* name;
        std::function<void(Shown&)> change;
    };
    const Case cases[] = {
        {"content", [](Shown& s) { s.state.words = 7; }},
        {"beneath", [](Shown& s) { s.state.beneath = 1; }},
        {"sheet", [](Shown& s) { s.state.sheet = true; }},
        {"badge", [](Shown& s) { s.state.badge = true; }},
        {"resize", [](Shown& s) { s.host->resize(300, 380); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = show();
        ViewHost& host = *shown->host;
        wheel(host, -120);
        ASSERT_EQ(againstFullRepaint(host, viewportOf(host), QString(c.name) + "_before"), 0);
        c.change(*shown);
        host.rebuildNow();
        QCoreApplication::processEvents();
        // The wheel goes to the top layer: under a sheet the screen is scrolled as the
        // program does it, and its viewport repainted.
        if (shown->state.sheet) {
            host.scrollFirstScrollView(300);
            QCoreApplication::processEvents();
        } else {
            wheel(host, -120);
        }
        EXPECT_EQ(againstFullRepaint(host, viewportOf(host), c.name), 0);
    }
}
