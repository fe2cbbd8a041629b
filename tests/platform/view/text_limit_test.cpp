// Texts with a line limit: however long the text, what is shaped is bounded by what its lines
// can show, and what is shown (the ellipsis, the size) is what the whole text gives.
#include "platform/view/text_fitting.hpp"
#include "platform/view/view.hpp"

#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

using namespace vesklar::platform;
using vesklar::platform::detail::shapedCharacters;
using vesklar::platform::detail::shapeText;

namespace {

const QString ellipsis = QStringLiteral("\u2026");

TextStyle styled(const QString& text, Font font, std::optional<int> lines, qreal minScale = 1,
                 bool markdown = false) {
    TextStyle s;
    s.text = text;
    s.font = font;
    s.lineLimit = lines;
    s.minimumScaleFactor = minScale;
    s.markdown = markdown;
    return s;
}

struct Shown {
    QString text;
    QSizeF size;
    uint64_t shaped; // characters handed to the shaper for it
};

Shown shown(const TextStyle& style, ProposedSize p) {
    const uint64_t before = shapedCharacters();
    const detail::ShapedText t = shapeText(style, p);
    return {t.layout->text(), t.size, shapedCharacters() - before};
}

QString repeated(const QString& piece, qsizetype length) {
    QString out;
    while (out.size() < length)
        out += piece;
    return out;
}

// Is `at` a grapheme boundary of `text`?
bool onBoundary(const QString& text, qsizetype at) {
    QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, text);
    bf.setPosition(at);
    return bf.isAtBoundary();
}

} // namespace

// A few hundred characters are shaped whole; the same start followed by a million more must
// show exactly the same: same cut, same ellipsis, same size.
TEST(TextLimit, AMillionMoreCharactersShowTheSame) {
    const Font name = Font::rounded(13, Weight::semibold);
    const Font big = Font::rounded(34, Weight::bold);
    struct Case {
        const char* what;
        QString start;
        Font font;
        int lines;
        qreal width;
        qreal minScale;
        bool markdown;
    };
    const QString words = repeated("Ana Lima de Souza ", 300);
    const QString word = repeated("a", 300);
    const QString emoji =
        repeated(QString::fromUtf8("Jo \U0001F468\u200D\U0001F469\u200D\U0001F467 "
                                   "\U0001F1EC\U0001F1E7 "),
                 300);
    const QString marks = repeated(QString::fromUtf8("e\u0301\u0323 "), 300);
    const std::vector<Case> cases = {
        {"words on one line", words, name, 1, 180, 1, false},
        {"words on two lines", words, name, 2, 180, 1, false},
        {"words on three wide lines", words, big, 3, 600, 1, false},
        {"one long word", word, name, 1, 140, 1, false},
        {"one long word on two lines", word, name, 2, 140, 1, false},
        {"shrinking", words, big, 1, 300, 0.35, false},
        {"shrinking on two lines", word, big, 2, 300, 0.4, false},
        {"emoji sequences", emoji, name, 2, 200, 1, false},
        {"combining marks", marks, name, 1, 160, 1, false},
        {"bold runs", "**" + words + "**" + words, name, 2, 220, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.start.size(), 700); // shaped whole: below any cut
        const TextStyle whole = styled(c.start, c.font, c.lines, c.minScale, c.markdown);
        const TextStyle longer =
            styled(c.start + repeated(c.start, 1'000'000), c.font, c.lines, c.minScale, c.markdown);
        const ProposedSize p(c.width, std::nullopt);
        const Shown a = shown(whole, p);
        const Shown b = shown(longer, p);
        EXPECT_TRUE(a.text.endsWith(ellipsis)) << a.text.toStdString();
        EXPECT_EQ(b.text, a.text);
        EXPECT_NEAR(b.size.width(), a.size.width(), 0.01);
        EXPECT_NEAR(b.size.height(), a.size.height(), 0.01);
        EXPECT_LT(b.shaped, 10'000u);
    }
}

// A million-character name is shaped a few thousand characters at a time, in every way a
// stack asks for it, and what stands before the ellipsis ends on a grapheme boundary. Without
// a line limit it is cut past what a tall screen of lines could show (breaking it whole into
// lines took minutes).
TEST(TextLimit, AMillionCharacterNameShapesWhatItsLinesHold) {
    const Font name = Font::rounded(13, Weight::semibold);
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        const char* what;
        QString text;
        std::optional<int> lines;
        ProposedSize proposal;
    };
    const QString letters(1'000'000, QChar('a'));
    const QString families = repeated(family, 1'000'000);
    const QString zalgo = repeated(QString("e") + QString(200, QChar(0x0301)), 1'000'000);
    const std::vector<Case> cases = {
        {"one line", letters, 1, ProposedSize(200, std::nullopt)},
        {"two lines", letters, 2, ProposedSize(200, std::nullopt)},
        {"its ideal size", letters, 1, ProposedSize::unspecified()},
        {"its minimum on two lines", letters, 2, ProposedSize(0, std::nullopt)},
        {"lines the height allows", letters, std::nullopt, ProposedSize(200, 40)},
        {"no limit: a tall screen of lines", letters, std::nullopt,
         ProposedSize(200, std::nullopt)},
        {"no limit: its minimum", letters, std::nullopt, ProposedSize(0, std::nullopt)},
        {"emoji sequences", families, 1, ProposedSize(200, std::nullopt)},
        {"long graphemes", zalgo, 1, ProposedSize(200, std::nullopt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown s = shown(styled(c.text, name, c.lines), c.proposal);
        EXPECT_LT(s.shaped, 150'000u)
            << "well below the text, whose length alone is " << c.text.size();
        if (c.proposal.width && *c.proposal.width == 0)
            continue; // the minimum of a limited text recurses at its widest piece
        EXPECT_TRUE(s.text.endsWith(ellipsis));
        const QString before = s.text.chopped(1);
        EXPECT_TRUE(c.text.startsWith(before));
        EXPECT_TRUE(onBoundary(c.text, before.size())) << before.size();
        if (c.proposal.width)
            EXPECT_LE(s.size.width(), *c.proposal.width + 0.01);
        else
            EXPECT_LT(s.size.width(), 10'000);
    }
    // A text without a limit is shown whole.
    const QString paragraph = repeated("word ", 5'000);
    const Shown whole =
        shown(styled(paragraph, name, std::nullopt), ProposedSize(400, std::nullopt));
    EXPECT_EQ(whole.text, QString(paragraph).replace('\n', QChar::LineSeparator));
}
