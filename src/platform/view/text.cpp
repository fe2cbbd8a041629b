// Text views: the value and its modifiers, and the node that measures and draws it. Markup,
// fonts, fitting and the shape cache live in the text_* files beside this one.
#include "platform/view/text.hpp"

#include "platform/view/text_shape_cache.hpp"

#include <atomic>

namespace vesklar::platform {
namespace detail {
namespace {

class TextNode : public Node {
public:
    explicit TextNode(std::shared_ptr<const TextStyle> style) : style(std::move(style)) {}

    QSizeF sizeThatFits(const ProposedSize& p, Layouter&) const override {
        return TextShapeCache::forThisThread().get(*style, shapeHash(), p)->size;
    }

    void paint(const Placed& self, PaintContext& ctx) const override {
        // The layout is shared through the cache: lines are offset for the alignment as they
        // are drawn, never moved.
        const auto shaped = TextShapeCache::forThisThread().get(*style, shapeHash(), self.proposal);
        const QTextLayout& layout = *shaped->layout;
        const qreal boxW = shaped->size.width();
        const qreal f = alignFactor(style->multilineAlignment);
        QPainter& p = ctx.painter;
        const Paint color = style->color ? *style->color : ctx.foreground();
        p.setPen(QPen(color.brush(self.frame), 0));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            line.draw(&p, self.frame.topLeft() + QPointF((boxW - line.naturalTextWidth()) * f, 0));
        }
    }

    const TextStyle* textStyle() const override { return style.get(); }

    void fingerprint(size_t& seed) const override {
        Node::fingerprint(seed);
        hashString(seed, style->text);
        hashReal(seed, style->font.size);
        hashCombine(seed, size_t(style->font.weight) + 16 * size_t(style->font.design) +
                              64 * size_t(style->font.italic));
        if (style->color)
            hashPaint(seed, *style->color);
        hashReal(seed, style->tracking);
        hashCombine(seed, size_t(style->multilineAlignment));
    }

    std::shared_ptr<const TextStyle> style;

private:
    // Worked out when first asked: most text values are intermediate steps of a modifier
    // chain and never laid out. Threads racing here store the same value.
    size_t shapeHash() const {
        size_t h = shapeHash_.load(std::memory_order_relaxed);
        if (h == 0) {
            h = TextShapeCache::shapeHash(*style);
            shapeHash_.store(h, std::memory_order_relaxed);
        }
        return h;
    }
    mutable std::atomic<size_t> shapeHash_{0};
};

} // namespace
} // namespace detail

Text::Text(const QString& text)
    : Text([&] {
          auto s = std::make_shared<TextStyle>();
          s->text = text;
          return std::shared_ptr<const TextStyle>(std::move(s));
      }()) {}

Text::Text(std::shared_ptr<const TextStyle> style)
    : View(std::make_shared<const detail::TextNode>(style)), style_(std::move(style)) {}

Text Text::markdown(const QString& text) {
    auto s = std::make_shared<TextStyle>();
    s->text = text;
    s->markdown = true;
    return Text(std::shared_ptr<const TextStyle>(std::move(s)));
}

namespace {
template <typename F>
std::shared_ptr<const TextStyle> edited(const std::shared_ptr<const TextStyle>& style, F&& f) {
    auto s = std::make_shared<TextStyle>(*style);
    f(*s);
    return s;
}
} // namespace

Text Text::font(const Font& font) const {
    return Text(edited(style_, [&](TextStyle& s) { s.font = font; }));
}
Text Text::bold() const {
    return Text(edited(style_, [](TextStyle& s) { s.font.weight = Weight::bold; }));
}
Text Text::italic() const {
    return Text(edited(style_, [](TextStyle& s) { s.font.italic = true; }));
}
Text Text::foreground(Paint paint) const {
    return Text(edited(style_, [&](TextStyle& s) { s.color = paint; }));
}
Text Text::tracking(qreal points) const {
    return Text(edited(style_, [&](TextStyle& s) { s.tracking = points; }));
}
Text Text::lineLimit(std::optional<int> lines) const {
    return Text(edited(style_, [&](TextStyle& s) { s.lineLimit = lines; }));
}
Text Text::minimumScaleFactor(qreal factor) const {
    return Text(edited(style_, [&](TextStyle& s) { s.minimumScaleFactor = factor; }));
}
Text Text::multilineTextAlignment(HAlign alignment) const {
    return Text(edited(style_, [&](TextStyle& s) { s.multilineAlignment = alignment; }));
}

} // namespace vesklar::platform
