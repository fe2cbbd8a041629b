// Buttons, the app icon view, card surfaces, sections, stat tiles and the empty note.
#include "kit_test_support.hpp"
#include "ui/kit/app_icon_view.hpp"
#include "ui/kit/buttons.hpp"
#include "ui/kit/card_style.hpp"
#include "ui/kit/empty_note.hpp"
#include "ui/kit/section.hpp"
#include "ui/kit/stat_tile.hpp"

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

QSizeF textSize(const Text& t) {
    return rectOf(tagRects(t.tag("t"), {1000, 1000}), "t").size();
}

// Columns (in points) across the middle of a capsule where a pixel passes `ink`, as runs.
std::vector<std::pair<qreal, qreal>> inkRuns(const QImage& img, QRectF area,
                                             const std::function<bool(QColor)>& ink) {
    std::vector<std::pair<qreal, qreal>> runs;
    const int top = int(area.center().y() * 2) - 8, bottom = int(area.center().y() * 2) + 8;
    bool inRun = false;
    // A point in from each end: the page shows beyond the capsule's edge.
    for (int x = int(std::ceil(area.left() * 2)) + 2; x < int(area.right() * 2) - 2; ++x) {
        bool hit = false;
        for (int y = top; y <= bottom && !hit; ++y)
            hit = ink(img.pixelColor(x, y));
        if (hit && !inRun)
            runs.push_back({x / 2.0, x / 2.0});
        if (hit)
            runs.back().second = (x + 1) / 2.0;
        inRun = hit;
    }
    return runs;
}

// A drawn label sits in the middle of its capsule with the same air on both sides; an icon
// stands before the title with a gap of its own.
TEST(ButtonsTest, LabelsAreDrawnCentredWithEvenSidePaddingAndAGapAfterTheIcon) {
    struct Case {
        const char* name;
        View button;
        qreal padding;       // on each side, before the glyphs' own side bearings
        qreal gap;           // between icon and title; 0 without an icon
        bool (*ink)(QColor); // a pixel of the label, not of the capsule
    };
    auto white = [](QColor c) { return std::min({c.red(), c.green(), c.blue()}) > 200; };
    auto dark = [](QColor c) { return std::max({c.red(), c.green(), c.blue()}) < 140; };
    const Case cases[] = {
        {"primary", PrimaryButton{"Continue", std::nullopt, [] {}}, 20, 0, white},
        {"primary+icon", PrimaryButton{"Continue", "play.fill", [] {}}, 20, 8, white},
        {"soft", SoftButton{"Later", std::nullopt, [] {}}, 14, 0, dark},
        {"soft+icon", SoftButton{"Later", "xmark", [] {}}, 14, 6, dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const View tagged = c.button.tag("b");
        const QImage img =
            renderSample(tagged, {400, 100}, QStringLiteral("kit_button_%1.png").arg(c.name));
        const QRectF b = rectOf(tagRects(tagged, {400, 100}), "b");
        EXPECT_NEAR(b.center().x(), 200, 0.01);
        const auto runs = inkRuns(img, b, c.ink);
        ASSERT_FALSE(runs.empty()) << "no label drawn";
        const qreal before = runs.front().first - b.left();
        const qreal after = b.right() - runs.back().second;
        EXPECT_GE(before, c.padding - 0.5);
        // A symbol is drawn inside its em square, so it stands further in than a letter.
        EXPECT_LE(before, c.padding + (c.gap > 0 ? 5 : 3));
        EXPECT_GE(after, c.padding - 0.5);
        EXPECT_LE(after, c.padding + 3);
        if (c.gap == 0) {
            EXPECT_NEAR(before, after, 1.5);
            continue;
        }
        // The widest blank between glyphs is the one after the icon.
        qreal widest = 0;
        for (size_t i = 1; i < runs.size(); ++i)
            widest = std::max(widest, runs[i].first - runs[i - 1].second);
        EXPECT_GE(widest, c.gap - 0.5);
        EXPECT_LE(widest, c.gap + 5);
    }

    View icon = View(IconButton{"xmark", "Close", [] {}}).tag("b");
    expectRect(tagRects(icon, {30, 30}), "b", QRectF(0, 0, 30, 30));
    EXPECT_EQ(tooltips(icon, {30, 30}), std::vector<QString>{"Close"});
}

TEST(ButtonsTest, ActionRunsOncePerClick) {
    int runs = 0;
    View b = PrimaryButton{"Go", {}, [&] { ++runs; }};
    ASSERT_TRUE(tapFirstButton(b, {200, 60}));
    EXPECT_EQ(runs, 1);
}

TEST(AppIconViewTest, FillsItsFrameAndCastsAWarmShadowBelow) {
    for (qreal size : {26.0, 96.0}) {
        expectRect(tagRects(View(AppIconView{size}).tag("i"), {size + 40, size + 40}), "i",
                   QRectF(20, 20, size, size));
    }
    const QImage img = renderSample(AppIconView{96}, {140, 140}, "kit_app_icon_view.png");
    // Offset (0, 4.8) radius 9.6: below the tile is darker than the same distance above it.
    const QColor below = pixelAt(img, {70, 22 + 96 + 3});
    const QColor above = pixelAt(img, {70, 22 - 3});
    EXPECT_LT(below.lightness(), above.lightness());
    EXPECT_GT(below.red(), below.blue()); // warm, from the accent colour
}

TEST(SectionTest, HeaderAndCardFollowTheirFields) {
    std::vector<ShareCard> shared;
    auto make = [&](std::optional<QString> caption, std::optional<ShareCard> share) {
        return View(Section{"Top people", "person.2.fill", Palette::accent, caption, share,
                            Text("body").tag("body"),
                            [&](ShareCard card) { shared.push_back(card); }})
            .tag("section");
    };

    // No caption, no share: no button, no tooltip; the card starts 12 below the header row.
    View bare = make(std::nullopt, std::nullopt);
    EXPECT_TRUE(tooltips(bare, {600, 400}).empty());
    EXPECT_FALSE(tapFirstButton(bare, {600, 400}));
    const Rects r = tagRects(bare, {600, 400});
    const QRectF body = rectOf(r, "body");
    const QRectF section = rectOf(r, "section");
    EXPECT_NEAR(body.x() - section.x(), 20, 0.01); // card padding
    const qreal titleHeight =
        textSize(Text("Top people").font(Font::rounded(20, Weight::bold))).height();
    EXPECT_NEAR(body.y() - section.y(), std::max<qreal>(titleHeight, 30) + 12 + 20, 0.01);

    // With a share value the button hands its card to the share action, once.
    View withShare = make("Who you talk to", ShareCard::topPeople);
    EXPECT_EQ(tooltips(withShare, {600, 400}), std::vector<QString>{"Share this as a card"});
    ASSERT_TRUE(tapFirstButton(withShare, {600, 400}));
    EXPECT_EQ(shared, std::vector<ShareCard>{ShareCard::topPeople});

    renderSample(VStack(HAlign::leading, 24,
                        {
                            make(std::nullopt, std::nullopt),
                            make("Who you talk to", ShareCard::topPeople),
                        })
                     .padding(20),
                 {560, 380}, "kit_section.png");
}

TEST(StatTileTest, FillsItsWidthAndShrinksALongValue) {
    View tile =
        View(StatTile{"sent by you", "12,345", "paperplane.fill", Palette::accent}).tag("t");
    const Rects r = tagRects(tile.frame(240, std::nullopt), {240, 200});
    EXPECT_NEAR(rectOf(r, "t").width(), 240, 0.01);
    const qreal valueHeight =
        textSize(Text("12,345").font(Font::rounded(22, Weight::heavy))).height();
    const qreal labelHeight =
        textSize(Text("sent by you").font(Font::rounded(11, Weight::semibold))).height();
    EXPECT_NEAR(rectOf(r, "t").height(), std::max<qreal>(36, valueHeight + 2 + labelHeight) + 28,
                0.01);

    // A value too wide for the tile stays on its one line, shrunk toward 0.6 of its size: the
    // room beside the badge is 240 - 2 x 14 - 36 - 12.
    const QString longValue = "1,234,567,890 days";
    const qreal natural = textSize(Text(longValue).font(Font::rounded(22, Weight::heavy))).width();
    const qreal room = 240 - 28 - 36 - 12;
    ASSERT_GT(natural, room);
    const Rects shrunk = tagRects(
        View(StatTile{"longest streak", longValue, "flame.fill", Palette::orange}).frame(240, 200),
        {240, 200});
    const QRectF value = rectOf(shrunk, "statTile.value");
    EXPECT_LE(value.width(), room + 0.01);
    // Smaller type on one line: neither wrapped (taller) nor only cut (as tall as before).
    EXPECT_LT(value.height(), valueHeight - 1);
    EXPECT_GE(value.height(), valueHeight * 0.6 - 0.5);

    renderSample(
        VStack(HAlign::leading, 12,
               {
                   View(StatTile{"sent by you", "12,345", "paperplane.fill", Palette::accent})
                       .frame(240, std::nullopt),
                   View(StatTile{"longest streak", "1,234,567,890 days", "flame.fill",
                                 Palette::orange})
                       .frame(240, std::nullopt),
                   View(EmptyNote{"No emoji this year."}),
               })
            .padding(20),
        {280, 220}, "kit_stat_tile.png");
}

TEST(CardStyleTest, PadsAndTakesTheFullWidthWithContentLeading) {
    const QSizeF t = textSize(Text("x"));
    const Rects r = tagRects(cardStyle(Text("x").tag("x"), 20).tag("card"), {300, 200});
    expectRect(r, "card", QRectF(0, 100 - (t.height() + 40) / 2, 300, t.height() + 40));
    EXPECT_NEAR(rectOf(r, "x").x(), 20, 0.01);
    const View padded = cardStyle(Text("x"), 20).tag("card").padding(20);
    const QImage img = renderSample(padded, {300, 120}, "kit_card_style.png");
    const QRectF card = rectOf(tagRects(padded, {300, 120}), "card");
    // White at 0.78 over the cream page inside (its blue well above the page's), a sand
    // outline at the edge.
    const QColor inside = pixelAt(img, card.center() + QPointF(40, 0));
    EXPECT_NEAR(inside.blue(), 0.78 * 255 + 0.22 * Palette::cream.blue(), 4);
    EXPECT_NEAR(inside.green(), 0.78 * 255 + 0.22 * Palette::cream.green(), 4);
    const QColor edge = pixelAt(img, {card.center().x(), card.top() + 0.25});
    EXPECT_LT(edge.blue(), Palette::cream.blue() - 8) << "the sand outline";
}

} // namespace
} // namespace vesklar
