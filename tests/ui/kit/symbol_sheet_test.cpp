// Every symbol the screens use, drawn as the screens draw it, on one sheet with its name beside
// it for a person to check each glyph against its name; and the one glyph whose openings closed
// up at button sizes stays open.
#include "kit_test_support.hpp"
#include "platform/system/symbols.hpp"
#include "ui/kit/ui_text.hpp"

#include <QPainter>

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

// The weights and sizes buttons and badges draw symbols at, and one large for the shape.
const std::vector<Font> symbolFonts{Font::system(12, Weight::semibold),
                                    Font::system(13, Weight::bold), Font::system(32)};

TEST(SymbolSheetTest, EverySymbolBesideItsName) {
    Views rows;
    for (const symbols::Entry& e : symbols::table()) {
        Views cells{Text(uiText(e.name))
                        .font(Font::rounded(13, Weight::semibold))
                        .foreground(Palette::ink)
                        .frame(190, std::nullopt, Alignment::leading()),
                    Text(uiText(e.mdi))
                        .font(Font::rounded(11))
                        .foreground(Palette::muted)
                        .frame(170, std::nullopt, Alignment::leading())};
        for (const Font& f : symbolFonts)
            cells.push_back(
                SymbolImage(uiText(e.name)).font(f).foreground(Palette::ink).frame(44, 36));
        rows.push_back(HStack(VAlign::center, 8, std::move(cells)));
    }
    const size_t n = rows.size();
    const View sheet = VStack(HAlign::leading, 2, std::move(rows)).padding(12);
    const QImage image = renderSample(sheet, {530, 24 + qreal(n) * 38}, "kit/symbols.png");
    EXPECT_FALSE(image.isNull());
}

// The share of a glyph's bounding box that its ink covers.
double inkCover(const QString& name, const Font& font, qreal scale) {
    const qreal box = font.size * 2;
    const QImage img = renderImage(
        SymbolImage(name).font(font).foreground(Qt::black).frame(box, box), {box, box}, scale,
        {.background = QColor(Qt::white)});
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    if (ink.isEmpty())
        return 0;
    int dark = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    return double(dark) / (ink.width() * ink.height());
}

// "Save as video" draws its symbol at 12 points semibold: what it shows there must be more than
// a solid block, at the window's scale and at twice it.
TEST(SymbolSheetTest, TheVideoButtonsSymbolIsNoSolidBlock) {
    for (qreal scale : {1.0, 2.0}) {
        const double cover = inkCover(QStringLiteral("film"), symbolFonts[0], scale);
        EXPECT_GT(cover, 0.3) << "scale " << scale;
        EXPECT_LT(cover, 0.85) << "scale " << scale;
    }
}

} // namespace
} // namespace vesklar
