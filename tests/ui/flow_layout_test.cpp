// Flow layout placement and size, and the word cloud's chips.
#include "kit_test_support.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/flow_layout.hpp"
#include "ui/kit/word_cloud.hpp"

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

View box(qreal w, qreal h, const char* name) {
    return Rectangle().fill(Palette::coral).frame(w, h).tag(name);
}

// The flow inside a top-leading frame of `width`, so its own size and placement can be read.
Rects layoutFlow(std::optional<qreal> width, Views children) {
    View flow = Flow(8, std::move(children)).tag("flow");
    if (width)
        return tagRects(flow.frame(*width, std::nullopt, Alignment::topLeading()), {*width, 400});
    return tagRects(flow.fixedSize(true, false), {1000, 400});
}

TEST(FlowLayoutTest, WrapsWhenTheNextChildWouldEndBeyondTheWidth) {
    // Three 40 x 20 in 100: two share the first row, the third wraps (96 + 40 > 100).
    Rects r = layoutFlow(100, {box(40, 20, "a"), box(40, 20, "b"), box(40, 20, "c")});
    const QPointF o = rectOf(r, "flow").topLeft();
    expectRect(r, "a", QRectF(o.x() + 0, o.y() + 0, 40, 20));
    expectRect(r, "b", QRectF(o.x() + 48, o.y() + 0, 40, 20));
    expectRect(r, "c", QRectF(o.x() + 0, o.y() + 28, 40, 20));
    expectRect(r, "flow", QRectF(o.x(), o.y(), 100, 48));

    // Two 46 wide: the second ends exactly at 100 and stays (54 + 46 is not greater than 100).
    r = layoutFlow(100, {box(46, 20, "a"), box(46, 20, "b")});
    expectRect(r, "b", QRectF(rectOf(r, "flow").x() + 54, rectOf(r, "flow").y(), 46, 20));
    EXPECT_NEAR(rectOf(r, "flow").height(), 20, 0.01);

    // One child wider than the width: alone on its row at the origin; the width stays 100.
    r = layoutFlow(100, {box(150, 20, "wide"), box(30, 10, "next")});
    const QPointF f = rectOf(r, "flow").topLeft();
    expectRect(r, "wide", QRectF(f.x(), f.y(), 150, 20));
    expectRect(r, "next", QRectF(f.x(), f.y() + 28, 30, 10)); // the next child wraps after it
    expectRect(r, "flow", QRectF(f.x(), f.y(), 100, 38));
}

TEST(FlowLayoutTest, RowsShareTheirTopEdgeAndTakeTheTallestHeight) {
    Rects r =
        layoutFlow(120, {box(30, 10, "a"), box(30, 40, "b"), box(30, 20, "c"), box(30, 10, "d")});
    const QPointF o = rectOf(r, "flow").topLeft();
    EXPECT_NEAR(rectOf(r, "a").top(), o.y(), 0.01); // not centred in the row
    EXPECT_NEAR(rectOf(r, "c").top(), o.y(), 0.01);
    expectRect(r, "d", QRectF(o.x(), o.y() + 40 + 8, 30, 10));
    EXPECT_NEAR(rectOf(r, "flow").height(), 58, 0.01); // no trailing gap
}

TEST(FlowLayoutTest, SizeForAnUnspecifiedWidthIsSixHundredAndEmptyIsFlat) {
    const FlowLayout layout(8);
    EXPECT_EQ(layout.sizeThatFits(ProposedSize::unspecified(), {}), QSizeF(600, 0));
    EXPECT_EQ(layout.sizeThatFits(ProposedSize(250.0, std::nullopt), {}), QSizeF(250, 0));
    // The proposed height is not used.
    EXPECT_EQ(layout.sizeThatFits(ProposedSize(250.0, 3.0), {}), QSizeF(250, 0));

    // Ideal-size measuring: a fixed-size wrapper proposes nothing and gets 600 wide.
    const Rects r = layoutFlow(std::nullopt, {box(40, 20, "a")});
    EXPECT_NEAR(rectOf(r, "flow").width(), 600, 0.01);
    EXPECT_NEAR(rectOf(r, "flow").height(), 20, 0.01);
}

TEST(WordCloudTest, ChipsScaleAgainstTheFirstCount) {
    auto chipHeight = [](qreal fontSize, const char* word) {
        return rectOf(tagRects(Text(word).font(Font::rounded(fontSize, Weight::bold)).tag("t"),
                               {1000, 200}),
                      "t")
                   .size() +
               QSizeF(20, 10);
    };
    const WordCloud cloud{{{"haha", 50}, {"okay", 5}}};
    const Rects r =
        tagRects(View(cloud).frame(500, std::nullopt, Alignment::topLeading()), {500, 200});
    const QSizeF big = rectOf(r, "wordCloud.chip.0").size();
    const QSizeF small = rectOf(r, "wordCloud.chip.1").size();
    EXPECT_NEAR(big.width(), chipHeight(26, "haha").width(), 0.01);
    EXPECT_NEAR(big.height(), chipHeight(26, "haha").height(), 0.01);
    EXPECT_NEAR(small.width(), chipHeight(13.4, "okay").width(), 0.01);
    EXPECT_NEAR(rectOf(r, "wordCloud.chip.1").left() - rectOf(r, "wordCloud.chip.0").right(), 8,
                0.01);
    EXPECT_EQ(tooltips(cloud, {500, 200}),
              (std::vector<QString>{countText(50) + " times", countText(5) + " times"}));
    EXPECT_EQ(tooltips(WordCloud{{{"lol", 1234}}}, {500, 200}),
              std::vector<QString>{countText(1234) + " times"});

    // Opacity 0.55 + 0.45 t: ink at full opacity for the first word, 0.595 for the second.
    const QImage img = renderImage(WordCloud{{{"W", 50}, {"W", 5}}}, {300, 80}, 2);
    auto darkestAlpha = [&](QRectF chip) {
        qreal best = 0;
        for (int y = int(chip.top() * 2); y < int(chip.bottom() * 2); ++y)
            for (int x = int(chip.left() * 2); x < int(chip.right() * 2); ++x)
                best = std::max<qreal>(best, img.pixelColor(x, y).alphaF());
        return best;
    };
    const Rects w = tagRects(WordCloud{{{"W", 50}, {"W", 5}}}, {300, 80});
    EXPECT_NEAR(darkestAlpha(rectOf(w, "wordCloud.chip.0")), 1.0, 0.02);
    // Ink at 0.595 over peach at 0.7: 1 - (1 - 0.595)(1 - 0.7).
    EXPECT_NEAR(darkestAlpha(rectOf(w, "wordCloud.chip.1")), 1 - 0.405 * 0.3, 0.03);
}

TEST(WordCloudTest, EmptyAndDegenerateCountsNeverFail) {
    const Rects empty =
        tagRects(View(WordCloud{}).tag("cloud").frame(300, std::nullopt), {300, 100});
    EXPECT_NEAR(rectOf(empty, "cloud").height(), 0, 0.01);
    // A first count of 0, a negative one, an unsorted list: drawn, nothing fails.
    for (const std::vector<CountItem>& items :
         {std::vector<CountItem>{{"a", 0}, {"b", 3}}, std::vector<CountItem>{{"a", -4}, {"b", 2}},
          std::vector<CountItem>{{"a", 1}, {"b", 40}}}) {
        const QImage img = renderImage(WordCloud{items}, {600, 300}, 1);
        EXPECT_FALSE(img.isNull());
    }
}

} // namespace
} // namespace vesklar
