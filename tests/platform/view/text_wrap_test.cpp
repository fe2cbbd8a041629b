// Line breaking: texts wrap between words, a word breaks only when it alone is wider than its
// line, and a text's minimum width keeps its widest word whole in a crowded row.
#include "fixtures/test_output.hpp"
#include "platform/view/text_fitting.hpp"
#include "platform/view/view.hpp"

#include <gtest/gtest.h>

using namespace vesklar::platform;

namespace {

const Font copyFont = Font::rounded(14, Weight::bold);
const Font saveFont = Font::rounded(13, Weight::semibold);

QSizeF idealSize(const QString& s, const Font& font) {
    return tagRects(Text(s).font(font).fixedSize().tag("t"), {2000, 200})["t"].size();
}

// A button-like label: a text in a capsule's padding.
View padded(const char* title, const Font& font, qreal h, qreal v, const char* tag) {
    return Text(title)
        .font(font)
        .tag(tag)
        .padding(EdgeInsets::symmetric(h, v))
        .overlay(Capsule().stroke(Qt::gray));
}

// How much ink a black text leaves on white: the sum of darkness over its pixels.
double ink(const View& view, QSizeF size) {
    const QImage img = renderImage(view.foreground(Qt::black), size, 2, {.background = Qt::white});
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += 255 - qGray(img.pixel(x, y));
    return sum;
}

} // namespace

// Two padded labels in a column narrower than both on one line: the row must leave each at
// least its widest word, or "Desktop" breaks as "Deskto / p".
TEST(TextWrap, ButtonRowInANarrowColumnWrapsBetweenWords) {
    const qreal line = idealSize("Save to Desktop", saveFont).height();
    const qreal desktop = idealSize("Desktop", saveFont).width();
    const qreal image = idealSize("image", copyFont).width();
    // Wide enough for the first label on one line beside the second's padding and widest
    // word, less 10 points.
    const qreal column = idealSize("Copy image", copyFont).width() + 40 + 8 + 28 + desktop - 10;

    const View row = HStack(VAlign::center, 8,
                            {padded("Copy image", copyFont, 20, 10, "copy"),
                             padded("Save to Desktop", saveFont, 14, 8, "save")})
                         .frame(column, std::nullopt, Alignment::leading())
                         .tag("row");
    const QSizeF size(column, 120);
    auto r = tagRects(row, size);
    EXPECT_GE(r["save"].width(), desktop - 0.01);
    EXPECT_GE(r["copy"].width(), image - 0.01);
    EXPECT_NEAR(r["save"].height(), 2 * line, 0.5) << "Save to / Desktop";
    EXPECT_LE(r["save"].right(), r["row"].right() + 0.01);

    // One-word labels that fit side by side each keep their word, though an equal share of
    // the row is narrower than the widest of them.
    const View counts = HStack(VAlign::center, 4,
                               {Text("1234").font(copyFont).tag("a"), Text("\u00B7").tag("b"),
                                Text("980").font(copyFont).tag("c")});
    const qreal a = idealSize("1234", copyFont).width();
    const qreal needed =
        a + idealSize("\u00B7", Font()).width() + idealSize("980", copyFont).width() + 8;
    ASSERT_GT(a, needed / 3);
    auto c = tagRects(counts.frame(needed, std::nullopt), {needed, 100});
    EXPECT_NEAR(c["a"].width(), a, 0.01);
    EXPECT_NEAR(c["a"].height(), c["c"].height(), 0.01) << "1234 on one line";

    renderImage(row.background(Color(Qt::white)), size, 2)
        .save(vesklar::testing::testOutputPath("view_button_row.png"));
}

TEST(TextWrap, BreaksInsideAWordOnlyWhenItAloneIsWiderThanTheLine) {
    const QSizeF ideal = idealSize("Save to Desktop", saveFont);
    const qreal line = ideal.height();
    const qreal desktop = idealSize("Desktop", saveFont).width();
    const Text text = Text("Save to Desktop").font(saveFont);
    const QSizeF smallest = idealSize("Desktop", saveFont.withSize(saveFont.size * 0.5));
    struct Case {
        const char* what;
        Text text;
        qreal frameWidth;
        QSizeF expected;
    };
    const std::vector<Case> cases = {
        {"a line as wide as the widest word", text, desktop, {desktop, 2 * line}},
        {"no width: the minimum is the widest word", text, 0, {desktop, 2 * line}},
        {"a single line may shrink to nothing", text.lineLimit(1), 0, {0, line}},
        {"the widest word at the smallest scale",
         text.minimumScaleFactor(0.5),
         0,
         {smallest.width(), 2 * smallest.height()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF t =
            tagRects(c.text.tag("t").frame(c.frameWidth, std::nullopt), {400, 400})["t"];
        EXPECT_NEAR(t.width(), c.expected.width(), 0.01);
        EXPECT_NEAR(t.height(), c.expected.height(), 0.5);
    }

    // A word wider than its line breaks inside and is shown whole: more lines, no ellipsis.
    const Font big = Font::rounded(40, Weight::semibold);
    const QSizeF word = idealSize("Desktop", big);
    const View narrow = Text("Desktop").font(big).tag("t").frame(word.width() * 0.7, std::nullopt);
    const QRectF broken = tagRects(narrow, {word.width(), 400})["t"];
    EXPECT_LE(broken.width(), word.width() * 0.7 + 0.01);
    EXPECT_NEAR(broken.height(), 2 * word.height(), 1);
    const double whole = ink(Text("Desktop").font(big).fixedSize(), {word.width(), 400});
    EXPECT_NEAR(ink(narrow, {word.width(), 400}), whole, whole * 0.005)
        << "the same glyphs, no ellipsis";
}

// A number is one word: lines break between the parts of a row, never inside a count. A count
// wider than its line stands whole past the line's end, or shrinks where the text may.
TEST(TextWrap, NumbersNeverBreakInside) {
    const Font font = Font::rounded(12, Weight::bold);
    auto linesOf = [](const TextStyle& style, qreal width) {
        const auto shaped = vesklar::platform::detail::shapeText(style, ProposedSize(width, {}));
        QStringList lines;
        for (int i = 0; i < shaped.layout->lineCount(); ++i) {
            const QTextLine line = shaped.layout->lineAt(i);
            lines << shaped.layout->text().mid(line.textStart(), line.textLength()).trimmed();
        }
        return std::pair{lines, shaped.size};
    };
    auto style = [&](const char* text, qreal minScale = 1) {
        TextStyle s;
        s.text = QString::fromUtf8(text);
        s.font = font;
        s.minimumScaleFactor = minScale;
        return s;
    };
    const qreal count = idealSize("13,223", font).width();
    const qreal firstPart = idealSize("13,223 \u00B7", font).width();
    struct Case {
        const char* what;
        TextStyle style;
        qreal width;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"a count wider than its line", style("13,223"), count * 0.6, {"13,223"}},
        {"a row of counts breaks at its separator",
         style("13,223 \u00B7 11,417"),
         firstPart + 2,
         {"13,223 \u00B7", "11,417"}},
        {"a count with a sign and a unit symbol", style("-987,654.5%"), 20, {"-987,654.5%"}},
        {"a count with a multiplication sign", style("123,456\u00D7"), 20, {"123,456\u00D7"}},
        {"a count that may shrink", style("987,654,321", 0.5), count, {"987,654,321"}},
        {"a word that is no number still breaks", style("Desktop"), 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [lines, size] = linesOf(c.style, c.width);
        if (c.lines.isEmpty()) {
            EXPECT_GT(lines.size(), 1);
            continue;
        }
        EXPECT_EQ(lines, c.lines);
        if (c.style.minimumScaleFactor < 1) {
            EXPECT_LE(size.width(), c.width + 0.01) << "shrunk to fit";
        }
    }
}
