// The accessibility modifiers: each wraps its view in one node the accessible tree reads; they
// change nothing that is laid out or drawn.
#include "platform/view/accessibility_node.hpp"

namespace vesklar::platform {
namespace detail {

namespace {
// The new node takes the view's own node as its only child, so the wrapped view keeps its layout
// and drawing. Each modifier returns a new View and leaves the one it was called on as it was.
std::shared_ptr<AccessibilityNode> wrapped(const View& view, AccessibilityNode::Kind kind) {
    return std::make_shared<AccessibilityNode>(view.node(), kind);
}
} // namespace

View accessibleControl(const View& control, AccessibleRole role, bool on, double value) {
    auto n = wrapped(control, AccessibilityNode::Kind::control);
    n->role = role;
    n->on = on;
    n->value = value;
    return View(std::move(n));
}

} // namespace detail

using detail::AccessibilityNode;

View View::accessibilityLabel(const QString& label) const {
    auto n = detail::wrapped(*this, AccessibilityNode::Kind::label);
    n->text = label;
    return View(std::move(n));
}

// When `hidden` is false, the view comes back unwrapped. No hidden node is added, so the tree walk
// reads its contents as usual.
View View::accessibilityHidden(bool hidden) const {
    if (!hidden)
        return *this;
    return View(detail::wrapped(*this, AccessibilityNode::Kind::hidden));
}

View View::accessibilityCombined() const {
    return View(detail::wrapped(*this, AccessibilityNode::Kind::combined));
}

View View::accessibilityHeading() const {
    return View(detail::wrapped(*this, AccessibilityNode::Kind::heading));
}

View View::accessibilityAnnounced(const QString& key) const {
    auto n = detail::wrapped(*this, AccessibilityNode::Kind::announced);
    n->text = key;
    return View(std::move(n));
}

// The content function is stored here, not called. The tree builder calls it when it reads this
// element and lays out the returned view at this view's size.
View View::accessibilityReadAs(std::function<View()> content) const {
    auto n = detail::wrapped(*this, AccessibilityNode::Kind::readAs);
    n->content = std::move(content);
    return View(std::move(n));
}

} // namespace vesklar::platform
