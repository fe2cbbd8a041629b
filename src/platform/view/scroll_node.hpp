// The scroll view's node and its remembered offset (internal: the host scrolls it).
#pragma once

#include "platform/view/containers.hpp"
#include "platform/view/node.hpp"

#include <QKeyEvent>
#include <optional>

namespace vesklar::platform::detail {

struct ScrollState {
    qreal offset = 0;        // points scrolled along the axis
    qreal contentLength = 0; // from the last layout
    qreal viewportLength = 0;
    qreal maxOffset() const { return std::max<qreal>(0, contentLength - viewportLength); }
    // What the keys move: a line for an arrow (as a notch of the wheel), a page less a line of
    // overlap for Page Up and Page Down, Space and Shift+Space.
    static constexpr qreal lineLength = 40;
    qreal pageLength() const { return std::max(lineLength, viewportLength - lineLength); }
    // Where a scrolling key takes the offset along `axis`: a line for an arrow, a page, the
    // ends for Home and End. Nothing for other keys, nor with Control, Alt or Meta held
    // (those are shortcuts).
    std::optional<qreal> offsetForKey(const QKeyEvent& key, Axis axis) const;
    // Sets the offset within range; true when it changed.
    bool scrollTo(qreal value) {
        const qreal v = std::clamp(value, 0.0, maxOffset());
        if (v == offset)
            return false;
        offset = v;
        return true;
    }
};

class ScrollNode : public Node {
public:
    ScrollNode(QString key, NodePtr content, Axis axis, bool indicators, ScrollSizing sizing)
        : key(std::move(key)), content(std::move(content)), axis(axis), indicators(indicators),
          sizing(sizing) {}

    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override;
    void placeChildren(Placed& self, Layouter& l) const override;
    void paint(const Placed& self, PaintContext& ctx) const override;
    bool hasRenderTransform() const override { return true; }
    // The transform of the content (the scroll offset), applied to the children only.
    QTransform renderTransform(const Placed& self) const override;
    bool clipsChildren() const override { return true; }
    // The placed tree never changes; what it keeps is the host's slot of the offset, which
    // scrolling changes between layouts.
    using Slot = std::shared_ptr<ScrollState>;
    static ScrollState* state(const Placed& self) {
        const auto* slot = static_cast<const Slot*>(self.data.get());
        return slot ? slot->get() : nullptr;
    }

    QString key;
    NodePtr content;
    Axis axis;
    bool indicators;
    ScrollSizing sizing;
};

// A scroll view found in a placed tree, with its viewport in the tree's root coordinates.
struct PlacedScroll {
    const Placed* placed = nullptr;
    ScrollState* state = nullptr;
    QRectF viewport;
};

// The first scroll view of a placed tree, depth first.
std::optional<PlacedScroll> firstScrollView(const Placed& tree);

} // namespace vesklar::platform::detail
