// ViewHost: the one QWidget that shows a root view. It is a shell: its parts keep the frame
// clock, the partial frames, the painting, the native popups and the input routing.
#pragma once

#include "platform/view/frame_clock.hpp"
#include "platform/view/frame_painter.hpp"
#include "platform/view/frame_updater.hpp"
#include "platform/view/input_router.hpp"
#include "platform/view/native_popups.hpp"
#include "platform/view/scene.hpp"

#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

namespace vesklar::platform {

namespace detail {
class AccessibleTree;
}

// Shows the view `root()` returns. It rebuilds (at most once per display frame) when a watched
// object emits changed() or local state changes. While something animates, each frame the
// clock asks for rebuilds only the animating views and repaints only what they changed, at the
// rate they ask for. Clicks go to the front-most button, tap area or menu under the pointer;
// hovering shows tooltips; the wheel scrolls scroll views (repainting only them), and so do
// the scrolling keys, while the host has the keyboard, for the first scroll view in front; the top
// layer (a presented sheet or cover) takes the input; Tab and Shift+Tab move a focus ring through
// its controls; views that ask for keys get them application-wide while their layer is on top
// and no menu or dialog has the keys.
class ViewHost : public QWidget {
    Q_OBJECT
public:
    // Its frame clock and frame timer run on `scheduler`.
    explicit ViewHost(std::function<View()> root, QWidget* parent = nullptr,
                      Scheduler& scheduler = systemScheduler());
    ~ViewHost() override;

    // Rebuilds whenever `source` emits its changed() signal.
    template <typename Source> void watch(Source* source) {
        if (source)
            connect(source, &Source::changed, this, &ViewHost::setNeedsRebuild);
    }

    // Rebuilds and repaints now (tests, screenshots); normally rebuilds are coalesced.
    void rebuildNow();

    // Keeps the widget's minimum size at the content's: at least `floor`, and as large as the
    // screen needs at the floor's width so that nothing is cut (texts keep all their lines,
    // animations count at their end), and as large as a presented sheet's panel, but never
    // more than its window can be on its screen, the floor included (there the content scrolls).
    // Updated as the content changes; without a floor the content sets no minimum. A widget
    // inside a window gives it as its minimum size hint, so that the window's layout keeps the
    // window at least that large while the widget still takes what a window manager leaves it.
    void setMinimumFromContent(std::optional<QSize> floor);
    QSize minimumSizeHint() const override;
    // Scrolls the first scroll view of the screen (depth first) to `offset` points.
    bool scrollFirstScrollView(qreal offset);
    // Whether the screen (below any sheet) holds a scroll view.
    bool hasScrollView() const;

    // Where each tagged view is, in widget coordinates (points).
    std::map<QString, QRectF> tagRects() const;

    // The parts, for what tests look at (view_host_probe.hpp).
    const detail::FrameClock& frameClock() const { return clock_; }
    const detail::NativePopups& popups() const { return popups_; }
    const detail::InputRouter& input() const { return input_; }
    // What assistive technology reads of the scene (accessible_tree.hpp); none once the host
    // is being destroyed.
    detail::AccessibleTree* accessibleTree() const { return accessible_.get(); }

public Q_SLOTS:
    void setNeedsRebuild();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab move the focus among the views' controls, not to other widgets.
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    friend class ViewHostProbe; // counters and the last paint (view_host_probe.hpp)
    bool sheetPresented() const;
    void rebuild(bool repaint = true);
    // A frame of the clock: the animating views alone, or everything when a change waits.
    void frame();
    void updateMinimum();
    // The most this widget can be given in its window on its screen.
    QSize roomOnScreen() const;

    std::function<View()> root_;
    detail::HostContext host_;
    detail::Scene scene_;
    detail::FrameClock clock_;
    detail::FrameUpdater updater_;
    detail::FramePainter painter_;
    detail::NativePopups popups_;
    detail::InputRouter input_;
    bool needsRebuild_ = true; // a change waits: the next frame rebuilds everything
    bool animating_ = false;
    std::optional<QSize> minimumFloor_;
    QSize contentMinimum_;        // the minimum kept, while there is a floor
    bool painted_ = false;        // a frame has been painted
    bool resizedUnbuilt_ = false; // resized before the first paint, not rebuilt since
    int rebuilds_ = 0;
    int partialFrames_ = 0;
    QRect lastPainted_;
    QRegion lastPaintedRegion_;
    std::unique_ptr<detail::AccessibleTree> accessible_; // reads the scene and the popups
};

} // namespace vesklar::platform
