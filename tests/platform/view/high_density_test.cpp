// Drawing on a high-density device (a window whose pixels are half a point): shadows, clips,
// blurs and drawing groups are made at the device's resolution and land where a render at
// scale 2 puts them.
#include "fixtures/colour_compare.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/effect_nodes.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"

#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vesklar::platform;
using vesklar::testing::worstChannel;

namespace {

View layeredSample() {
    const QColor ink(0x2B, 0x1D, 0x16), coral(0xFF, 0x7A, 0x59);
    return VStack(HAlign::leading, 12,
                  {
                      Text("Sharp at two pixels a point")
                          .font(Font::rounded(14, Weight::bold))
                          .foreground(ink)
                          .padding(12)
                          .background(RoundedRectangle(10).fill(Qt::white))
                          .shadow(QColor(0, 0, 0, 90), 8, 0, 4),
                      ZStack({Rectangle().fill(coral), Circle().fill(Qt::white).frame(40, 40)})
                          .frame(180, 60)
                          .clipShape(RoundedRectangle(18)),
                      Circle().fill(coral).frame(30, 30).blur(4),
                      Text("grouped").foreground(ink).padding(4).drawingGroup(),
                  })
        .padding(16);
}

TEST(HighDensity, LayersMatchARenderAtScaleTwo) {
    const View view = layeredSample();
    const QSizeF size(260, 240);
    detail::clearEffectCache();
    const QImage want = renderImage(view, size, 2, {.background = QColor(Qt::white)});

    // The same points on a device of pixel ratio 2, as a high-density window paints them.
    QImage got(want.size(), QImage::Format_ARGB32_Premultiplied);
    got.setDevicePixelRatio(2);
    got.fill(Qt::white);
    {
        QPainter p(&got);
        renderInto(p, view, size, 2);
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_LE(worstChannel(want, got), 8);
}

} // namespace

namespace {

// A host placed below other widgets in its window paints into the window's backing store with
// an offset in its device transform: cached layers must not add that offset twice.
TEST(HighDensity, AHostBelowAMenuBarDrawsItsLayersInPlace) {
    const View view = layeredSample().background(Color(Qt::white));
    // What a window shows, read back from its backing store.
    auto shown = [](QWidget& window, QRect area) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .copy(area)
            .convertToFormat(QImage::Format_ARGB32);
    };
    detail::clearEffectCache();
    ViewHost alone([view] { return view; });
    alone.resize(260, 240);
    const QImage want = shown(alone, {0, 0, 260, 240});

    detail::clearEffectCache();
    QWidget window;
    window.resize(260, 240 + 37);
    ViewHost host([view] { return view; }, &window);
    host.setGeometry(0, 37, 260, 240);
    const QImage got = shown(window, {0, 37, 260, 240});
    got.save(vesklar::testing::testOutputPath("host-below-menu-bar.png"));
    EXPECT_EQ(got.size(), want.size());
    EXPECT_LE(worstChannel(want, got), 2);
}

} // namespace
