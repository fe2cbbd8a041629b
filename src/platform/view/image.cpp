// System symbols drawn from the Material Design Icons font, and bitmap images.
#include "platform/view/image.hpp"

#include "platform/system/symbols.hpp"
#include "platform/system/text_boundary.hpp"
#include "platform/view/effect_nodes.hpp"

#include <QPainterPath>
#include <QSet>
#include <mutex>
#include <unordered_map>

namespace vesklar::platform {
namespace detail {
namespace {

// The icon font has one weight; heavier symbol weights are drawn with an outline around the
// glyph, as wide as this share of the font size.
qreal emboldening(Weight w) {
    // Returns the outline width as a share of the font size; for example, bold at size 20 gives
    // 0.05, which is 5 units on the 100-point path and, after scaling by 0.2, a pen 1 point wide.
    // Regular and lighter weights return 0, so they are filled only.
    switch (w) {
    case Weight::ultraLight:
    case Weight::thin:
    case Weight::light:
    case Weight::regular:
        return 0;
    case Weight::medium:
        return 0.02;
    case Weight::semibold:
        return 0.035;
    case Weight::bold:
        return 0.05;
    case Weight::heavy:
        return 0.065;
    case Weight::black:
        return 0.08;
    }
    // Reached only for a value outside the listed enumerators, which then draws without an
    // outline.
    return 0;
}

// Glyph outlines at 100 points, centred on the origin; per thread because QPainterPath and
// font engines are not shared across threads.
const QPainterPath& glyphPath(char32_t cp) {
    // References into this map stay valid when it grows, because rehashing an unordered_map moves
    // no elements, so callers may keep the returned reference while further glyphs are added.
    thread_local std::unordered_map<char32_t, QPainterPath> paths;
    auto it = paths.find(cp);
    if (it != paths.end())
        return it->second;
    QPainterPath path;
    path.addText(0, 0, fonts::symbolFont(100), QString::fromUcs4(&cp, 1));
    const QRectF b = path.boundingRect();
    // addText places the baseline at the origin; moving the bounding box's centre onto the origin
    // lets paint() centre the glyph with a single translate.
    path.translate(-b.center());
    return paths.emplace(cp, std::move(path)).first->second;
}

void warnUnknown(const QString& name) {
    // The set is shared by every thread, so the mutex guards it; each distinct name is logged once
    // for the life of the process.
    static std::mutex m;
    static QSet<QString> seen;
    std::lock_guard lock(m);
    if (!seen.contains(name)) {
        seen.insert(name);
        qWarning("[Vesklar/view] unknown symbol \"%s\"", qUtf8Printable(name));
    }
}

class SymbolNode : public Node {
public:
    explicit SymbolNode(std::shared_ptr<const SymbolImage::Glyph> symbol)
        : symbol(std::move(symbol)) {}

    QSizeF sizeThatFits(const ProposedSize&, Layouter&) const override {
        // The proposal is ignored: the box is always one em square, and a negative font size gives
        // zero.
        const qreal s = std::max<qreal>(0, symbol->font.size);
        return {s, s};
    }

    void paint(const Placed& self, PaintContext& ctx) const override {
        // A codepoint of 0 is what makeSymbol leaves for a name the table does not know.
        if (!symbol->codepoint)
            return;
        const QPainterPath& glyph = glyphPath(symbol->codepoint);
        const qreal size = symbol->font.size;
        const Paint color = symbol->color ? *symbol->color : ctx.foreground();
        const qreal extra = emboldening(symbol->font.weight) * 100;
        // The cached path is 100 points tall, so k scales it to the font size; size 24 gives k =
        // 0.24.
        const qreal k = size / 100;
        // The glyph is filled, then outlined to embolden it: two blends, each copied from its
        // own image, so the pixels are those of the two drawn directly.
        auto layer = [&](bool outline) {
            auto draw = [&](QPainter& p) {
                const QTransform saved = p.transform();
                p.translate(self.frame.center());
                p.scale(k, k);
                // The gradient area is in path coordinates, the 100-unit square around the glyph's
                // centre.
                const QBrush brush = color.brush(QRectF(-50, -50, 100, 100));
                if (outline) {
                    QPen pen(brush, extra);
                    pen.setJoinStyle(Qt::RoundJoin);
                    p.setPen(pen);
                    p.setBrush(Qt::NoBrush);
                } else {
                    p.setPen(Qt::NoPen);
                    p.setBrush(brush);
                }
                p.drawPath(glyph);
                // The painter is shared with the following siblings, so its transform is restored.
                p.setTransform(saved);
            };
            size_t key = 0;
            fingerprint(key);
            // The resolved colour is hashed because, when the glyph has none, the environment's
            // foreground is not part of the node's fingerprint.
            hashPaint(key, color);
            // The fill and the outline need separate cache entries.
            hashCombine(key, outline);
            // The outline's box (with the stroke's half width) and a point for anti-aliasing.
            const qreal reach = outline ? extra / 2 : 0;
            const QRectF ink = glyph.boundingRect().adjusted(-reach, -reach, reach, reach);
            // Example: an ink box of (-40, -45, 80, 90), k = 0.24 and a frame centred at (12, 12)
            // give bounds at (2.4, 1.2), 19.2 by 21.6.
            const QRectF bounds(self.frame.center() + ink.topLeft() * k, ink.size() * k);
            // paintRasterized draws directly the first time a key is seen, and from then on copies
            // a cached image when the transform allows it.
            paintRasterized(ctx.painter, key, bounds.adjusted(-1, -1, 1, 1), draw);
        };
        // Outlines are slow to rasterise: once, then copied.
        layer(false);
        if (extra > 0)
            layer(true);
    }

    // The name is not hashed: the codepoint, size, weight and any explicit colour decide the
    // pixels.
    void fingerprint(size_t& seed) const override {
        Node::fingerprint(seed);
        hashCombine(seed, symbol->codepoint);
        hashReal(seed, symbol->font.size);
        hashCombine(seed, size_t(symbol->font.weight));
        if (symbol->color)
            hashPaint(seed, *symbol->color);
    }

    std::shared_ptr<const SymbolImage::Glyph> symbol;
};

class BitmapNode : public Node {
public:
    BitmapNode(QImage image, bool resizable) : image(std::move(image)), resizable(resizable) {}

    QSizeF sizeThatFits(const ProposedSize& p, Layouter&) const override {
        const QSizeF natural =
            image.isNull() ? QSizeF(0, 0) : QSizeF(image.size()) / image.devicePixelRatio();
        if (!resizable)
            return natural;
        // Each axis takes the proposed length when one is given, and otherwise keeps its natural
        // length.
        return {p.width.value_or(natural.width()), p.height.value_or(natural.height())};
    }

    void paint(const Placed& self, PaintContext& ctx) const override {
        if (image.isNull() || self.frame.isEmpty())
            return;
        QPainter& p = ctx.painter;
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(self.frame, image);
    }

    void fingerprint(size_t& seed) const override {
        Node::fingerprint(seed);
        // cacheKey changes when the image's pixels are modified, so an edited image is not
        // confused with its earlier content.
        hashCombine(seed, size_t(image.cacheKey()));
    }

    QImage image;
    bool resizable;
};

} // namespace
} // namespace detail

namespace {
std::shared_ptr<const SymbolImage::Glyph> makeSymbol(const QString& name) {
    auto s = std::make_shared<SymbolImage::Glyph>();
    s->name = name;
    // An unknown name keeps codepoint 0, so the view takes its space but paints nothing.
    if (auto cp = symbols::codepoint(platform::utf8Text(name)))
        s->codepoint = *cp;
    else
        detail::warnUnknown(name);
    return s;
}
} // namespace

SymbolImage::SymbolImage(const char* name) : SymbolImage(platform::uiText(name)) {}
SymbolImage::SymbolImage(const QString& name) : SymbolImage(makeSymbol(name)) {}
// The base View is built before symbol_, so the node gets its copy of the pointer before the
// parameter is moved from; the node and the view share one Glyph.
SymbolImage::SymbolImage(std::shared_ptr<const Glyph> symbol)
    : View(std::make_shared<const detail::SymbolNode>(symbol)), symbol_(std::move(symbol)) {}

SymbolImage SymbolImage::font(const Font& font) const {
    // The Glyph is copied and a new view is built from it, leaving this view and its node
    // unchanged.
    auto s = std::make_shared<Glyph>(*symbol_);
    s->font = font;
    return SymbolImage(std::shared_ptr<const Glyph>(std::move(s)));
}

SymbolImage SymbolImage::foreground(Paint paint) const {
    auto s = std::make_shared<Glyph>(*symbol_);
    s->color = std::move(paint);
    return SymbolImage(std::shared_ptr<const Glyph>(std::move(s)));
}

ImageView::ImageView(QImage image) : ImageView(std::move(image), false) {}
// Like View, image_ is initialised after the node has received its copy, so the move cannot empty
// the node's image.
ImageView::ImageView(QImage image, bool resizable)
    : View(std::make_shared<const detail::BitmapNode>(image, resizable)), image_(std::move(image)) {
}

// The image is kept so that resizable() can build a new node with the flag set.
ImageView ImageView::resizable() const {
    return ImageView(image_, true);
}

} // namespace vesklar::platform
