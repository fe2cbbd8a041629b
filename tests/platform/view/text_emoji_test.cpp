// Emoji in texts: every sequence is shaped whole in the colour emoji font, also those with a
// variation selector that the font does not map, and characters it lacks still fall back.
#include "fixtures/test_output.hpp"
#include "platform/view/text_fitting.hpp"
#include "platform/view/view.hpp"

#include <QGlyphRun>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace vesklar::platform;

namespace {

struct GlyphRunSummary {
    QString family;
    qsizetype glyphs;
};

std::vector<GlyphRunSummary> glyphRuns(const QString& text, const Font& font) {
    TextStyle style;
    style.text = text;
    style.font = font;
    const detail::ShapedText shaped = detail::shapeText(style, ProposedSize());
    std::vector<GlyphRunSummary> out;
    for (const QGlyphRun& g : shaped.layout->glyphRuns())
        out.push_back({g.rawFont().familyName(), g.glyphIndexes().size()});
    return out;
}

qreal idealWidth(const QString& text, const Font& font) {
    return tagRects(Text(text).font(font).fixedSize().tag("t"), {2000, 400})["t"].width();
}

const QString emojiFamily = QString::fromLatin1(fonts::emojiFamily);

} // namespace

TEST(TextEmoji, EverySequenceIsOneGlyphAboutOneEmojiWide) {
    const char* sequences[] = {
        // with U+FE0F, which the emoji font does not map
        "🏳️‍🌈", "🏳️‍⚧️", "❤️‍🔥", "👁️‍🗨️",
        "👩‍❤️‍👨", "1️⃣", "#️⃣", "❤️", "‼️",
        // without it
        "👨‍👩‍👧", "🇬🇧", "✌🏾", "🤷🏻‍♂️", "🧑🏽‍💻", "😂"};
    const Font font = Font::rounded(40, Weight::bold);
    const qreal one = idealWidth(QStringLiteral("😀"), font);
    Views rows;
    for (const char* seq : sequences) {
        const QString s = QString::fromUtf8(seq);
        SCOPED_TRACE(seq);
        // In a name, between text in the rounded face.
        const std::vector<GlyphRunSummary> runs =
            glyphRuns(QStringLiteral("Ann ") + s + QStringLiteral(" Lee"), font);
        qsizetype emojiGlyphs = 0;
        for (const GlyphRunSummary& r : runs)
            if (r.family == emojiFamily)
                emojiGlyphs += r.glyphs;
        EXPECT_EQ(emojiGlyphs, 1) << "one glyph, all of it in the emoji font";
        EXPECT_NEAR(idealWidth(s, font), one, one * 0.1);
        rows.push_back(Text(QStringLiteral("Ann ") + s + QStringLiteral(" Lee")).font(font));
    }
    renderImage(VStack(HAlign::leading, 4, std::move(rows)).padding(8), {360, 15 * 60 + 16}, 1,
                {.background = Qt::white})
        .save(vesklar::testing::testOutputPath("view_text_emoji_sequences.png"));
}

TEST(TextEmoji, ACharacterTheEmojiFontLacksStillFallsBack) {
    // The sun symbol sits among the emoji blocks but is not in the emoji font: it must come
    // from a font that has it, not show the emoji font's empty box.
    const QString sun = QStringLiteral("\u2609");
    QFont emojiOnly;
    emojiOnly.setFamilies({emojiFamily});
    emojiOnly.setStyleStrategy(QFont::NoFontMerging);
    ASSERT_FALSE(QFontMetricsF(emojiOnly).inFontUcs4(0x2609));
    const std::vector<GlyphRunSummary> runs = glyphRuns(sun, Font::rounded(20));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(runs[0].family, emojiFamily);
    EXPECT_GT(idealWidth(sun, Font::rounded(20)), 0);
}
