// Text measuring and drawing through QTextLayout: wrapping, line limits with an ellipsis,
// minimum scale factor, tracking and **bold** runs. Shaped results are cached per thread, so
// trees rebuilt every frame do not shape the same text again.
#include "platform/view/text.hpp"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>

namespace vesklar::platform {
namespace detail {
namespace {

struct Styled {
    QString text;
    QList<QTextLayout::FormatRange> bold; // ranges set in bold
};

// Text between double asterisks becomes bold; the asterisks go. An unmatched "**" stays.
Styled parse(const TextSpec& spec) {
    Styled s;
    QString src = spec.text;
    src.replace(QChar('\n'), QChar::LineSeparator);
    if (!spec.markdown) {
        s.text = std::move(src);
        return s;
    }
    int i = 0;
    while (i < src.size()) {
        int open = src.indexOf(QLatin1String("**"), i);
        int close = open >= 0 ? src.indexOf(QLatin1String("**"), open + 2) : -1;
        if (open < 0 || close < 0) {
            s.text += src.mid(i);
            break;
        }
        s.text += src.mid(i, open - i);
        QTextLayout::FormatRange r;
        r.start = int(s.text.size());
        r.length = close - open - 2;
        s.text += src.mid(open + 2, close - open - 2);
        if (r.length > 0)
            s.bold.push_back(r);
        i = close + 2;
    }
    return s;
}

QFont fontFor(const TextSpec& spec, qreal scale) {
    QFont f = fonts::toQFont(spec.font.withSize(spec.font.size * scale));
    if (spec.tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spec.tracking);
    return f;
}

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

// Formats for bold runs and emoji, as non-overlapping segments each with a whole font.
QList<QTextLayout::FormatRange> formatsFor(const Styled& s, const TextSpec& spec, qreal scale) {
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
    QFont base = fontFor(spec, scale);
    Font boldSpec = spec.font.withSize(spec.font.size * scale);
    if (boldSpec.weight < Weight::bold)
        boldSpec.weight = Weight::bold;
    QFont boldFont = fonts::toQFont(boldSpec);
    if (spec.tracking != 0)
        boldFont.setLetterSpacing(QFont::AbsoluteSpacing, spec.tracking);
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
    for (const auto& r : layout.formats()) {
        const QStringList fam = r.format.fontFamilies().toStringList();
        if (!fam.isEmpty() && fam.front() == QLatin1String(fonts::emojiFamily)) {
            QFont ef(QString::fromLatin1(fonts::emojiFamily));
            ef.setPointSizeF(layout.font().pointSizeF());
            pitch = std::max(pitch, QFontMetricsF(ef).lineSpacing());
            break;
        }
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

struct Shaped {
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;
};

std::unique_ptr<QTextLayout> makeLayout(const QString& text, const QFont& font,
                                        const QList<QTextLayout::FormatRange>& formats) {
    auto l = std::make_unique<QTextLayout>(text, font);
    if (!formats.isEmpty())
        l->setFormats(formats);
    return l;
}

// Is the text at this scale whole within `width` and `allowed` lines?
bool fitsAt(const Styled& s, const TextSpec& spec, qreal scale, qreal width, int allowed) {
    auto l = makeLayout(s.text, fontFor(spec, scale), formatsFor(s, spec, scale));
    if (allowed == 1) {
        Lines one = runLayout(*l, std::nullopt, QTextOption::NoWrap);
        return one.count <= 1 && one.maxWidth <= width + 0.01;
    }
    Lines lines = runLayout(*l, width, QTextOption::WordWrap, allowed + 1);
    return lines.count <= allowed && lines.maxWidth <= width + 0.01;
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
Shaped truncated(const Styled& s, const TextSpec& spec, qreal scale, std::optional<qreal> width,
                 int allowed) {
    const QFont font = fontFor(spec, scale);
    const auto formats = formatsFor(s, spec, scale);
    auto probe = makeLayout(s.text, font, formats);
    runLayout(*probe, width, QTextOption::WrapAtWordBoundaryOrAnywhere, allowed);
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
    Shaped out;
    out.layout = makeLayout(finalText, font, clipFormats(formats, int(finalText.size())));
    Lines lines = runLayout(*out.layout, width, QTextOption::WrapAtWordBoundaryOrAnywhere, allowed);
    out.size = QSizeF(width ? std::min(lines.maxWidth, *width) : lines.maxWidth, lines.height);
    return out;
}

Shaped shape(const TextSpec& spec, const ProposedSize& p) {
    const Styled s = parse(spec);
    std::optional<qreal> width = p.width;
    if (width && std::isinf(*width))
        width.reset();
    const qreal minScale = std::clamp(spec.minimumScaleFactor, 0.01, 1.0);
    int allowed = spec.lineLimit ? std::max(1, *spec.lineLimit) : std::numeric_limits<int>::max();
    if (p.height && !std::isinf(*p.height)) {
        const qreal lineH = QFontMetricsF(fontFor(spec, 1)).lineSpacing();
        if (lineH > 0)
            allowed = std::min(allowed, std::max(1, int(std::floor((*p.height + 0.01) / lineH))));
    }

    Shaped out;
    if (width && *width <= 0) {
        // Nothing fits in no width; measuring the minimum must stay cheap.
        out.layout = makeLayout(QString(), fontFor(spec, 1), {});
        Lines l = runLayout(*out.layout, std::nullopt, QTextOption::NoWrap);
        out.size = QSizeF(0, s.text.isEmpty() ? 0 : l.height);
        if (s.text.isEmpty())
            out.size = QSizeF(0, 0);
        return out;
    }

    qreal scale = 1;
    bool fits;
    if (!width) {
        auto probe = makeLayout(s.text, fontFor(spec, 1), {});
        fits = runLayout(*probe, std::nullopt, QTextOption::NoWrap, allowed + 1).count <= allowed;
    } else {
        fits = fitsAt(s, spec, 1, *width, allowed);
        if (!fits && minScale < 1) {
            if (fitsAt(s, spec, minScale, *width, allowed)) {
                qreal lo = minScale, hi = 1;
                for (int i = 0; i < 8; ++i) {
                    const qreal mid = (lo + hi) / 2;
                    (fitsAt(s, spec, mid, *width, allowed) ? lo : hi) = mid;
                }
                scale = lo;
                fits = true;
            } else {
                scale = minScale;
            }
        }
    }
    if (!fits)
        return truncated(s, spec, scale, width, allowed);

    out.layout = makeLayout(s.text, fontFor(spec, scale), formatsFor(s, spec, scale));
    Lines lines = runLayout(*out.layout, width, QTextOption::WrapAtWordBoundaryOrAnywhere, allowed);
    out.size = QSizeF(lines.maxWidth, s.text.isEmpty() ? 0 : lines.height);
    return out;
}

// Shaped texts by spec and proposal, least recently used dropped first.
class ShapeCache {
public:
    struct Key {
        TextSpec spec; // colour is left out: it does not change the shape
        qreal w, h;
        bool operator==(const Key& o) const { return w == o.w && h == o.h && spec == o.spec; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            size_t seed = qHash(k.spec.text);
            hashReal(seed, k.w);
            hashReal(seed, k.h);
            hashReal(seed, k.spec.font.size);
            hashCombine(seed, size_t(k.spec.font.weight) * 7 + size_t(k.spec.font.design) * 3 +
                                  size_t(k.spec.font.italic) + size_t(k.spec.markdown) * 11);
            hashReal(seed, k.spec.tracking);
            hashCombine(seed, size_t(k.spec.lineLimit.value_or(-1)));
            hashReal(seed, k.spec.minimumScaleFactor);
            return seed;
        }
    };

    std::shared_ptr<const Shaped> get(const TextSpec& spec, const ProposedSize& p) {
        Key key{spec, p.width.value_or(-1), p.height.value_or(-1)};
        key.spec.color.reset();
        key.spec.multilineAlignment = HAlign::leading;
        // Heights only matter when they can limit the lines.
        if (p.height && std::isinf(*p.height))
            key.h = -1;
        if (p.width && std::isinf(*p.width))
            key.w = -1;
        if (auto it = map_.find(key); it != map_.end()) {
            order_.splice(order_.begin(), order_, it->second.second);
            return it->second.first;
        }
        auto shaped = std::make_shared<const Shaped>(shape(spec, p));
        order_.push_front(key);
        map_.emplace(key, std::make_pair(shaped, order_.begin()));
        if (map_.size() > capacity) {
            map_.erase(order_.back());
            order_.pop_back();
        }
        return shaped;
    }

private:
    static constexpr size_t capacity = 6000;
    std::list<Key> order_;
    std::unordered_map<Key, std::pair<std::shared_ptr<const Shaped>, std::list<Key>::iterator>,
                       KeyHash>
        map_;
};

ShapeCache& shapeCache() {
    thread_local ShapeCache cache;
    return cache;
}

class TextNode : public Node {
public:
    explicit TextNode(std::shared_ptr<const TextSpec> spec) : spec(std::move(spec)) {}

    QSizeF sizeThatFits(const ProposedSize& p, Layouter&) const override {
        return shapeCache().get(*spec, p)->size;
    }

    void paint(const Placed& self, PaintContext& ctx) const override {
        auto shaped = shapeCache().get(*spec, self.proposal);
        QTextLayout& layout = *shaped->layout;
        const qreal boxW = shaped->size.width();
        const qreal f = alignFactor(spec->multilineAlignment);
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            line.setPosition(QPointF((boxW - line.naturalTextWidth()) * f, line.position().y()));
        }
        QPainter& p = ctx.painter;
        const Paint color = spec->color ? *spec->color : ctx.foreground();
        p.setPen(QPen(color.brush(self.frame), 0));
        p.setBrush(Qt::NoBrush);
        layout.draw(&p, self.frame.topLeft());
    }

    void fingerprint(size_t& seed) const override {
        Node::fingerprint(seed);
        hashString(seed, spec->text);
        hashReal(seed, spec->font.size);
        hashCombine(seed, size_t(spec->font.weight) + 16 * size_t(spec->font.design) +
                              64 * size_t(spec->font.italic));
        if (spec->color)
            hashPaint(seed, *spec->color);
        hashReal(seed, spec->tracking);
        hashCombine(seed, size_t(spec->multilineAlignment));
    }

    std::shared_ptr<const TextSpec> spec;
};

} // namespace
} // namespace detail

Text::Text(const QString& text)
    : Text([&] {
          auto s = std::make_shared<TextSpec>();
          s->text = text;
          return std::shared_ptr<const TextSpec>(std::move(s));
      }()) {}

Text::Text(std::shared_ptr<const TextSpec> spec)
    : View(std::make_shared<const detail::TextNode>(spec)), spec_(std::move(spec)) {}

Text Text::markdown(const QString& text) {
    auto s = std::make_shared<TextSpec>();
    s->text = text;
    s->markdown = true;
    return Text(std::shared_ptr<const TextSpec>(std::move(s)));
}

namespace {
template <typename F>
std::shared_ptr<const TextSpec> edited(const std::shared_ptr<const TextSpec>& spec, F&& f) {
    auto s = std::make_shared<TextSpec>(*spec);
    f(*s);
    return s;
}
} // namespace

Text Text::font(const Font& font) const {
    return Text(edited(spec_, [&](TextSpec& s) { s.font = font; }));
}
Text Text::bold() const {
    return Text(edited(spec_, [](TextSpec& s) { s.font.weight = Weight::bold; }));
}
Text Text::italic() const {
    return Text(edited(spec_, [](TextSpec& s) { s.font.italic = true; }));
}
Text Text::foreground(Paint paint) const {
    return Text(edited(spec_, [&](TextSpec& s) { s.color = paint; }));
}
Text Text::tracking(qreal points) const {
    return Text(edited(spec_, [&](TextSpec& s) { s.tracking = points; }));
}
Text Text::lineLimit(std::optional<int> lines) const {
    return Text(edited(spec_, [&](TextSpec& s) { s.lineLimit = lines; }));
}
Text Text::minimumScaleFactor(qreal factor) const {
    return Text(edited(spec_, [&](TextSpec& s) { s.minimumScaleFactor = factor; }));
}
Text Text::multilineTextAlignment(HAlign alignment) const {
    return Text(edited(spec_, [&](TextSpec& s) { s.multilineAlignment = alignment; }));
}

} // namespace vesklar::platform
