// A wheel step repaints only the scroll view; in the window's own pixels (offscreen) the result
// must read exactly as a full repaint at the same offset draws it.
#include "image_difference.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vesklar::platform;

namespace {

// What the window shows: its backing store's pixels.
QImage windowPixels(ViewHost& host) {
    QBackingStore* store = host.backingStore();
    if (!store || !store->paintDevice() || store->paintDevice()->devType() != QInternal::Image)
        return {};
    return static_cast<QImage*>(store->paintDevice())->copy();
}

// Content whose edges blend: translucent fills, rounded corners, text and shadows, over a
// gradient beneath the scroll view, so moved pixels that composite wrongly show.
View screen() {
    Views rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(
            HStack(VAlign::center, 8,
                   {Text(QString("Row %1 with some words").arg(i)), Spacer(),
                    RoundedRectangle(9)
                        .fill(withOpacity(QColor(i % 3 ? Qt::red : Qt::darkGreen),
                                          0.35 + 0.05 * (i % 4)))
                        .frame(40 + i % 5 * 7, 22)})
                .padding(10)
                .background(RoundedRectangle(14).fill(withOpacity(QColor(Qt::white), 0.7)))
                .shadow(withOpacity(QColor(Qt::black), 0.2), 6, 0, 3)
                .padding(6)
                .tag(QString("r%1").arg(i)));
    return ZStack({Color(LinearGradient::of({QColor(250, 200, 120), QColor(90, 140, 220)},
                                            UnitPoint::top(), UnitPoint::bottom())),
                   VStack(HAlign::center, 0,
                          {Text("Header").frame(std::nullopt, 44).tag("top"),
                           ScrollView("list", VStack(HAlign::leading, 0, rows)).tag("scroll")})});
}

} // namespace

TEST(WheelRepaint, WheelStepsLeaveTheWindowAsAFullRepaintDrawsIt) {
    ViewHost host(screen);
    host.resize(320, 420);
    host.show();
    host.rebuildNow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ViewHostProbe(host).lastPaintedRect() == host.rect(); }, 2000));
    const QRectF viewport = host.tagRects()["scroll"];
    const QPoint at = viewport.center().toPoint();
    QDir().mkpath("test-output");
    // Down in steps of a notch and a part of one, past a tile's rows, then back up.
    const int deltas[] = {-120, -120, -45, -120, -300, -120, 90, 120, 120, -7, 360};
    int step = 0;
    for (const int delta : deltas) {
        QWheelEvent wheel(at, host.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host, &wheel);
        host.repaint(viewport.toAlignedRect());
        ASSERT_EQ(ViewHostProbe(host).lastPaintedRect(), viewport.toAlignedRect());
        const QImage scrolled = windowPixels(host);
        ASSERT_FALSE(scrolled.isNull());
        host.repaint();
        ASSERT_EQ(ViewHostProbe(host).lastPaintedRect(), host.rect());
        const QImage full = windowPixels(host);
        const int worst = vesklar::testing::worstChannel(scrolled, full);
        if (worst != 0) {
            scrolled.save(QString("test-output/wheel_repaint_step%1_moved.png").arg(step));
            full.save(QString("test-output/wheel_repaint_step%1_full.png").arg(step));
        }
        EXPECT_EQ(worst, 0) << "after step " << step << " (" << delta << ")";
        ++step;
    }
    windowPixels(host).save("test-output/wheel_repaint_last.png");
}
