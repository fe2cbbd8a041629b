// Fonts of text views: the base font at a scale, bold runs, and the colour emoji fallback.
#include "platform/view/text_fonts.hpp"

#include <QTextBoundaryFinder>
#include <algorithm>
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

std::vector<bool> emojiMask(const QString& text) {
    std::vector<bool> mask;
    bool any = false;
    for (QChar c : text)
        if (c.unicode() >= 0x2300) {
            any = true;
            break;
        }
    if (!any)
        return mask;
    mask.assign(size_t(text.size()), false);
    QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    for (int end = int(bf.toNextBoundary()); end > 0; end = int(bf.toNextBoundary())) {
        if (isEmojiCluster(QStringView(text).mid(start, end - start)))
            std::fill(mask.begin() + start, mask.begin() + end, true);
        start = end;
    }
    return mask;
}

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
    const std::vector<bool> emoji = emojiMask(s.text);
    if (s.bold.isEmpty() && emoji.empty())
        return out;
    const int n = int(s.text.size());
    std::vector<bool> bold(size_t(n), false);
    for (const auto& r : s.bold)
        for (int i = std::max(0, r.start); i < std::min(n, r.start + r.length); ++i)
            bold[size_t(i)] = true;
    auto flags = [&](int i) {
        return (bold[size_t(i)] ? 1 : 0) | (!emoji.empty() && emoji[size_t(i)] ? 2 : 0);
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
            if (f & 2)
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
