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
Rects layoutFlow(std::optional<qreal> width, Views children, qreal spacing = 8) {
    View flow = Flow(spacing, std::move(children)).tag("flow");
    if (width)
        return tagRects(flow.frame(*width, std::nullopt, Alignment::topLeading()), {*width, 400});
    return tagRects(flow.fixedSize(true, false), {1000, 400});
}

// The chip a word gets at a font size: its text plus 10 and 5 of padding on each side.
QSizeF chipSize(qreal fontSize, const char* word) {
    const View text = Text(word).font(Font::rounded(fontSize, Weight::bold)).tag("t");
    return rectOf(tagRects(text, {2000, 1000}), "t").size() + QSizeF(20, 10);
}

// The largest alpha inside `rect` (points) of an image rendered at `scale`.
qreal darkestAlpha(const QImage& img, QRectF rect, int scale) {
    qreal best = 0;
    for (int y = int(rect.top() * scale); y < int(rect.bottom() * scale); ++y)
        for (int x = int(rect.left() * scale); x < int(rect.right() * scale); ++x)
            best = std::max<qreal>(best, img.pixelColor(x, y).alphaF());
    return best;
}

TEST(FlowLayoutTest, WrapsWhenTheNextChildWouldEndBeyondTheWidth) {
    // Positions from the flow's origin. x already holds the gap after the previous child, so a
    // child wraps when, started one gap on, it would end beyond the width.
    struct Case {
        const char* what;
        qreal spacing;
        qreal width;
        std::vector<QSizeF> children;
        std::vector<QPointF> at;
        QSizeF size;
    };
    const Case cases[] = {
        {"third wraps (96 + 40 > 100)",
         8,
         100,
         {{40, 20}, {40, 20}, {40, 20}},
         {{0, 0}, {48, 0}, {0, 28}},
         {100, 48}},
        {"ends exactly at the width and stays (54 + 46 = 100)",
         8,
         100,
         {{46, 20}, {46, 20}},
         {{0, 0}, {54, 0}},
         {100, 20}},
        {"no spacing: packed edge to edge, rows touch",
         0,
         100,
         {{50, 10}, {50, 10}, {1, 10}},
         {{0, 0}, {50, 0}, {0, 10}},
         {100, 20}},
        {"a wider gap wraps sooner (40 + 12 + 50 > 100)",
         12,
         100,
         {{40, 20}, {50, 20}, {30, 20}},
         {{0, 0}, {0, 32}, {62, 32}},
         {100, 52}},
        {"too wide: alone on its row at the start, overflowing; the next wraps after it",
         8,
         100,
         {{30, 10}, {150, 20}, {30, 10}},
         {{0, 0}, {0, 18}, {0, 46}},
         {100, 56}},
        {"empty: the width, no height", 8, 250, {}, {}, {250, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Views children;
        for (size_t i = 0; i < c.children.size(); ++i)
            children.push_back(box(c.children[i].width(), c.children[i].height(),
                                   QByteArray::number(qulonglong(i)).constData()));
        const Rects r = layoutFlow(c.width, std::move(children), c.spacing);
        const QRectF f = rectOf(r, "flow");
        expectRect(r, "flow", QRectF(f.topLeft(), c.size));
        for (size_t i = 0; i < c.at.size(); ++i)
            expectRect(r, QString::number(i), QRectF(f.topLeft() + c.at[i], c.children[i]));
    }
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

TEST(FlowLayoutTest, PlacesFromTheCornerOfItsBoundsAtIdealSizes) {
    // Inset in its parent, the children start at the flow's own corner, not the parent's.
    const Rects inset = tagRects(Flow(8, {box(40, 20, "a"), box(40, 20, "b"), box(40, 20, "c")})
                                     .tag("flow")
                                     .padding(EdgeInsets{30, 50, 0, 0})
                                     .frame(150, 400, Alignment::topLeading()),
                                 {150, 400});
    expectRect(inset, "flow", QRectF(50, 30, 100, 48));
    expectRect(inset, "a", QRectF(50, 30, 40, 20));
    expectRect(inset, "c", QRectF(50, 58, 40, 20));

    // Each child is proposed its ideal size, but one wider than the whole width is offered the
    // width: a one-line text is cut inside it, a text that may wrap wraps within it (a box that
    // cannot narrow overflows, as the table above shows).
    const Text text = Text("a rather long word cloud chip").font(Font::rounded(13));
    const QSizeF ideal = rectOf(tagRects(text.fixedSize().tag("text"), {1000, 100}), "text").size();
    ASSERT_GT(ideal.width(), 100);
    const Rects r = layoutFlow(100, {box(30, 10, "a"), text.lineLimit(1).tag("text")});
    EXPECT_LE(rectOf(r, "text").width(), 100 + 0.01);
    EXPECT_NEAR(rectOf(r, "text").height(), ideal.height(), 0.01);
    EXPECT_NEAR(rectOf(r, "text").left(), rectOf(r, "flow").left(), 0.01);
    const Rects wrapped = layoutFlow(100, {box(30, 10, "a"), text.tag("text")});
    EXPECT_LE(rectOf(wrapped, "text").width(), 100 + 0.01);
    EXPECT_GT(rectOf(wrapped, "text").height(), ideal.height());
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
    const WordCloud cloud{{{"haha", 50}, {"okay", 5}}};
    const Rects r =
        tagRects(View(cloud).frame(500, std::nullopt, Alignment::topLeading()), {500, 200});
    const QSizeF big = rectOf(r, "wordCloud.chip.0").size();
    const QSizeF small = rectOf(r, "wordCloud.chip.1").size();
    EXPECT_NEAR(big.width(), chipSize(26, "haha").width(), 0.01);
    EXPECT_NEAR(big.height(), chipSize(26, "haha").height(), 0.01);
    EXPECT_NEAR(small.width(), chipSize(13.4, "okay").width(), 0.01);
    EXPECT_NEAR(rectOf(r, "wordCloud.chip.1").left() - rectOf(r, "wordCloud.chip.0").right(), 8,
                0.01);
    EXPECT_EQ(tooltips(cloud, {500, 200}),
              (std::vector<QString>{countText(50) + " times", countText(5) + " times"}));
    EXPECT_EQ(tooltips(WordCloud{{{"lol", 1234}}}, {500, 200}),
              std::vector<QString>{countText(1234) + " times"});

    // Opacity 0.55 + 0.45 t: ink at full opacity for the first word, 0.595 for the second.
    const QImage img = renderImage(WordCloud{{{"W", 50}, {"W", 5}}}, {300, 80}, 2);
    const Rects w = tagRects(WordCloud{{{"W", 50}, {"W", 5}}}, {300, 80});
    EXPECT_NEAR(darkestAlpha(img, rectOf(w, "wordCloud.chip.0"), 2), 1.0, 0.02);
    // Ink at 0.595 over peach at 0.7: 1 - (1 - 0.595)(1 - 0.7).
    EXPECT_NEAR(darkestAlpha(img, rectOf(w, "wordCloud.chip.1"), 2), 1 - 0.405 * 0.3, 0.03);
}

TEST(WordCloudTest, EmptyAndDegenerateCountsDrawBoundedChips) {
    const Rects empty =
        tagRects(View(WordCloud{}).tag("cloud").frame(300, std::nullopt), {300, 100});
    EXPECT_NEAR(rectOf(empty, "cloud").height(), 0, 0.01);

    // A first count of 0 or below leaves the ratio undefined: every chip at the smallest size
    // and opacity. An unsorted list grows later chips without a clamp, up to a drawable bound.
    struct Case {
        const char* what;
        std::vector<CountItem> items;
        qreal size0;
        qreal size1;
        qreal alpha1; // the darkest pixel of the second chip, ink over peach at 0.7
    };
    const Case cases[] = {
        {"first count 0", {{"a", 0}, {"b", 3}}, 12, 12, 1 - 0.45 * 0.3},
        {"negative first count", {{"a", -4}, {"b", 2}}, 12, 12, 1 - 0.45 * 0.3},
        {"unsorted", {{"a", 1}, {"b", 40}}, 26, 400, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QSizeF size{1000, 700};
        const Rects r = tagRects(WordCloud{c.items}, size);
        const QRectF chip0 = rectOf(r, "wordCloud.chip.0");
        const QRectF chip1 = rectOf(r, "wordCloud.chip.1");
        EXPECT_NEAR(chip0.height(), chipSize(c.size0, "a").height(), 0.01);
        EXPECT_NEAR(chip1.width(), chipSize(c.size1, "b").width(), 0.01);
        EXPECT_NEAR(chip1.height(), chipSize(c.size1, "b").height(), 0.01);

        EXPECT_NEAR(darkestAlpha(renderImage(WordCloud{c.items}, size, 1), chip1, 1), c.alpha1,
                    0.03);
    }
}

// A chip of one long word is cut with an ellipsis inside the cloud's width, on its own row;
// the chips around it keep their ideal sizes.
TEST(WordCloudTest, AChipWiderThanTheCloudIsCutInsideIt) {
    const std::string word(1000, 'w');
    const WordCloud cloud{{{"haha", 50}, {word, 40}, {"okay", 5}}};
    const qreal width = 420;
    const Rects r = tagRects(
        View(cloud).tag("cloud").frame(width, std::nullopt, Alignment::topLeading()), {width, 400});
    const QRectF cloudRect = rectOf(r, "cloud");
    const QRectF chip = rectOf(r, "wordCloud.chip.1");
    EXPECT_NEAR(chip.left(), cloudRect.left(), 0.01);
    EXPECT_GT(chip.width(), width - 20) << "cut at the last letter that fits";
    EXPECT_LE(chip.right(), cloudRect.right() + 0.01);
    EXPECT_NEAR(chip.height(), chipSize(12 + 14 * 40.0 / 50, "w").height(), 0.01) << "one line";
    EXPECT_GT(chip.top(), rectOf(r, "wordCloud.chip.0").bottom());
    EXPECT_GT(rectOf(r, "wordCloud.chip.2").top(), chip.bottom());
    EXPECT_NEAR(rectOf(r, "wordCloud.chip.2").width(), chipSize(12 + 14 * 5.0 / 50, "okay").width(),
                0.01);
    renderSample(View(cloud).padding(20), {width + 40, 200}, "kit_word_cloud_long_word.png");
}

} // namespace
} // namespace vesklar
