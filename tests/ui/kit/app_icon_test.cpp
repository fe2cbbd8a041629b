// The embedded application icon: it loads, renders at every size the program uses, and has a
// transparent margin around an opaque tile.
#include "fixtures/test_output.hpp"
#include "ui/kit/app_icon.hpp"

#include <QPainter>
#include <gtest/gtest.h>

namespace vesklar::platform {
namespace {

// The sheet is each size plus a 20-point gap, 1618 wide in all, and 1044 high, which is the
// largest icon plus 20. It is saved so the sizes can be compared by eye.
TEST(AppIconTest, RendersAtEverySizeAndAsAnIcon) {
    const int sizes[] = {26, 52, 60, 144, 192, 1024};
    int sheetWidth = 0;
    for (int s : sizes)
        sheetWidth += s + 20;
    QImage sheet(sheetWidth, 1044, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(255, 247, 235));
    QPainter p(&sheet);
    int x = 10;
    for (int s : sizes) {
        const QImage img = appIconImage(s);
        ASSERT_FALSE(img.isNull()) << s;
        EXPECT_EQ(img.size(), QSize(s, s));
        // The corner must be clear, the centre opaque, and row s / 12 (85 at 1024) opaque as well,
        // so the tile fills nearly all of the image.
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "corner stays transparent at " << s;
        EXPECT_EQ(qAlpha(img.pixel(s / 2, s / 2)), 255) << s;
        EXPECT_EQ(qAlpha(img.pixel(s / 2, s / 12)), 255) << "tile reaches near the top at " << s;
        p.drawImage(x, 10, img);
        x += s + 20;
    }
    p.end();
    sheet.save(testing::testOutputPath("app_icon_sizes.png"));

    // A size of zero, a negative size and 1 << 20 = 1048576 each give a null image, and none
    // fails.
    EXPECT_TRUE(appIconImage(0).isNull());
    EXPECT_TRUE(appIconImage(-5).isNull());
    EXPECT_TRUE(appIconImage(1 << 20).isNull());

    const QIcon icon = appIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(QSize(64, 64)).size(), QSize(64, 64));
}

} // namespace
} // namespace vesklar::platform
