// Routes a host's input to its views: a click to the front-most button, tap area or menu
// under the pointer; the wheel and the scrolling keys to scroll views; hovering to tooltips;
// Escape to the sheet in front; Tab, Shift+Tab and the keys that act on a control to the
// keyboard focus; and key presses anywhere in the application to the views that catch keys.
// Only the top layer of the scene takes input: a sheet blocks what lies beneath.
#pragma once

#include "platform/view/focus.hpp"
#include "platform/view/native_popups.hpp"
#include "platform/view/scene.hpp"

#include <QObject>
#include <functional>

class QHelpEvent;
class QMouseEvent;
class QWheelEvent;

namespace vesklar::platform::detail {

class InputRouter : public QObject {
public:
    // `widget` shows `scene`, laid out for `host`; menus open through `popups`. `scrolled` is
    // told the viewport (widget coordinates) of a scroll view whose offset input changed.
    InputRouter(QWidget& widget, const Scene& scene, const HostContext& host, NativePopups& popups,
                std::function<void(const QRectF&)> scrolled);
    ~InputRouter() override;

    // Each returns whether it used the event.
    bool mousePress(QMouseEvent& event);
    bool mouseRelease(QMouseEvent& event);
    bool wheel(QWheelEvent& event);
    bool keyPress(QKeyEvent& event);
    bool tooltip(QHelpEvent& event);

    // Moves the keyboard focus to the next (or previous) control of the layer in front, and
    // scrolls it into view. True: Tab stays with the host, even with nothing to focus.
    bool moveFocus(bool forward);
    // The ring around the focused control, in widget coordinates; empty without one.
    QPainterPath focusRing() const;
    const Focus& focus() const { return focus_; }

    // After a rebuild: the application's key presses while views of the scene catch keys, and
    // the focus while its control is still there.
    void syncKeyFilter();
    void syncFocus();
    bool keyFilterInstalled() const { return keyFilter_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Target;
    bool findTarget(QPointF pos, Target& out) const;
    bool keysAreForHandlers(QObject* watched) const;
    // The keys that act on the focused control; true when one did.
    bool focusKey(const QKeyEvent& event);
    void openMenu(const MenuItems& menu, const QRectF& under, bool fromKeyboard);
    void repaintRing(const QPainterPath& ring);
    void scrollIntoView(const PlacedControl& control);

    QWidget& widget_;
    const Scene& scene_;
    const HostContext& host_;
    NativePopups& popups_;
    std::function<void(const QRectF&)> scrolled_;
    bool keyFilter_ = false;
    QRectF pressRect_;
    bool pressed_ = false;
    Focus focus_;
};

} // namespace vesklar::platform::detail
