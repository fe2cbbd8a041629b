// Keyboard focus over a placed tree: the controls Tab stops at, in reading order, the one that
// has the focus, and the ring the host draws around it.
#pragma once

#include "platform/view/scene.hpp"

#include <QPainterPath>
#include <QTransform>
#include <functional>
#include <optional>
#include <vector>

namespace vesklar::platform::detail {

// What the keys take a control for. Buttons act on Space and Return; a switch toggles on Space;
// a menu opens on Space and Return; a radio group moves its selection with the arrow keys.
struct FocusTarget {
    enum class Kind { button, toggle, menu, radioGroup };
    Kind kind = Kind::button;
    // Where the control was made: the focus stays with it while it is rebuilt.
    QString place;
    // Radio groups: how many options, the selected one, and what choosing one does.
    int options = 0;
    int selected = -1;
    std::function<void(int)> select;
};

// Marks the part of a control its ring goes around (a switch's track, a radio button's dot).
class FocusRingNode : public PassThroughNode {
public:
    using PassThroughNode::PassThroughNode;
    std::optional<QRectF> opaqueRect(const Placed& self) const override {
        return childOpaqueRect(self);
    }
};

// A control as it lies in a placed tree.
struct PlacedControl {
    const Placed* placed = nullptr;
    const FocusTarget* target = nullptr;
    QTransform toRoot; // the control's layout coordinates to the tree's root
    QRectF rect;       // where it shows, in root coordinates
    QRectF visible;    // what the clipping views around it leave visible, in root coordinates
    bool disabled = false;
    std::vector<const Placed*> scrollers; // the scroll views around it, outermost first
};

// The controls of `tree` in reading order: the order the screen is described in (stacks top to
// bottom and leading to trailing), depth first. Hidden views (fully transparent) are left out,
// and disabled controls unless `withDisabled`; what lies inside a control belongs to it.
std::vector<PlacedControl> controlsInReadingOrder(const Placed& tree, bool withDisabled = false);

// The outline a shape node draws in its frame; nothing for other nodes.
std::optional<QPainterPath> shapeOutline(const Placed& placed);

// The ring around `control` in root coordinates: a band just outside the shape that fills its
// ring part (or the whole control), or outside its frame where no shape fills it.
QPainterPath focusRingPath(const PlacedControl& control);

// The host's keyboard focus: the place of the focused control in the layer in front.
class Focus {
public:
    bool isSet() const { return place_.has_value(); }
    const std::optional<QString>& place() const { return place_; }
    void clear() { place_.reset(); }

    // The focused control, while it is in the layer in front and enabled.
    std::optional<PlacedControl> focused(const Scene& scene) const;
    // Moves to the next (or previous) control of the layer in front, round from the end to the
    // start; nothing when it has none.
    std::optional<PlacedControl> move(const Scene& scene, bool forward);
    // After a rebuild: the focus goes when its control has left the layer in front (it went,
    // it was disabled, or a sheet came over it).
    void sync(const Scene& scene);

private:
    std::optional<QString> place_;
    size_t layer_ = 0;
};

} // namespace vesklar::platform::detail
