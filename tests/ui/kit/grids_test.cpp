// Adaptive grids: the emoji and tapback grids, and the report's stat-tile grid of the kit's tiles.
#include "kit_test_support.hpp"
#include "platform/view/containers.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/emoji_grid.hpp"
#include "ui/kit/stat_tile.hpp"
#include "ui/kit/tapback_grid.hpp"

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

std::vector<CountItem> sampleEmoji(size_t n) {
    const char* emoji[] = {"\U0001F602", "\u2764\uFE0F", "\U0001F62D", "\U0001F44D",
                           "\U0001F60A", "\U0001F525",   "\U0001F64F", "\U0001F973",
                           "\U0001F440", "\U0001F605",   "\U0001F60D", "\U0001F914"};
    std::vector<CountItem> out;
    for (size_t i = 0; i < n && i < 12; ++i)
        out.push_back({emoji[i], int64_t(2400 / (i + 1))});
    return out;
}

// How many cells share the first row: the columns the grid made. Cells are centred in their
// slots, so a row is recognised by its cells' centres.
int columnsOf(const Rects& r, const QString& prefix, int cells) {
    const qreal middle = rectOf(r, prefix + "0").center().y();
    int n = 0;
    for (int i = 0; i < cells; ++i)
        n += std::abs(rectOf(r, prefix + QString::number(i)).center().y() - middle) < 0.01;
    return n;
}

TEST(EmojiGridTest, FourColumnsAtFourHundredThreeAtThreeSeventy) {
    const EmojiGrid grid{sampleEmoji(12)};
    Rects r = tagRects(grid, {400, 600});
    EXPECT_EQ(columnsOf(r, "emojiGrid.cell.", 12), 4);
    // 4 x 88 + 3 x 10 = 382 fits; the width is shared among the four.
    EXPECT_NEAR(rectOf(r, "emojiGrid.cell.0").width(), (400 - 30) / 4.0, 0.01);
    EXPECT_NEAR(rectOf(r, "emojiGrid.cell.1").left() - rectOf(r, "emojiGrid.cell.0").right(), 10,
                0.01);
    EXPECT_GE(rectOf(r, "emojiGrid.cell.4").top() - rectOf(r, "emojiGrid.cell.0").bottom(),
              10 - 0.01);

    r = tagRects(grid, {370, 600});
    EXPECT_EQ(columnsOf(r, "emojiGrid.cell.", 12), 3);
    EXPECT_NEAR(rectOf(r, "emojiGrid.cell.0").width(), (370 - 20) / 3.0, 0.01);

    // Empty: an empty grid, nothing tagged.
    EXPECT_EQ(tagRects(EmojiGrid{}, {400, 100}).count("emojiGrid.cell.0"), 0u);
}

TEST(TapbackGridTest, AlwaysSixTilesInTableOrder) {
    ASSERT_EQ(tapbackKinds.size(), 6u);
    EXPECT_STREQ(tapbackKinds[0].name, "love");
    EXPECT_EQ(tapbackKinds[0].emoji, QString::fromUtf8("\u2764\uFE0F"));
    EXPECT_STREQ(tapbackKinds[5].name, "question");

    // Order never follows the counts, unknown names are not shown, missing ones read 0 · 0.
    const TapbackGrid grid{{{"question", 900}, {"like", 1234}, {"wave", 5}}, {{"love", 3}}};
    const Rects r = tagRects(grid, {540, 300});
    QPointF previous(-1, -1);
    for (const TapbackKind& k : tapbackKinds) {
        const QPointF cell = rectOf(r, QStringLiteral("tapbackGrid.cell.") + k.name).center();
        EXPECT_TRUE(cell.y() > previous.y() + 0.01 ||
                    (std::abs(cell.y() - previous.y()) < 0.01 && cell.x() > previous.x()))
            << k.name;
        previous = cell;
    }
    EXPECT_EQ(r.count("tapbackGrid.cell.wave"), 0u);
    // Six columns of 84 with 8 between need 544: at 540 five fit, the sixth tile wraps.
    EXPECT_NEAR(rectOf(r, "tapbackGrid.cell.question").left(), 0, 0.01);
    EXPECT_NEAR(rectOf(r, "tapbackGrid.cell.love").width(), (540 - 32) / 5.0, 0.01);

    const Rects empty = tagRects(TapbackGrid{}, {540, 300});
    for (const TapbackKind& k : tapbackKinds)
        EXPECT_EQ(empty.count(QStringLiteral("tapbackGrid.cell.") + k.name), 1u) << k.name;
}

TEST(StatTileGridTest, ThreeColumnsInANineHundredWindowFourInTwoThousand) {
    Views tiles;
    for (int i = 0; i < 12; ++i)
        tiles.push_back(View(StatTile{"sent by you", countText(1000 * (i + 1)), "paperplane.fill",
                                      Palette::accent})
                            .tag(QStringLiteral("tile.%1").arg(i)));
    // The report column: padded 40 at the sides, at most 960 wide, centred in the window.
    const View column = LazyVGrid(GridItem::adaptive(200, infinity, 12), HAlign::center, 12, tiles)
                            .padding(Edge::horizontal, 40)
                            .frame(FlexFrame{.maxWidth = 960})
                            .maxWidth();
    Rects r = tagRects(column, {900, 800});
    EXPECT_EQ(columnsOf(r, "tile.", 12), 3);
    EXPECT_NEAR(rectOf(r, "tile.0").left(), 40, 0.01);
    EXPECT_NEAR(rectOf(r, "tile.0").width(), (820 - 24) / 3.0, 0.01);

    r = tagRects(column, {2000, 800});
    EXPECT_EQ(columnsOf(r, "tile.", 12), 4);
    EXPECT_NEAR(rectOf(r, "tile.0").left(), (2000 - 960) / 2.0 + 40, 0.01);
    EXPECT_NEAR(rectOf(r, "tile.0").width(), (880 - 36) / 4.0, 0.01);
}

// A tile is 84 points at least and has no padding: large counts shrink together and stay on
// one line inside it, never wrapping inside a count.
TEST(TapbackGridTest, LargeCountsKeepOneLineInsideTheTile) {
    const Font countFont = Font::rounded(12, Weight::bold);
    const qreal line =
        rectOf(tagRects(Text("0").font(countFont).fixedSize().tag("t"), {100, 100}), "t").height();
    struct Case {
        int64_t sent, received;
        bool shrinks;
    };
    const Case cases[] = {
        {5, 0, false},
        {13223, 11417, true},
        {987654, 123456, true},
        {987654321, 987654321, true},
    };
    Views tiles;
    for (const Case& c : cases) {
        SCOPED_TRACE(countText(c.sent).toStdString());
        const View tile = tapbackCell(tapbackKinds[0], c.sent, c.received).tag("tile");
        const Rects r = tagRects(tile.frame(84, std::nullopt), {84, 200});
        const QRectF cell = rectOf(r, "tile");
        const QRectF sent = rectOf(r, "tapbackGrid.sent.love");
        const QRectF received = rectOf(r, "tapbackGrid.received.love");
        EXPECT_NEAR(sent.center().y(), received.center().y(), 0.01) << "one line";
        EXPECT_LE(sent.height(), line + 0.01);
        EXPECT_NEAR(sent.height(), received.height(), line * 0.05) << "shrunk alike";
        EXPECT_EQ(sent.height() < line - 0.01, c.shrinks);
        EXPECT_GT(sent.left(), cell.left());
        EXPECT_LT(sent.right(), received.left());
        EXPECT_LT(received.right(), cell.right());
        tiles.push_back(tile.frame(84, std::nullopt));
    }
    renderSample(HStack(VAlign::top, 8, std::move(tiles)).padding(8), {4 * 84 + 40, 80},
                 "kit_tapback_large_counts.png");
}

} // namespace
} // namespace vesklar
