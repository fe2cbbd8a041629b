// Shaping a text view for a proposal through QTextLayout: wrapping, line limits with an
// ellipsis, the minimum scale factor.
#include "platform/view/text_fitting.hpp"

#include "platform/view/text_fonts.hpp"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace vesklar::platform::detail {
namespace {

constexpr int unlimitedLines = std::numeric_limits<int>::max() / 2;

struct Lines {
    int count = 0;
    qreal maxWidth = 0;
    qreal height = 0;
};

// Lays `layout` out at `width` (unset: no wrapping), at most `maxLines` lines.
Lines runLayout(QTextLayout& layout, std::optional<qreal> width, QTextOption::WrapMode wrap,
                int maxLines = std::numeric_limits<int>::max()) {
    QTextOption opt;
    opt.setUseDesignMetrics(true);
    opt.setWrapMode(width ? wrap : QTextOption::NoWrap);
    layout.setTextOption(opt);
    layout.setCacheEnabled(true);
    Lines out;
    // Every line gets the same pitch, so a line with an emoji (whose font is taller) does
    // not stand taller than its neighbours or than the same text without one.
    qreal pitch = QFontMetricsF(layout.font()).lineSpacing();
    if (hasEmojiFormat(layout.formats())) {
        QFont ef(QString::fromLatin1(fonts::emojiFamily));
        ef.setPointSizeF(layout.font().pointSizeF());
        pitch = std::max(pitch, QFontMetricsF(ef).lineSpacing());
    }
    layout.beginLayout();
    qreal y = 0;
    while (out.count < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        if (width)
            line.setLineWidth(*width);
        else
            line.setNumColumns(std::numeric_limits<int>::max() / 4);
        line.setPosition(QPointF(0, y + (pitch - line.height()) / 2));
        y += pitch;
        out.maxWidth = std::max(out.maxWidth, line.naturalTextWidth());
        ++out.count;
    }
    layout.endLayout();
    out.height = y;
    return out;
}

std::atomic<uint64_t> charactersShaped{0};

std::unique_ptr<QTextLayout> makeLayout(const QString& text, const QFont& font,
                                        const QList<QTextLayout::FormatRange>& formats) {
    charactersShaped.fetch_add(uint64_t(text.size()), std::memory_order_relaxed);
    auto l = std::make_unique<QTextLayout>(text, font);
    if (!formats.isEmpty())
        l->setFormats(formats);
    return l;
}

// The whole text at `scale` of its size, not yet laid out.
std::unique_ptr<QTextLayout> layoutAt(const StyledText& s, const TextStyle& style, qreal scale) {
    return makeLayout(s.text, textFont(style, scale), textFormats(s, style, scale));
}

// Is the text at this scale whole within `width` and `allowed` lines?
bool fitsAt(const StyledText& s, const TextStyle& style, qreal scale, qreal width, int allowed) {
    auto l = layoutAt(s, style, scale);
    if (allowed == 1) {
        Lines one = runLayout(*l, std::nullopt, QTextOption::NoWrap);
        return one.count <= 1 && one.maxWidth <= width + 0.01;
    }
    Lines lines = runLayout(*l, width, QTextOption::WordWrap, allowed + 1);
    return lines.count <= allowed && lines.maxWidth <= width + 0.01;
}

// The widest piece the line breaker keeps whole: the least width the text wraps to without
// breaking inside a word.
qreal widestWord(const StyledText& s, const TextStyle& style, qreal scale) {
    auto l = layoutAt(s, style, scale);
    return runLayout(*l, 0.0, QTextOption::WordWrap).maxWidth;
}

// A number is one word: digits with their separators, signs and units written as symbols
// ("13,223", "-4.5%", "12×"). Breaking one inside would show two wrong numbers.
bool isNumberWord(QStringView word) {
    bool digit = false;
    for (QChar c : word) {
        if (c.isDigit())
            digit = true;
        else if (!c.isPunct() && !c.isSymbol() && c != QChar::Nbsp && c.unicode() != 0x202F)
            return false;
    }
    return digit;
}

// Words are split at breaking white space only: a no-break space groups digits.
bool breaksWords(QChar c) {
    return c.isSpace() && c != QChar::Nbsp && c.unicode() != 0x202F;
}

// How lines break at this scale and width: inside a word wider than the line, unless that
// word is a number, which then stands whole past the line's end.
QTextOption::WrapMode wrapModeFor(const StyledText& s, const TextStyle& style, qreal scale,
                                  qreal width) {
    const QString& t = s.text;
    for (qsizetype i = 0; i < t.size();) {
        while (i < t.size() && breaksWords(t[i]))
            ++i;
        qsizetype j = i;
        while (j < t.size() && !breaksWords(t[j]))
            ++j;
        if (j > i && isNumberWord(QStringView(t).mid(i, j - i))) {
            charactersShaped.fetch_add(uint64_t(j - i), std::memory_order_relaxed);
            QTextLayout word(t.mid(i, j - i), textFont(style, scale));
            if (runLayout(word, std::nullopt, QTextOption::NoWrap).maxWidth > width + 0.01)
                return QTextOption::WordWrap;
        }
        i = j;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// Does the text at this scale, broken as `wrap` says, stay within `allowed` lines? Then it is
// shown whole, without an ellipsis.
bool wrapsWithin(const StyledText& s, const TextStyle& style, qreal scale, qreal width, int allowed,
                 QTextOption::WrapMode wrap) {
    auto l = layoutAt(s, style, scale);
    return runLayout(*l, width, wrap, allowed + 1).count <= allowed;
}

QList<QTextLayout::FormatRange> clipFormats(const QList<QTextLayout::FormatRange>& in, int end) {
    QList<QTextLayout::FormatRange> out;
    for (auto r : in) {
        if (r.start >= end)
            continue;
        r.length = std::min(r.length, end - r.start);
        out.push_back(r);
    }
    return out;
}

// Cuts the text so that its last visible line ends in an ellipsis within `width`.
ShapedText truncated(const StyledText& s, const TextStyle& style, qreal scale,
                     std::optional<qreal> width, int allowed) {
    const QFont font = textFont(style, scale);
    const auto formats = textFormats(s, style, scale);
    auto probe = makeLayout(s.text, font, formats);
    const QTextOption::WrapMode wrap =
        width ? wrapModeFor(s, style, scale, *width) : QTextOption::WrapAtWordBoundaryOrAnywhere;
    runLayout(*probe, width, wrap, allowed);
    const QTextLine last = probe->lineAt(probe->lineCount() - 1);
    const int lastStart = last.textStart();
    const QString head = s.text.left(lastStart);
    const QString rest = s.text.mid(lastStart);
    const QString ellipsis = QStringLiteral("\u2026");

    // Grapheme boundaries of the rest, so cuts never split a character.
    std::vector<int> cuts{0};
    QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, rest);
    for (int p = int(bf.toNextBoundary()); p > 0; p = int(bf.toNextBoundary()))
        cuts.push_back(p);
    auto widthWith = [&](int cut) {
        QString line = rest.left(cut);
        while (line.endsWith(QChar(' ')))
            line.chop(1);
        QString t = head + line + ellipsis;
        auto l = makeLayout(line + ellipsis, font, [&] {
            QList<QTextLayout::FormatRange> shifted;
            for (auto r : clipFormats(formats, int(t.size()))) {
                r.start -= lastStart;
                if (r.start + r.length <= 0)
                    continue;
                if (r.start < 0) {
                    r.length += r.start;
                    r.start = 0;
                }
                shifted.push_back(r);
            }
            return shifted;
        }());
        return runLayout(*l, std::nullopt, QTextOption::NoWrap).maxWidth;
    };
    size_t lo = 0, hi = cuts.size() - 1;
    if (width) {
        // Largest cut whose line with the ellipsis fits.
        while (lo < hi) {
            size_t mid = (lo + hi + 1) / 2;
            if (widthWith(cuts[mid]) <= *width + 0.01)
                lo = mid;
            else
                hi = mid - 1;
        }
    } else {
        lo = cuts.size() - 1;
    }
    QString line = rest.left(cuts[lo]);
    // Without a width the hidden lines are what is cut; drop their line break.
    if (!width)
        line = line.section(QChar::LineSeparator, 0, 0);
    while (line.endsWith(QChar(' ')))
        line.chop(1);
    const QString finalText = head + line + ellipsis;
    auto layout = makeLayout(finalText, font, clipFormats(formats, int(finalText.size())));
    Lines lines = runLayout(*layout, width, wrap, allowed);
    ShapedText out;
    out.layout = std::move(layout);
    out.size = QSizeF(width ? std::min(lines.maxWidth, *width) : lines.maxWidth, lines.height);
    return out;
}

// No grapheme that shows anything is narrower than this share of the font's size (the hair
// space is about a twelfth); the bound below rests on it.
constexpr qreal thinnestGrapheme = 1.0 / 16;
// A limited line is measured at most this wide, with or without a width: wider than any
// screen.
constexpr qreal widestLine = 8192;
// A text without a line limit is shaped for at most this many lines of the thinnest
// graphemes, and at most this many graphemes.
constexpr int mostLinesShaped = 200;
constexpr qsizetype mostGraphemesUnlimited = 20'000;

// Where the first `count` graphemes of `text` end; -1 when it has no more than that. Only a
// prefix is read: a window that ends inside a grapheme grows until the answer lies before it,
// up to `count` graphemes of a generous 64 units each: a run of marks longer than that is cut
// at the last boundary read (or, with none, between two code points).
qsizetype afterGraphemes(const QString& text, qsizetype count) {
    if (text.size() <= count)
        return -1;
    const qsizetype longest = count * 64;
    for (qsizetype window = std::min(text.size(), count * 2 + 16);;
         window = std::min(text.size(), window * 2)) {
        QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, text.constData(), window);
        qsizetype seen = 0, last = 0;
        for (qsizetype at = bf.toNextBoundary(); at > 0 && at < window; at = bf.toNextBoundary()) {
            last = at;
            if (++seen == count)
                return at;
        }
        if (window == text.size())
            return -1;
        if (window >= longest) {
            if (last > 0)
                return last;
            return text[window - 1].isHighSurrogate() ? window - 1 : window;
        }
    }
}

// A text of so many lines can show only so many graphemes, however long it is: it is cut
// after a line's worth more than that, so that shaping costs what can be shown. True when
// it was cut (it then ends in an ellipsis wherever it would fit).
bool cutToShowable(StyledText& s, const TextStyle& style, std::optional<qreal> width,
                   qreal minScale, int allowed, double cap) {
    const qreal em = style.font.size * minScale;
    if (!(em > 0))
        return false;
    const qreal advance =
        std::max(em * thinnestGrapheme + std::min<qreal>(style.tracking, 0), em / 64);
    const qreal line = width && *width > 0 ? std::min(*width, widestLine) : widestLine;
    const double perLine = std::ceil(line / advance) + 1;
    const double most = std::min(perLine * (double(allowed) + 1), cap);
    if (most >= double(s.text.size()))
        return false;
    const qsizetype end = afterGraphemes(s.text, qsizetype(most));
    if (end < 0)
        return false;
    s.text.truncate(end);
    s.bold = clipFormats(s.bold, int(end));
    return true;
}

} // namespace

uint64_t shapedCharacters() {
    return charactersShaped.load(std::memory_order_relaxed);
}

ShapedText shapeText(const TextStyle& style, const ProposedSize& p) {
    StyledText s = parseMarkup(style);
    std::optional<qreal> width = p.width;
    if (width && std::isinf(*width))
        width.reset();
    const qreal minScale = std::clamp(style.minimumScaleFactor, 0.01, 1.0);
    // Unlimited is a count the line checks can still add one to.
    int allowed = style.lineLimit ? std::max(1, *style.lineLimit) : unlimitedLines;
    if (p.height && !std::isinf(*p.height)) {
        const qreal lineH = QFontMetricsF(textFont(style, 1)).lineSpacing();
        if (lineH > 0)
            allowed = std::min(allowed, std::max(1, int(std::floor((*p.height + 0.01) / lineH))));
    }

    // A text without a limit is cut too, past what a tall screen of lines could hold and
    // far past any text of ours: a million-character word took minutes to break into lines.
    const bool limited = allowed < unlimitedLines;
    const bool cut = cutToShowable(s, style, width, minScale, std::min(allowed, mostLinesShaped),
                                   limited ? HUGE_VAL : double(mostGraphemesUnlimited));

    ShapedText out;
    if (width && *width <= 0) {
        // Stacks ask for the minimum with no width. A text that may wrap needs its widest
        // word (at its smallest scale), or its neighbours get the room and the word is cut.
        if (allowed > 1 && !s.text.isEmpty()) {
            if (const qreal widest = widestWord(s, style, minScale); widest > 0)
                return shapeText(style, ProposedSize(std::min(widest, widestLine), p.height));
        }
        // A single line can shrink to nothing.
        auto layout = makeLayout(QString(), textFont(style, 1), {});
        Lines l = runLayout(*layout, std::nullopt, QTextOption::NoWrap);
        out.layout = std::move(layout);
        out.size = QSizeF(0, s.text.isEmpty() ? 0 : l.height);
        return out;
    }

    qreal scale = 1;
    bool fits;
    if (cut) {
        // More than fits at the smallest scale, which a width would shrink it to; without a
        // width the line it is cut to is as wide as a limited line is ever measured.
        fits = false;
        if (width)
            scale = minScale;
        else
            width = widestLine;
    } else if (!width) {
        auto probe = makeLayout(s.text, textFont(style, 1), {});
        fits = runLayout(*probe, std::nullopt, QTextOption::NoWrap, allowed + 1).count <= allowed;
    } else {
        fits = fitsAt(s, style, 1, *width, allowed);
        if (!fits && minScale < 1) {
            if (fitsAt(s, style, minScale, *width, allowed)) {
                qreal lo = minScale, hi = 1;
                for (int i = 0; i < 8; ++i) {
                    const qreal mid = (lo + hi) / 2;
                    (fitsAt(s, style, mid, *width, allowed) ? lo : hi) = mid;
                }
                scale = lo;
                fits = true;
            } else {
                scale = minScale;
            }
        }
    }
    // A word wider than the line is broken inside (a number never is); only hidden lines earn
    // an ellipsis.
    QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (!fits && width && allowed > 1) {
        wrap = wrapModeFor(s, style, scale, *width);
        fits = !cut && wrapsWithin(s, style, scale, *width, allowed, wrap);
    }
    if (!fits)
        return truncated(s, style, scale, width, allowed);

    auto layout = layoutAt(s, style, scale);
    Lines lines = runLayout(*layout, width, wrap, allowed);
    out.layout = std::move(layout);
    out.size = QSizeF(lines.maxWidth, s.text.isEmpty() ? 0 : lines.height);
    return out;
}

} // namespace vesklar::platform::detail
