// ViewHost: the one QWidget that shows a root view and routes input to it.
#pragma once

#include "platform/view/scene.hpp"

#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vesklar::platform {

// Shows the view `root()` returns. It rebuilds (at most once per display frame) when a watched
// object emits changed() or local state changes, and on every frame while something animates.
// Clicks go to the front-most button, tap area or menu under the pointer; hovering shows
// tooltips; the wheel scrolls scroll views (repainting only them); presented sheets block
// input to what lies beneath; views that ask for keys get them application-wide.
class ViewHost : public QWidget {
    Q_OBJECT
public:
    explicit ViewHost(std::function<View()> root, QWidget* parent = nullptr);
    ~ViewHost() override;

    // Rebuilds whenever `source` emits a changed() signal. False when it has none.
    bool watch(QObject* source);

    // Rebuilds and repaints now (tests, screenshots); normally rebuilds are coalesced.
    void rebuildNow();

    // Scrolls the first scroll view of the screen (depth first) to `offset` points.
    bool scrollFirstScrollView(qreal offset);
    // Whether the screen (below any sheet) holds a scroll view.
    bool hasScrollView() const;

    // Where each tagged view is, in widget coordinates (points).
    std::map<QString, QRectF> tagRects() const;

    // The open native menu and confirmation dialog, if any.
    QMenu* activeMenu() const { return menu_; }
    QMessageBox* activeDialog() const { return dialog_; }
    bool sheetPresented() const { return scene_.layers.size() > 1; }
    bool clockRunning() const { return animating_; }
    bool keyFilterInstalled() const { return keyFilter_; }
    int rebuildCount() const { return rebuilds_; }
    // Whether a coalesced rebuild is scheduled; none comes without a new change when false.
    bool rebuildPending() const { return pending_; }
    // The area repainted by the last paint event (tests of partial repaints).
    QRect lastPaintedRect() const { return lastPainted_; }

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
    struct Target;
    void rebuild(bool repaint = true);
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
    bool painted_ = false;        // a frame has been painted
    bool resizedUnbuilt_ = false; // resized before the first paint, not rebuilt since
    bool animating_ = false;
    bool keyFilter_ = false;
    int rebuilds_ = 0;
    QRect lastPainted_;
    QPointer<QMenu> menu_;
    QPointer<QMessageBox> dialog_;
    QString dialogTitle_;
    QRectF pressRect_;
    bool pressed_ = false;
};

} // namespace vesklar::platform
