// Hit testing and input routing for the host.
#include "platform/view/input_router.hpp"

#include "platform/view/scroll_node.hpp"

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

namespace vesklar::platform::detail {

namespace {

struct Walk {
    // The node as laid out, with its frame and its children.
    const Placed* placed;
    QTransform toWidget; // maps this node's layout coordinates to the widget
    // True when this node or any of its ancestors is marked disabled.
    bool disabled;
};

// Visits front-most first: children in reverse order before their parent. `visit` returns
// true to stop. Points outside clipping nodes do not reach their children.
template <typename F>
bool visitFrontToBack(const Placed& p, const QTransform& toWidget, bool disabled, QPointF pos,
                      F&& visit) {
    // A node that is not hit-testable hides its whole subtree, children included.
    if (!p.node->hitTestable())
        return false;
    // Disabled is inherited: an ancestor marked true disables everything beneath it, whatever the
    // descendants say.
    const bool dis = disabled || p.node->disabledFlag().value_or(false);
    const QRectF here = toWidget.mapRect(p.frame);
    // A clipping node keeps out a point outside its frame from its children, but the node itself
    // is still offered to visit, which checks the frame itself.
    if (!p.node->clipsChildren() || here.contains(pos)) {
        const QTransform inner =
            p.node->hasRenderTransform() ? p.node->renderTransform(p) * toWidget : toWidget;
        for (auto it = p.children.rbegin(); it != p.children.rend(); ++it)
            if (visitFrontToBack(*it, inner, dis, pos, visit))
                return true;
    }
    // The parent is offered after its children, so a child under the point wins over the container
    // that holds it.
    return visit(Walk{&p, toWidget, dis}, here);
}

} // namespace

struct InputRouter::Target {
    std::function<void()> action;
    const MenuItems* menu = nullptr;
    QRectF rect;
    // Taken from the walk: a control under a disabled ancestor counts as disabled.
    bool disabled = false;
};

InputRouter::InputRouter(QWidget& widget, const Scene& scene, const HostContext& host,
                         NativePopups& popups, std::function<void(const QRectF&)> scrolled)
    : widget_(widget), scene_(scene), host_(host), popups_(popups), scrolled_(std::move(scrolled)) {
}

InputRouter::~InputRouter() {
    if (keyFilter_)
        qApp->removeEventFilter(this);
}

bool InputRouter::findTarget(QPointF pos, Target& out) const {
    if (scene_.empty())
        return false;
    return visitFrontToBack(scene_.top().tree, QTransform(), false, pos,
                            [&](const Walk& w, const QRectF& r) {
                                if (!r.contains(pos))
                                    return false;
                                const Node* n = w.placed->node;
                                const MenuItems* menu = n->menuItems();
                                const std::function<void()>* action = n->tapAction();
                                // Nodes without a menu or a tap action are passed over, so the
                                // walk goes on to the nodes behind them.
                                if (!menu && !action)
                                    return false;
                                out.menu = menu;
                                // The action is copied, so the target outlives the tree that the
                                // next rebuild replaces.
                                out.action = action ? *action : std::function<void()>();
                                out.rect = r;
                                out.disabled = w.disabled;
                                return true;
                            });
}

bool InputRouter::mousePress(QMouseEvent& event) {
    if (event.button() != Qt::LeftButton)
        return false;
    // The ring is the keyboard's: a click takes it away, and Space scrolls again.
    if (focus_.isSet()) {
        // The ring's old area is repainted first; after clear() it could no longer be found.
        repaintRing(focusRing());
        focus_.clear();
    }
    Target t;
    // A press on nothing or on a disabled control leaves pressed_ false, so the matching release
    // is ignored.
    pressed_ = findTarget(event.position(), t) && !t.disabled;
    pressRect_ = t.rect;
    // Left-button presses are always consumed, even when nothing is hit.
    event.accept();
    return true;
}

bool InputRouter::mouseRelease(QMouseEvent& event) {
    if (event.button() != Qt::LeftButton || !pressed_)
        return false;
    pressed_ = false;
    Target t;
    // A release must land on the control that was pressed (the same rect), so dragging off it
    // cancels the tap; the event is consumed either way.
    if (!findTarget(event.position(), t) || t.disabled || t.rect != pressRect_)
        return true;
    // A menu takes precedence over a tap action on the same node.
    if (t.menu) {
        openMenu(*t.menu, t.rect, false);
        return true;
    }
    // A copy: the action may change state and the next rebuild replaces the tree.
    std::function<void()> action = t.action;
    if (action)
        action();
    return true;
}

bool InputRouter::wheel(QWheelEvent& event) {
    if (scene_.empty())
        return true;
    const QPointF pos = event.position();
    QPoint delta = event.pixelDelta();
    if (delta.isNull())
        delta = event.angleDelta() / 3; // 120 per notch: 40 points
    const Placed* scroller = nullptr;
    QRectF viewport;
    visitFrontToBack(scene_.top().tree, QTransform(), false, pos,
                     [&](const Walk& w, const QRectF& r) {
                         // Children are visited before their parents, so the innermost scroll view
                         // under the pointer is the one chosen.
                         if (!r.contains(pos) || !dynamic_cast<const ScrollNode*>(w.placed->node))
                             return false;
                         scroller = w.placed;
                         viewport = r;
                         return true;
                     });
    if (!scroller)
        return false;
    auto* node = static_cast<const ScrollNode*>(scroller->node);
    ScrollState* st = ScrollNode::state(*scroller);
    if (!st)
        return true;
    // A horizontal view falls back to the vertical delta, so a plain mouse wheel scrolls it. One
    // notch down gives (0, -40), d = -40, and the offset grows by 40.
    const int d = node->axis == Axis::vertical ? delta.y() : (delta.x() ? delta.x() : delta.y());
    if (st->scrollTo(st->offset - d))
        scrolled_(viewport); // the layout is unchanged: the viewport alone repaints
    event.accept();
    return true;
}

bool InputRouter::keyPress(QKeyEvent& event) {
    if (scene_.empty())
        return false;
    // Escape closes the layer in front unless it is the only layer or a cover; the dismiss handler
    // is copied because calling it can replace the scene.
    if (event.key() == Qt::Key_Escape && scene_.layers.size() > 1 && !scene_.top().cover) {
        std::function<void()> dismiss = scene_.top().onDismiss;
        if (dismiss)
            dismiss();
        return true;
    }
    // Focus keys come before scroll keys, so Space on a focused button presses it instead of
    // scrolling.
    if (focusKey(event)) {
        event.accept();
        return true;
    }
    // The keys that scroll move the first scroll view of the layer in front.
    const std::optional<PlacedScroll> scroll = firstScrollView(scene_.top().tree);
    if (!scroll || !scroll->state)
        return false;
    auto* node = static_cast<const ScrollNode*>(scroll->placed->node);
    const std::optional<qreal> to = scroll->state->offsetForKey(event, node->axis);
    // Keys that do not scroll get no offset and are left unhandled.
    if (!to)
        return false;
    if (scroll->state->scrollTo(*to))
        scrolled_(scroll->viewport);
    event.accept();
    return true;
}

bool InputRouter::tooltip(QHelpEvent& help) {
    if (scene_.empty())
        return false;
    const QPointF pos = help.pos();
    QString text;
    QRectF rect;
    visitFrontToBack(scene_.top().tree, QTransform(), false, pos,
                     [&](const Walk& w, const QRectF& r) {
                         // Of the nodes under the pointer, the front-most one with a tooltip is
                         // chosen.
                         if (!r.contains(pos))
                             return false;
                         const QString t = w.placed->node->tooltip();
                         if (t.isEmpty())
                             return false;
                         text = t;
                         rect = r;
                         return true;
                     });
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help.globalPos(), text, &widget_, rect.toAlignedRect());
    // With a scene present the help event is always consumed, so nothing else shows a tooltip.
    return true;
}

void InputRouter::openMenu(const MenuItems& menu, const QRectF& under, bool fromKeyboard) {
    const QRect control = under.toAlignedRect();
    const QWidget* window = widget_.window();
    // The menu gets the control's and the window's rects in global screen coordinates.
    popups_.openMenu(menu,
                     {QRect(widget_.mapToGlobal(control.topLeft()), control.size()),
                      QRect(window->mapToGlobal(QPoint(0, 0)), window->size())},
                     fromKeyboard);
}

bool InputRouter::focusKey(const QKeyEvent& event) {
    if (!focus_.isSet())
        return false;
    // The focus can point at a control that is no longer in the scene; the key is then not
    // handled.
    const std::optional<PlacedControl> control = focus_.focused(scene_);
    if (!control)
        return false;
    // With Control, Alt or Meta a key is a shortcut.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const FocusTarget& target = *control->target;
    const int key = event.key();
    const bool space = key == Qt::Key_Space;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Escape) {
        // Only the screen's focus gets here (a sheet in front closes first): Escape leaves it.
        repaintRing(focusRing());
        focus_.clear();
        return true;
    }
    switch (target.kind) {
    case FocusTarget::Kind::button:
    case FocusTarget::Kind::toggle: {
        // Space acts on buttons and toggles; Return and Enter act only on buttons.
        if (!space && !(enter && target.kind == FocusTarget::Kind::button))
            return false;
        // A copy: the action may change state and the next rebuild replaces the tree.
        const std::function<void()>* tap = control->placed->node->tapAction();
        const std::function<void()> action = tap ? *tap : std::function<void()>();
        if (action)
            action();
        return true;
    }
    case FocusTarget::Kind::menu:
        if (!space && !enter)
            return false;
        if (const MenuItems* items = control->placed->node->menuItems())
            openMenu(*items, control->rect, true);
        return true;
    case FocusTarget::Kind::radioGroup: {
        // Arrows move the choice and are clamped at both ends. With selected 2 of 3 options, Down
        // gives min(2, 3) = 2, so select is not called. Space with nothing selected (-1) chooses
        // option 0.
        int to;
        if (key == Qt::Key_Up || key == Qt::Key_Left)
            to = std::max(0, target.selected - 1);
        else if (key == Qt::Key_Down || key == Qt::Key_Right)
            to = std::min(target.options - 1, target.selected + 1);
        else if (space)
            to = std::max(0, target.selected);
        else
            return false;
        const std::function<void(int)> select = target.select;
        if (to >= 0 && to != target.selected && select)
            select(to);
        // The key counts as handled even when the choice does not change, so an arrow at either
        // end does not reach the scroll keys.
        return true;
    }
    }
    // Reached only for a kind not listed in the switch.
    return false;
}

bool InputRouter::moveFocus(bool forward) {
    // The old ring is captured before moving, so both the old and the new ring areas repaint.
    const QPainterPath before = focusRing();
    if (const std::optional<PlacedControl> control = focus_.move(scene_, forward))
        scrollIntoView(*control);
    repaintRing(before);
    repaintRing(focusRing());
    return true;
}

void InputRouter::scrollIntoView(const PlacedControl& control) {
    // Layout coordinates are one system for the whole layer: a scroll view shows its content
    // from its frame's start plus its offset.
    constexpr qreal margin = 20;
    const QRectF r = control.placed->frame;
    bool moved = false;
    for (const Placed* scroller : control.scrollers) {
        ScrollState* st = ScrollNode::state(*scroller);
        if (!st)
            continue;
        const bool vertical =
            static_cast<const ScrollNode*>(scroller->node)->axis == Axis::vertical;
        const qreal start = vertical ? r.top() : r.left();
        const qreal end = vertical ? r.bottom() : r.right();
        const qreal viewStart = (vertical ? scroller->frame.top() : scroller->frame.left());
        const qreal length = st->viewportLength;
        qreal to = st->offset;
        // Example: view start 0, offset 0, length 300, control from 280 to 320, margin 20. The end
        // plus the margin is 340, past 300, so the offset becomes 40.
        if (end + margin > viewStart + to + length)
            to = end + margin - viewStart - length;
        // The start is checked after the end, so when both sides fall outside the view the start
        // wins.
        if (start - margin < viewStart + to)
            to = start - margin - viewStart; // a control longer than the view shows its start
        // scrollTo is called first, so the || does not skip it for the outer scroll views once an
        // inner one has moved.
        moved = st->scrollTo(to) || moved;
    }
    if (moved)
        scrolled_(QRectF(widget_.rect()));
}

QPainterPath InputRouter::focusRing() const {
    if (!focus_.isSet())
        return {};
    const std::optional<PlacedControl> control = focus_.focused(scene_);
    return control ? focusRingPath(*control) : QPainterPath();
}

void InputRouter::repaintRing(const QPainterPath& ring) {
    // The repainted area is the ring's bounds widened by 2 pixels on each side.
    if (!ring.isEmpty())
        widget_.update(ring.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2));
}

void InputRouter::syncFocus() {
    focus_.sync(scene_);
}

void InputRouter::syncKeyFilter() {
    // The application-wide filter is installed only while some view catches keys; keyFilter_
    // records whether it is installed, so the destructor removes it.
    const bool want = !host_.keyHandlers.empty();
    if (want && !keyFilter_)
        qApp->installEventFilter(this);
    else if (!want && keyFilter_)
        qApp->removeEventFilter(this);
    keyFilter_ = want;
}

bool InputRouter::keysAreForHandlers(QObject* watched) const {
    // An open menu or dialog takes its own keys (Return chooses, Escape closes it), whatever
    // lies beneath it.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    if (qobject_cast<QDialog*>(QApplication::activeWindow()))
        return false;
    if (auto* w = qobject_cast<QWidget*>(watched); w && qobject_cast<QDialog*>(w->window()))
        return false;
    return true;
}

bool InputRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && keyFilter_ && widget_.isVisible() && !scene_.empty() &&
        keysAreForHandlers(watched)) {
        // Only the top layer's: a sheet over a view takes the keys from it.
        const size_t top = scene_.layers.size() - 1;
        // Handlers may change state; copies keep them alive through the call.
        const auto handlers = host_.keyHandlers;
        for (const auto& h : handlers)
            if (h.layer == top && h.handle && h.handle(*static_cast<QKeyEvent*>(event)))
                return true;
    }
    // Otherwise the event continues to its target as usual.
    return QObject::eventFilter(watched, event);
}

} // namespace vesklar::platform::detail
