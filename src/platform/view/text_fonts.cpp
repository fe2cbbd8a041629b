// Fonts of text views: the base font at a scale, bold runs, and the colour emoji fallback.
#include "platform/view/text_fonts.hpp"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vesklar::platform::detail {
namespace {

// Emoji must be drawn from the colour emoji font even where the text family has a
// monochrome glyph for them (DejaVu Sans has the emoticons).
bool isEmojiCluster(QStringView cluster) {
    bool emoji = false;
    for (char32_t cp : cluster.toUcs4()) {
        if (cp == 0xFE0E)
            return false; // asks for text presentation
        if (cp == 0xFE0F || cp == 0x20E3 || (cp >= 0x1F000 && cp <= 0x1FAFF) ||
            (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2300 && cp <= 0x23FF) ||
            (cp >= 0x2B00 && cp <= 0x2BFF))
            emoji = true;
    }
    return emoji;
}

// Marks of a sequence that the emoji font needs no glyph for: the shaper hides them or folds
// them into the sequence's ligature (variation selectors, the joiner, flag tags).
bool isSequenceMark(char32_t cp) {
    return (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200D || (cp >= 0xE0020 && cp <= 0xE007F);
}

QFont emojiOnlyFont() {
    QFont f;
    f.setFamilies({QString::fromLatin1(fonts::emojiFamily)});
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// Whether the emoji font maps every character of a cluster that needs a glyph. Asked per
// thread (painting runs on workers too) and remembered, since few characters ever come up.
bool emojiFontCovers(QStringView cluster) {
    thread_local std::unordered_map<char32_t, bool> known;
    for (char32_t cp : cluster.toUcs4()) {
        if (isSequenceMark(cp))
            continue;
        auto it = known.find(cp);
        if (it == known.end())
            it = known.emplace(cp, QFontMetricsF(emojiOnlyFont()).inFontUcs4(uint(cp))).first;
        if (!it->second)
            return false;
    }
    return true;
}

enum EmojiKind : uint8_t { notEmoji = 0, wholeEmoji = 1, fallbackEmoji = 2 };

// Per UTF-16 unit: whether it belongs to an emoji cluster, and whether that cluster is shaped
// in the emoji font alone. Empty when the text has no emoji at all.
std::vector<uint8_t> emojiMask(const QString& text) {
    std::vector<uint8_t> mask;
    bool any = false;
    for (QChar c : text)
        if (c.unicode() >= 0x20E3) {
            any = true;
            break;
        }
    if (!any)
        return mask;
    mask.assign(size_t(text.size()), notEmoji);
    QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    bool found = false;
    for (int end = int(bf.toNextBoundary()); end > 0; end = int(bf.toNextBoundary())) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        if (isEmojiCluster(cluster)) {
            found = true;
            std::fill(mask.begin() + start, mask.begin() + end,
                      emojiFontCovers(cluster) ? wholeEmoji : fallbackEmoji);
        }
        start = end;
    }
    if (!found)
        mask.clear();
    return mask;
}

// A sequence the emoji font covers is shaped in that font alone. Qt's per-character fallback
// would hand its variation selectors (which the font does not map) to another font and split
// the run before shaping, so the ligature of e.g. a rainbow flag or a keycap never forms.
QFont wholeEmojiFont(const QFont& base) {
    QFont f = emojiOnlyFont();
    f.setPointSizeF(base.pointSizeF());
    f.setHintingPreference(base.hintingPreference());
    f.setLetterSpacing(base.letterSpacingType(), base.letterSpacing());
    return f;
}

// Clusters the emoji font lacks a character of keep the fallback, emoji font first.
QFont emojiFirst(QFont f) {
    QStringList fam = f.families();
    fam.removeAll(QString::fromLatin1(fonts::emojiFamily));
    fam.prepend(QString::fromLatin1(fonts::emojiFamily));
    f.setFamilies(fam);
    return f;
}

} // namespace

QFont textFont(const TextStyle& style, qreal scale) {
    QFont f = fonts::toQFont(style.font.withSize(style.font.size * scale));
    if (style.tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
    return f;
}

QList<QTextLayout::FormatRange> textFormats(const StyledText& s, const TextStyle& style,
                                            qreal scale) {
    QList<QTextLayout::FormatRange> out;
    const std::vector<uint8_t> emoji = emojiMask(s.text);
    if (s.bold.isEmpty() && emoji.empty())
        return out;
    const int n = int(s.text.size());
    std::vector<bool> bold(size_t(n), false);
    for (const auto& r : s.bold)
        for (int i = std::max(0, r.start); i < std::min(n, r.start + r.length); ++i)
            bold[size_t(i)] = true;
    auto flags = [&](int i) {
        return (bold[size_t(i)] ? 1 : 0) | (emoji.empty() ? 0 : emoji[size_t(i)] << 1);
    };
    QFont base = textFont(style, scale);
    Font boldStyle = style.font.withSize(style.font.size * scale);
    if (boldStyle.weight < Weight::bold)
        boldStyle.weight = Weight::bold;
    QFont boldFont = fonts::toQFont(boldStyle);
    if (style.tracking != 0)
        boldFont.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
    int i = 0;
    while (i < n) {
        const int f = flags(i);
        int j = i + 1;
        while (j < n && flags(j) == f)
            ++j;
        if (f != 0) {
            QTextLayout::FormatRange r;
            r.start = i;
            r.length = j - i;
            QFont font = (f & 1) ? boldFont : base;
            if ((f >> 1) == wholeEmoji)
                font = wholeEmojiFont(font);
            else if ((f >> 1) == fallbackEmoji)
                font = emojiFirst(font);
            r.format.setFont(font, QTextCharFormat::FontPropertiesAll);
            out.push_back(r);
        }
        i = j;
    }
    return out;
}

bool hasEmojiFormat(const QList<QTextLayout::FormatRange>& formats) {
    for (const auto& r : formats) {
        const QStringList fam = r.format.fontFamilies().toStringList();
        if (!fam.isEmpty() && fam.front() == QLatin1String(fonts::emojiFamily))
            return true;
    }
    return false;
}

} // namespace vesklar::platform::detail
