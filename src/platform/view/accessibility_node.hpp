// The node behind the accessibility modifiers, and the roles controls give themselves
// (internal to the view layer; the accessible tree reads them).
#pragma once

#include "platform/view/node.hpp"
#include "platform/view/view.hpp"

namespace vesklar::platform::detail {

// What a control is to a screen reader when it is more than a plain button.
enum class AccessibleRole { checkBox, radioButton, comboBox, disclosure, progress, busy };

class AccessibilityNode : public PassThroughNode {
public:
    enum class Kind { label, hidden, combined, heading, announced, readAs, control };
    AccessibilityNode(NodePtr child, Kind kind) : PassThroughNode(std::move(child)), kind(kind) {}
    std::optional<QRectF> opaqueRect(const Placed& self) const override {
        return childOpaqueRect(self);
    }

    Kind kind;
    QString text;                  // the label, or the announcement's key
    std::function<View()> content; // readAs
    AccessibleRole role = AccessibleRole::checkBox;
    bool on = false;  // checked, selected or expanded
    double value = 0; // progress, 0 to 1
};

// `control` read as `role`: checked, selected or expanded when `on`; progress `value`.
View accessibleControl(const View& control, AccessibleRole role, bool on = false, double value = 0);

} // namespace vesklar::platform::detail
