// Building the accessible elements from a placed tree: texts are static text, buttons push
// buttons named by their labels, scroll views panes; the accessibility modifiers and
// the controls' roles say the rest. Decoration (shapes, images, canvases) has no element.
#include "platform/view/accessible_tree.hpp"

#include "platform/view/accessibility_node.hpp"
#include "platform/view/modifier_nodes.hpp"
#include "platform/view/render.hpp"
#include "platform/view/scroll_node.hpp"
#include "platform/view/text_markup.hpp"

namespace vesklar::platform::detail {

namespace {

// Markup is stripped, line separators become newlines, and the ends are trimmed. A text of only
// spaces comes out empty, and `gather` skips it.
QString plainText(const TextStyle& style) {
    QString s = parseMarkup(style).text;
    s.replace(QChar::LineSeparator, QChar('\n'));
    return s.trimmed();
}

const AccessibilityNode* accessibilityOf(const Node* n) {
    return dynamic_cast<const AccessibilityNode*>(n);
}

// A menu of plain choices, one of them checked: a pop-up picker.
bool isChoice(const MenuItems& menu) {
    // Any item that is not an action, such as a separator, rules the menu out. For three actions
    // with one checked the result is true. With none or two checked, or an empty menu, it is
    // false.
    int checked = 0;
    for (const MenuItem& m : menu.items) {
        if (m.kind != MenuItem::Kind::action)
            return false;
        checked += m.checked;
    }
    return checked == 1;
}

// What a subtree read as one element says and does.
struct Gathered {
    QStringList texts;
    QStringList values; // the texts under a label
    std::optional<QString> label;
    QString tooltip;
    const AccessibilityNode* control = nullptr;
    const std::function<void()>* action = nullptr;
    const MenuItems* menu = nullptr;
    bool disabled = false; // the action's
    bool heading = false;
};

// `walk` descends the placed tree and makes a pane for each scroll view. Each label, button, menu,
// text or other accessibility node becomes one leaf element whose subtree `gather` reads as a
// whole.
class Builder {
public:
    explicit Builder(AccessibleElements& out) : out_(out) {}

    // What a node inherits from above: the map to host coordinates, a disabled ancestor, the
    // nearest tooltip, and the index of the enclosing scroll view (-1 for none).
    struct Context {
        QTransform toHost;
        bool disabled = false;
        QString tooltip;
        int scroll = -1;
        std::optional<QRectF> clip;
    };

    void walk(const Placed& p, Context ctx, int parent) {
        const Node* n = p.node;
        // A node that is not hit-testable is skipped together with everything under it.
        if (!n->hitTestable())
            return;
        ctx.disabled = ctx.disabled || n->disabledFlag().value_or(false);
        if (const QString tip = n->tooltip(); !tip.isEmpty())
            ctx.tooltip = tip;
        const QRectF here = ctx.toHost.mapRect(p.frame);
        if (const AccessibilityNode* a = accessibilityOf(n)) {
            switch (a->kind) {
            case AccessibilityNode::Kind::hidden:
                return;
            case AccessibilityNode::Kind::readAs:
                walkReadAs(p, *a, ctx,
                           [&](const Placed& t, const Context& c) { walk(t, c, parent); });
                return;
            default:
                leaf(p, ctx, here, parent);
                return;
            }
        }
        if (n->menuItems() || dynamic_cast<const ButtonNode*>(n) || n->textStyle()) {
            leaf(p, ctx, here, parent);
            return;
        }
        if (const auto* s = dynamic_cast<const ScrollNode*>(n)) {
            AccessibleElement e;
            // Qt has no scroll-area role: a pane, as its own scroll areas are.
            e.role = QAccessible::Pane;
            e.rect = here;
            e.scroll = ctx.scroll;
            const int at = add(std::move(e), parent);
            AccessibleScroll scroll;
            scroll.keep = p.data;
            scroll.state = ScrollNode::state(p);
            scroll.axis = s->axis;
            // The offset at build time is kept so that `scrollShift` can later work out how far
            // the content has moved, without a rebuild.
            scroll.builtOffset = scroll.state ? scroll.state->offset : 0;
            scroll.viewport = here;
            scroll.parent = ctx.scroll;
            out_.scrolls.push_back(std::move(scroll));
            // Elements inside now refer to this scroll view, whose own parent is the enclosing
            // one.
            ctx.scroll = int(out_.scrolls.size()) - 1;
            ctx.clip = ctx.clip ? ctx.clip->intersected(here) : here;
            walkChildren(p, ctx, at);
            return;
        }
        if (n->clipsChildren())
            ctx.clip = ctx.clip ? ctx.clip->intersected(here) : here;
        walkChildren(p, ctx, parent);
    }

    int add(AccessibleElement e, int parent) {
        AccessibleElement& up = out_.elements[size_t(parent)];
        // A key is the parent's key, a slash and the child's position. For example, the third
        // child of "L0" is "L0/2" and its first child "L0/2/0". The parent is indexed again before
        // the push because `up` may dangle once `elements` grows.
        e.key = up.key + QLatin1Char('/') + QString::number(up.children.size());
        e.parent = parent;
        const int at = int(out_.elements.size());
        out_.elements[size_t(parent)].children.push_back(at);
        out_.elements.push_back(std::move(e));
        return at;
    }

private:
    void walkChildren(const Placed& p, Context ctx, int parent) {
        if (p.node->hasRenderTransform())
            ctx.toHost = p.node->renderTransform(p) * ctx.toHost;
        for (const Placed& c : p.children)
            walk(c, ctx, parent);
    }

    // The view read in place of `p`, laid out at its size where it stands.
    template <typename F>
    void walkReadAs(const Placed& p, const AccessibilityNode& a, Context ctx, F&& visit) {
        if (!a.content)
            return;
        // The content is laid out at this node's size and moved to its top-left corner.
        const View v = a.content();
        auto layouter = std::make_unique<Layouter>();
        const Placed tree = layoutTree(v, p.frame.size(), *layouter);
        QTransform t;
        t.translate(p.frame.left(), p.frame.top());
        ctx.toHost = t * ctx.toHost;
        visit(tree, ctx);
        // The placed tree refers to views the layouter keeps: both go together, once read.
        kept_.push_back(std::move(layouter));
    }

    void gather(const Placed& p, Gathered& g, bool disabled) {
        const Node* n = p.node;
        if (!n->hitTestable())
            return;
        disabled = disabled || n->disabledFlag().value_or(false);
        if (g.tooltip.isEmpty())
            g.tooltip = n->tooltip();
        if (const AccessibilityNode* a = accessibilityOf(n)) {
            switch (a->kind) {
            case AccessibilityNode::Kind::hidden:
                return;
            case AccessibilityNode::Kind::label:
                // Inside a larger element, a label's text is one of the element's texts. Its
                // wrapped part only adds what it does, plus its texts as values.
                if (!g.label) {
                    // A label inside a larger element is one of its texts.
                    g.texts.push_back(a->text);
                    gatherControls(p, g, disabled);
                    return;
                }
                break;
            case AccessibilityNode::Kind::readAs:
                walkReadAs(p, *a, Context{},
                           [&](const Placed& t, const Context&) { gather(t, g, disabled); });
                return;
            case AccessibilityNode::Kind::control:
                if (!g.control)
                    g.control = a;
                break;
            case AccessibilityNode::Kind::heading:
                g.heading = true;
                break;
            default:
                break;
            }
        }
        // The first action or menu met depth first wins, a node before its children. Its disabled
        // state is taken as it stands there.
        if (!g.action && !g.menu) {
            if (const MenuItems* m = n->menuItems()) {
                g.menu = m;
                g.disabled = disabled;
            } else if (const std::function<void()>* f = n->tapAction()) {
                g.action = f;
                g.disabled = disabled;
            }
        }
        if (const TextStyle* s = n->textStyle()) {
            if (const QString t = plainText(*s); !t.isEmpty())
                g.texts.push_back(t);
        }
        for (const Placed& c : p.children)
            gather(c, g, disabled);
    }

    // What a labelled part does; what it says is only its value (a picker's choice).
    void gatherControls(const Placed& p, Gathered& g, bool disabled) {
        // The children are gathered apart, so their texts become values rather than words of the
        // name. Only the first labelled part's values are kept.
        Gathered inner;
        for (const Placed& c : p.children)
            gather(c, inner, disabled);
        if (g.values.isEmpty())
            g.values = inner.texts;
        if (!g.action && !g.menu) {
            g.action = inner.action;
            g.menu = inner.menu;
            g.disabled = inner.disabled;
        }
        if (!g.control)
            g.control = inner.control;
    }

    void leaf(const Placed& p, const Context& ctx, const QRectF& here, int parent) {
        Gathered g;
        bool live = false;
        QString liveKey;
        // The outermost label names the element; what it wraps only acts.
        const AccessibilityNode* a = accessibilityOf(p.node);
        if (a && a->kind == AccessibilityNode::Kind::label) {
            g.label = a->text;
            gatherControls(p, g, ctx.disabled);
        } else {
            if (a && a->kind == AccessibilityNode::Kind::announced) {
                live = true;
                liveKey = a->text;
            }
            gather(p, g, ctx.disabled);
        }
        AccessibleElement e;
        e.rect = here;
        e.scroll = ctx.scroll;
        // A tooltip found in the element's own subtree comes before one inherited from above.
        const QString tooltip = !g.tooltip.isEmpty() ? g.tooltip : ctx.tooltip;
        e.name = g.label ? *g.label : g.texts.join(QLatin1Char(' '));
        // A nameless control falls back to its tooltip. An icon button with the tooltip "Delete"
        // is named "Delete", and since the tooltip equals the name it gets no description.
        if (e.name.isEmpty() && (g.action || g.menu || g.control))
            e.name = tooltip;
        if (tooltip != e.name)
            e.description = tooltip;
        const bool acts = g.action || g.menu;
        if (g.action)
            e.action = *g.action;
        if (g.menu)
            e.menu = std::make_shared<const MenuItems>(*g.menu);
        if (acts) {
            e.state.focusable = !g.disabled;
            e.state.disabled = g.disabled;
        }
        std::optional<AccessibleRole> role;
        // A control's own role comes before a picker guessed from its menu. So a checkBox or
        // radioButton case always has `g.control` set.
        if (g.control)
            role = g.control->role;
        else if (g.menu && isChoice(*g.menu))
            role = AccessibleRole::comboBox;
        if (role) {
            switch (*role) {
            case AccessibleRole::checkBox:
            case AccessibleRole::radioButton:
                e.role = g.control->role == AccessibleRole::checkBox ? QAccessible::CheckBox
                                                                     : QAccessible::RadioButton;
                e.state.checkable = true;
                e.state.checked = g.control && g.control->on;
                break;
            case AccessibleRole::comboBox:
                e.role = QAccessible::ComboBox;
                // With a label, the name stays the label and the value is the labelled part's
                // texts. Without one, the picker's texts serve as both name and value.
                e.value = (g.label ? g.values : g.texts).join(QLatin1Char(' '));
                if (!g.label)
                    e.name = e.value;
                break;
            case AccessibleRole::disclosure:
                e.role = QAccessible::PushButton;
                e.state.expandable = true;
                e.state.expanded = g.control && g.control->on;
                e.state.collapsed = !e.state.expanded;
                break;
            case AccessibleRole::progress:
                e.role = QAccessible::ProgressBar;
                e.progress = g.control ? g.control->value : 0;
                // For example, 0.375 gives qRound(37.5) = 38, read as "38%".
                e.value = QString::number(qRound(*e.progress * 100)) + QLatin1Char('%');
                break;
            case AccessibleRole::busy:
                e.role = QAccessible::ProgressBar;
                e.state.busy = true;
                break;
            }
        } else if (g.heading) {
            e.role = QAccessible::Heading;
        } else if (g.menu) {
            e.role = QAccessible::ButtonMenu;
        } else if (acts) {
            e.role = QAccessible::PushButton;
        } else {
            e.role = QAccessible::StaticText;
        }
        // A text or group with nothing to say is no element.
        if (e.name.isEmpty() && !acts && !role)
            return;
        e.live = live;
        // With no announcement key, the name is the key. A live text is therefore announced again
        // whenever it changes.
        e.liveKey = liveKey.isEmpty() ? e.name : liveKey;
        add(std::move(e), parent);
    }

    AccessibleElements& out_;
    std::vector<std::unique_ptr<Layouter>> kept_;
};

// The name of a sheet: its first heading, else its first text.
QString dialogName(const AccessibleElements& out, int dialog) {
    QString firstText;
    // The children are pushed in reverse so the first child is popped first, giving a depth-first
    // walk in order. A heading anywhere beats an earlier text.
    std::vector<int> stack(out.elements[size_t(dialog)].children.rbegin(),
                           out.elements[size_t(dialog)].children.rend());
    while (!stack.empty()) {
        const AccessibleElement& e = out.elements[size_t(stack.back())];
        stack.pop_back();
        if (e.role == QAccessible::Heading)
            return e.name;
        if (firstText.isEmpty() && e.role == QAccessible::StaticText)
            firstText = e.name;
        stack.insert(stack.end(), e.children.rbegin(), e.children.rend());
    }
    return firstText;
}

} // namespace

AccessibleElements accessibleElements(const Scene& scene) {
    AccessibleElements out;
    // The root at index 0 is always there, even for an empty scene, so callers may index element
    // 0.
    AccessibleElement root;
    root.role = QAccessible::Client;
    out.elements.push_back(root);
    if (scene.empty())
        return out;
    // Only the layer in front: a sheet or the story blocks what lies beneath it.
    const size_t top = scene.layers.size() - 1;
    const SceneLayer& layer = scene.layers[top];
    Builder b(out);
    int parent = 0;
    out.layer = top;
    // The layer index begins every key built below it.
    out.elements[0].key = QStringLiteral("L%1").arg(top);
    if (top > 0) {
        AccessibleElement panel;
        // A cover is a plain pane. Any other upper layer is a modal dialog.
        panel.role = layer.cover ? QAccessible::Pane : QAccessible::Dialog;
        panel.state.modal = !layer.cover;
        panel.rect = QRectF(QPointF(0, 0), scene.size);
        // A sheet's panel is the second child of its layer (the dimming comes first).
        if (!layer.cover && layer.tree.children.size() == 2)
            panel.rect = layer.tree.children[1].frame;
        parent = b.add(std::move(panel), 0);
    }
    b.walk(layer.tree, Builder::Context{}, parent);
    if (top > 0 && !layer.cover)
        out.elements[size_t(parent)].name = dialogName(out, parent);
    return out;
}

} // namespace vesklar::platform::detail
