// ViewHost: the one QWidget that shows a root view and routes input to it.
#pragma once

#include "platform/view/scene.hpp"

#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace vesklar::platform {

// Shows the view `root()` returns. It rebuilds (at most once per display frame) when a watched
// object emits changed() or local state changes. While something animates, each frame the
// clock asks for rebuilds only the animating views and repaints only what they changed, at the
// rate they ask for. Clicks go to the front-most button, tap area or menu under the pointer;
// hovering shows tooltips; the wheel scrolls scroll views (repainting only them); the top
// layer (a presented sheet or cover) takes the input; views that ask for keys get them
// application-wide while their layer is on top and no menu or dialog has the keys.
class ViewHost : public QWidget {
    Q_OBJECT
public:
    explicit ViewHost(std::function<View()> root, QWidget* parent = nullptr);
    ~ViewHost() override;

    // Rebuilds whenever `source` emits a changed() signal. False when it has none.
    bool watch(QObject* source);

    // Rebuilds and repaints now (tests, screenshots); normally rebuilds are coalesced.
    void rebuildNow();

    // Keeps the widget's minimum size at the content's: at least `floor`, and as large as the
    // screen needs at the floor's width so that nothing is cut (texts keep all their lines,
    // animations count at their end), and as large as a presented sheet's panel. Updated as
    // the content changes; nothing turns it off again.
    void setMinimumFromContent(std::optional<QSize> floor);
    // Scrolls the first scroll view of the screen (depth first) to `offset` points.
    bool scrollFirstScrollView(qreal offset);
    // Whether the screen (below any sheet) holds a scroll view.
    bool hasScrollView() const;

    // Where each tagged view is, in widget coordinates (points).
    std::map<QString, QRectF> tagRects() const;

public Q_SLOTS:
    void setNeedsRebuild();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ViewHostProbe; // what tests look at (view_host_probe.hpp)
    struct Target;
    // That minimum for the screen as it is now laid out.
    QSize contentMinimumSize(QSize floor) const;
    bool sheetPresented() const;
    // An animating builder placed in a layer: the path from the layer's root down to it.
    struct Spot {
        size_t layer = 0;
        std::vector<detail::Placed*> path;
    };
    void rebuild(bool repaint = true);
    // Rebuilds only the animating views; false when the frame needs a whole rebuild (their
    // sizes changed, or they asked for sheets, dialogs or keys).
    bool advanceFrame();
    void findSpots();
    void scheduleRebuild(int delayMs);
    void scheduleNextFrame();
    void updateMinimum();
    void paintArea(QPainter& p, const QRect& area);
    bool keysAreForHandlers(QObject* watched) const;
    void syncKeyFilter();
    void syncDialog();
    void openMenu(const detail::MenuItems& entries, const QRectF& rect);
    bool findTarget(QPointF pos, Target& out) const;

    std::function<View()> root_;
    detail::HostContext host_;
    detail::Scene scene_;
    QTimer frameTimer_;
    QElapsedTimer clock_;
    qint64 lastRebuildMs_ = -1000;
    bool pending_ = false;
    bool needsRebuild_ = true; // a change waits: the next frame rebuilds everything
    std::vector<Spot> spots_;
    size_t lowestAnimatedLayer_ = 0;
    // The layers beneath the lowest animating one, as drawn (see paintArea).
    QImage underlay_;
    bool underlayValid_ = false;
    std::optional<QSize> minimumFloor_;
    bool painted_ = false;        // a frame has been painted
    bool resizedUnbuilt_ = false; // resized before the first paint, not rebuilt since
    bool animating_ = false;
    bool keyFilter_ = false;
    int rebuilds_ = 0;
    int partialFrames_ = 0;
    QRect lastPainted_;
    QRegion lastPaintedRegion_;
    QPointer<QMenu> menu_;
    QPointer<QMessageBox> dialog_;
    QString dialogTitle_;
    QRectF pressRect_;
    bool pressed_ = false;
};

} // namespace vesklar::platform
