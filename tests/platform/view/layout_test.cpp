// Layout semantics: stack distribution, spacers, frames, padding, fixed size, priorities.
#include "fixtures/tag_rects.hpp"
#include "platform/view/view.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace vesklar::platform;
using vesklar::testing::expectRect;

namespace {

// Makes a gray rectangle named for tagRects with no frame of its own, so it takes whatever its
// stack offers it, as the equal shares case shows.
View box(const char* name) {
    return Rectangle().fill(Qt::gray).tag(name);
}

} // namespace

// Both orders are tried so the result cannot depend on which child is measured first. A 150 wide
// row holds a child of at least 100 and one of at most 100: the minimum child keeps its 100 and
// the limited one gets the 50 left, in either order.
TEST(StackLayout, LimitedAndMinimumChildrenShareARowInEitherOrder) {
    for (bool maxFirst : {true, false}) {
        View limited = Rectangle().fill(Qt::red).maxWidth(100).tag("max");
        View atLeast = Rectangle().fill(Qt::blue).frame(FlexFrame{.minWidth = 100}).tag("min");
        View row = maxFirst ? HStack(VAlign::center, 0, {limited, atLeast})
                            : HStack(VAlign::center, 0, {atLeast, limited});
        // tagRects lays the view out in the offered size and looks up each tagged view's rect by
        // name; streaming maxFirst names the order that failed.
        auto r = tagRects(row.tag("row"), {150, 20});
        EXPECT_DOUBLE_EQ(r["max"].width(), 50) << maxFirst;
        EXPECT_DOUBLE_EQ(r["min"].width(), 100) << maxFirst;
        EXPECT_DOUBLE_EQ(r["row"].width(), 150) << maxFirst;
    }
}

// Worked numbers: with spacing 10, 320 less two gaps is 300, or 100 each, so b starts at 110 and c
// at 220. With a spacer, b sits at 200 − 30 = 170 and both are centred at (50 − 10) / 2 = 20. With
// default spacing, b is at 20 + 8 = 28 while c sits flush at 180, with no gap beside the spacer.
TEST(StackLayout, DistributesRowsAndColumns) {
    struct Case {
        const char* what;
        View view;
        QSizeF size;
        std::vector<std::pair<const char*, QRectF>> expected;
    };
    // More numbers: the text case puts b at 80 − 11 = 69 and (20 − 11) / 2 = 4.5. In 240, b is
    // capped at 40 and placed first, leaving 200 for a and c at 100 each. Priority 1 takes all 100
    // and leaves a at 0, unless a has a minimum of 30, which leaves b 70. The empty View adds one
    // gap of 10, not two, so b lands at 20.
    const std::vector<Case> cases = {
        {"equal shares with spacing",
         HStack(VAlign::center, 10, {box("a"), box("b"), box("c")}),
         {320, 40},
         {{"a", {0, 0, 100, 40}}, {"b", {110, 0, 100, 40}}, {"c", {220, 0, 100, 40}}}},
        {"spacer pushes to the ends",
         HStack(VAlign::center, 0, {box("a").frame(40, 10), Spacer(), box("b").frame(30, 10)}),
         {200, 50},
         {{"a", {0, 20, 40, 10}}, {"b", {170, 20, 30, 10}}}},
        {"default spacing is 8, none next to a spacer",
         HStack({box("a").frame(20, 20), box("b").frame(20, 20), Spacer(), box("c").frame(20, 20)}),
         {200, 20},
         {{"a", {0, 0, 20, 20}}, {"b", {28, 0, 20, 20}}, {"c", {180, 0, 20, 20}}}},
        {"a text beside a spacer keeps its whole width",
         HStack(VAlign::center, 0, {Text("All time").tag("t"), Spacer(0), box("b").frame(11, 11)})
             .frame(80, 20),
         {80, 20},
         {{"b", {69, 4.5, 11, 11}}}},
        {"equally flexible children share, the less flexible go first",
         HStack(VAlign::center, 0, {box("a"), box("b").maxWidth(40), box("c")}),
         {240, 10},
         {{"a", {0, 0, 100, 10}}, {"b", {100, 0, 40, 10}}, {"c", {140, 0, 100, 10}}}},
        {"higher priority goes first",
         HStack(VAlign::center, 0, {box("a"), box("b").layoutPriority(1)}),
         {100, 10},
         {{"a", {0, 0, 0, 10}}, {"b", {0, 0, 100, 10}}}},
        {"lower priority keeps its minimum",
         HStack(VAlign::center, 0,
                {box("a").frame(FlexFrame{.minWidth = 30}), box("b").layoutPriority(1)}),
         {100, 10},
         {{"a", {0, 0, 30, 10}}, {"b", {30, 0, 70, 10}}}},
        {"vertical stack alignment",
         VStack(HAlign::trailing, 5, {box("a").frame(20, 10), box("b").frame(60, 10)}),
         {60, 25},
         {{"a", {40, 0, 20, 10}}, {"b", {0, 15, 60, 10}}}},
        {"bottom alignment in a row",
         HStack(VAlign::bottom, 0, {box("a").frame(10, 30), box("b").frame(10, 10)}),
         {20, 30},
         {{"a", {0, 0, 10, 30}}, {"b", {10, 20, 10, 10}}}},
        {"empty views take no space or spacing",
         HStack(VAlign::center, 10, {box("a").frame(10, 10), View(), box("b").frame(10, 10)}),
         {30, 10},
         {{"a", {0, 0, 10, 10}}, {"b", {20, 0, 10, 10}}}},
        {"groups are spliced into the stack",
         VStack(HAlign::leading, 4,
                {box("a").frame(10, 10), Group({box("b").frame(10, 10), box("c").frame(10, 10)})}),
         {10, 38},
         {{"a", {0, 0, 10, 10}}, {"b", {0, 14, 10, 10}}, {"c", {0, 28, 10, 10}}}},
        {"zstack is as large as its largest child",
         ZStack(Alignment::topLeading(), {box("a").frame(30, 10), box("b").frame(10, 20)}).tag("z"),
         {100, 100},
         {{"z", {35, 40, 30, 20}}, {"a", {35, 40, 30, 10}}, {"b", {35, 40, 10, 20}}}},
        {"spacer with minimum length in a column",
         VStack(HAlign::center, 0, {Spacer(0).tag("s"), box("a").frame(10, 10)}),
         {10, 50},
         {{"s", {5, 0, 0, 40}}, {"a", {0, 40, 10, 10}}}},
    };
    // More numbers: a trailing column puts the 20 wide box at 60 − 20 = 40 and the second box at
    // 10 + 5 = 15. The ZStack's 30 by 20 size, from its widest and tallest children, is centred in
    // 100 by 100 at (35, 40), and topLeading pins both children to that corner. The column's
    // Spacer(0) is zero wide, centred at x 5, and takes the 40 that the box leaves.
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure in this pass with the case's description.
        SCOPED_TRACE(c.what);
        auto rects = tagRects(c.view, c.size);
        for (auto& [name, rect] : c.expected)
            expectRect(rects, name, rect);
    }
}

// Expected rects are in points from the offered area's top left corner.
TEST(FrameLayout, FramesPaddingAndFixedSize) {
    struct Case {
        const char* what;
        View view;
        QSizeF size;
        std::vector<std::pair<const char*, QRectF>> expected;
    };
    // Worked numbers: a 20 by 10 box in a 100 by 50 frame sits at ((100 − 20) / 2, (50 − 10) / 2)
    // = (40, 20), or at (80, 40) bottom trailing. A 960 cap inside an unbounded frame in 2000 is
    // centred at (2000 − 960) / 2 = 520. EdgeInsets{1, 2, 3, 4} gives a at x 2, y 1, 50 − 2 − 4 =
    // 44 wide and 40 − 1 − 3 = 36 high, so its order is top, leading, bottom, trailing.
    const std::vector<Case> cases = {
        {"fixed frame centres a smaller child",
         box("a").frame(20, 10).tag("f").frame(100, 50),
         {100, 50},
         {{"a", {40, 20, 20, 10}}}},
        {"fixed frame with alignment",
         box("a").frame(20, 10).frame(100, 50, Alignment::bottomTrailing()).tag("f"),
         {100, 50},
         {{"f", {0, 0, 100, 50}}, {"a", {80, 40, 20, 10}}}},
        {"max width infinity takes the width, leading",
         box("a").frame(20, 10).maxWidth(infinity, Alignment::leading()).tag("f"),
         {300, 10},
         {{"f", {0, 0, 300, 10}}, {"a", {0, 0, 20, 10}}}},
        {"max width clamps a flexible child",
         box("a").maxWidth(960).tag("f").maxWidth(infinity),
         {2000, 10},
         {{"f", {520, 0, 960, 10}}}},
        {"padding on chosen edges",
         box("a").padding(EdgeInsets{1, 2, 3, 4}).tag("p"),
         {50, 40},
         {{"p", {0, 0, 50, 40}}, {"a", {2, 1, 44, 36}}}},
        {"padding of a fixed box",
         box("a").frame(10, 10).padding(Edge::horizontal, 5).tag("p"),
         {100, 100},
         {{"p", {40, 45, 20, 10}}, {"a", {45, 45, 10, 10}}}},
        {"min height grows a short child's frame",
         box("a").frame(10, 5).frame(FlexFrame{.minHeight = 30}).tag("f"),
         {10, 100},
         {{"f", {0, 35, 10, 30}}, {"a", {0, 47.5, 10, 5}}}},
        {"offset moves the drawing only",
         HStack(VAlign::center, 0, {box("a").frame(10, 10).offset(5, -3), box("b").frame(10, 10)}),
         {20, 10},
         {{"a", {5, -3, 10, 10}}, {"b", {10, 0, 10, 10}}}},
        {"scale about the top leading corner",
         box("a")
             .frame(540, 960)
             .scaleEffect(0.6, UnitPoint::topLeading())
             .frame(324, 576, Alignment::topLeading()),
         {324, 576},
         {{"a", {0, 0, 324, 576}}}},
    };
    // More numbers: horizontal padding 5 makes a 20 by 10 box centred at (40, 45). A minimum
    // height of 30 centres the frame at (100 − 30) / 2 = 35 and the 5 high child at 47.5. The
    // offset box draws at (5, −3) while b still starts at 10. A scale of 0.6 shrinks 540 by 960 to
    // 324 by 576.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rects = tagRects(c.view, c.size);
        for (auto& [name, rect] : c.expected)
            expectRect(rects, name, rect);
    }
}

TEST(TextLayout, WrapsTruncatesAndShrinks) {
    const Font font = Font::rounded(20, Weight::bold);
    const QString sentence = "The quick brown fox jumps over the lazy dog";
    Text text = Text(sentence).font(font);
    // Offered 1000 by 100, the fixed size sentence lays out on one line, so its height serves as
    // one line's height.
    auto ideal = tagRects(text.fixedSize().tag("t"), {1000, 100})["t"];
    // A one line sentence wider than 200 must wrap in the 200 wide frame below.
    ASSERT_GT(ideal.width(), 200);
    const qreal lineH = ideal.height();

    // Wrapped at a width, all lines shown, each no wider than the width.
    auto wrapped = tagRects(text.tag("t").frame(200, std::nullopt), {200, 1000})["t"];
    // The 0.01 allowance absorbs rounding in the measured width.
    EXPECT_LE(wrapped.width(), 200.01);
    // Wrapping must show at least two lines, with half a point of slack.
    EXPECT_GE(wrapped.height(), 2 * lineH - 0.5);

    // One line with an ellipsis: no wider than offered, one line high.
    auto cut = tagRects(text.lineLimit(1).tag("t").frame(120, std::nullopt), {120, 100})["t"];
    EXPECT_LE(cut.width(), 120.01);
    // With one line allowed, the text is cut with an ellipsis, not wrapped.
    EXPECT_NEAR(cut.height(), lineH, 0.5);

    // Minimum scale factor: shrinks to fit when it can (Qt sizes glyphs in whole pixels: a
    // factor between two of the font's steps, 16 and 17 of its 20 pixels)...
    const qreal fitScale = 0.82;
    // The frame is 82 percent of the ideal width, while the whole ideal width is offered around
    // it.
    auto shrunk = tagRects(text.lineLimit(1).minimumScaleFactor(0.5).tag("t").frame(
                               ideal.width() * fitScale, std::nullopt),
                           {ideal.width(), 100})["t"];
    EXPECT_LE(shrunk.width(), ideal.width() * fitScale + 0.01);
    // Shrinking, not cutting, must leave the width within 5 percent of the frame, and the height
    // must fall between 70 percent of a line and a full line.
    EXPECT_GT(shrunk.width(), ideal.width() * fitScale * 0.95);
    EXPECT_LT(shrunk.height(), lineH);
    EXPECT_GT(shrunk.height(), lineH * 0.7);
    // ...and stops at the factor, then truncates.
    auto floor = tagRects(
        text.lineLimit(1).minimumScaleFactor(0.5).tag("t").frame(ideal.width() * 0.3, std::nullopt),
        {ideal.width(), 100})["t"];
    EXPECT_LE(floor.width(), ideal.width() * 0.3 + 0.01);
    EXPECT_NEAR(floor.height(), lineH * 0.5, 1.5);

    // Fixed vertical size: grows down instead of truncating in a short frame.
    auto tall = tagRects(text.fixedSize(false, true).tag("t").frame(150, 20), {150, 20})["t"];
    EXPECT_GT(tall.height(), 2 * lineH - 0.5);

    // A proposed height limits the lines shown.
    auto capped = tagRects(text.tag("t").frame(150, lineH * 1.5), {150, 200})["t"];
    EXPECT_NEAR(capped.height(), lineH, 0.5);
}

TEST(TextLayout, TextBesideASpacerIsNotCut) {
    auto ideal = tagRects(Text("All time").fixedSize().tag("t"), {200, 50})["t"];
    auto row = tagRects(
        HStack(VAlign::center, 0,
               {Text("All time").lineLimit(1).tag("t"), Spacer(0), Rectangle().frame(11, 11)})
            .frame(ideal.width() + 20, 20),
        {200, 50})["t"];
    EXPECT_NEAR(row.width(), ideal.width(), 0.01);
}

TEST(TextLayout, BoldRunsLoseTheirAsterisks) {
    auto plain = tagRects(Text("Press + now").fixedSize().tag("t"), {400, 50})["t"];
    // Markdown bold drops the double asterisks and makes the plus bold.
    auto marked = tagRects(Text::markdown("Press **+** now").fixedSize().tag("t"), {400, 50})["t"];
    // Same characters, the bold one slightly wider; no asterisks measured.
    EXPECT_GE(marked.width(), plain.width());
    // Less than 6 points of growth rules out the asterisks being measured; the literal text below
    // keeps them and is more than 6 points wider.
    EXPECT_LT(marked.width(), plain.width() + 6);
    auto literal = tagRects(Text("Press **+** now").fixedSize().tag("t"), {400, 50})["t"];
    EXPECT_GT(literal.width(), marked.width() + 6);
}

TEST(TextLayout, EmptyAndDegenerateTextsStayInBounds) {
    struct Case {
        const char* text;
        bool ink;
    };
    // Blank texts, newlines only, and a letter carrying three combining marks; only the last has
    // glyphs that leave ink.
    for (const Case c : {Case{"", false}, Case{" ", false}, Case{"\n\n", false},
                         Case{"a\u0301\u0301\u0301", true}}) {
        SCOPED_TRACE(c.text);
        // Half a point square, shrinkable to a tenth, is far less room than any glyph needs.
        const QRectF t =
            tagRects(Text(c.text).lineLimit(1).minimumScaleFactor(0.1).tag("t"), {0.5, 0.5})["t"];
        EXPECT_TRUE(std::isfinite(t.width()) && std::isfinite(t.height()));
        EXPECT_GE(t.width(), 0);
        // The measured width may not exceed the half point offered, plus rounding slack.
        EXPECT_LE(t.width(), 0.5 + 0.01);
        EXPECT_GE(t.height(), 0);
        // Three lines at 10 by 60 points and scale 2 are enough to show any visible glyph; every
        // pixel with some alpha counts as ink.
        const QImage img =
            renderImage(Text(c.text).lineLimit(3).foreground(Qt::black), {10, 60}, 2);
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_EQ(inked > 0, c.ink);
    }
    // Empty text measures zero by zero even when 100 by 100 is offered.
    EXPECT_EQ(tagRects(Text("").tag("t"), {100, 100})["t"].size(), QSizeF(0, 0));
}
