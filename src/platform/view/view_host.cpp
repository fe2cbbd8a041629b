// ViewHost: rebuilding the scene and handing it to its parts.
#include "platform/view/view_host.hpp"

#include "platform/view/accessible_tree.hpp"
#include "platform/view/content_minimum.hpp"
#include "platform/view/scroll_node.hpp"
#include "platform/view/view_place.hpp"

#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace vesklar::platform {

ViewHost::ViewHost(std::function<View()> root, QWidget* parent, Scheduler& scheduler)
    : QWidget(parent), root_(std::move(root)), clock_(scheduler, [this] { frame(); }),
      popups_(*this), input_(*this, scene_, host_, popups_, [this](const QRectF& viewport) {
          painter_.invalidate();
          update(viewport.toAlignedRect());
      }) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPointer<ViewHost> self(this);
    host_.store->invalidate = [self] {
        if (self)
            self->setNeedsRebuild();
    };
    accessible_ = std::make_unique<detail::AccessibleTree>(*this, scene_, popups_);
    detail::installAccessibleFactory();
    setNeedsRebuild();
}

ViewHost::~ViewHost() {
    // Before the widget goes: Qt may still ask its interface while it does.
    accessible_.reset();
    host_.store->invalidate = nullptr;
}

void ViewHost::setNeedsRebuild() {
    needsRebuild_ = true;
    clock_.requestSoon();
}

void ViewHost::frame() {
    if (!needsRebuild_ && !scene_.empty()) {
        host_.now = clock_.now();
        if (const std::optional<QRegion> region = updater_.advance(scene_, host_, rect())) {
            ++partialFrames_;
            clock_.frameDrawn();
            accessible_->sceneChanged(false, host_.now);
            animating_ = host_.wantsFrames();
            if (!region->isEmpty())
                update(*region);
            if (animating_)
                clock_.requestAt(*host_.nextFrame);
            return;
        }
    }
    rebuild();
}

void ViewHost::rebuildNow() {
    clock_.cancel();
    rebuild();
}

void ViewHost::rebuild(bool repaint) {
    resizedUnbuilt_ = false;
    needsRebuild_ = false;
    clock_.frameDrawn();
    ++rebuilds_;
    host_.beginPass();
    host_.now = clock_.now();
    const QSizeF size = this->size().isEmpty() ? QSizeF(1, 1) : QSizeF(this->size());
    View root;
    {
        // A new count of names for each pass, so that each view keeps its place.
        detail::BuildScope scope{QString()};
        root = root_ ? root_() : View();
    }
    detail::Scene next = detail::buildScene(root, size, host_);
    // The old scene is dropped only now: actions copied from it may still be running.
    scene_ = std::move(next);
    accessible_->sceneChanged(true, host_.now);
    painter_.invalidate();
    host_.store->sweep();
    animating_ = host_.wantsFrames();
    updater_.reset(scene_);
    input_.syncKeyFilter();
    input_.syncFocus();
    popups_.syncDialog(host_.dialogs);
    updateMinimum();
    if (repaint)
        update();
    if (animating_)
        clock_.requestAt(*host_.nextFrame);
}

void ViewHost::setMinimumFromContent(std::optional<QSize> floor) {
    minimumFloor_ = floor;
    if (!floor) {
        contentMinimum_ = QSize();
        if (isWindow())
            setMinimumSize(0, 0);
        updateGeometry();
        return;
    }
    updateMinimum();
}

QSize ViewHost::minimumSizeHint() const {
    return minimumFloor_ ? contentMinimum_ : QWidget::minimumSizeHint();
}

QSize ViewHost::roomOnScreen() const {
    const QWidget* w = window();
    const QScreen* screen = w->screen();
    if (screen == nullptr || !w->isVisible())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Less what the window manager's frame and the window's own chrome (a menu bar) take.
    return screen->availableGeometry().size() - (w->frameGeometry().size() - size());
}

void ViewHost::updateMinimum() {
    if (!minimumFloor_)
        return;
    const QSize content = detail::contentMinimumSize(scene_, host_, *minimumFloor_);
    // Never more than the window can be on its screen, the floor included: there the content
    // scrolls.
    const QSize wanted = minimumFloor_->expandedTo(content).boundedTo(roomOnScreen());
    if (wanted == contentMinimum_)
        return;
    contentMinimum_ = wanted;
    if (!isWindow()) {
        updateGeometry(); // the window's layout takes it up, and grows the window to it
        return;
    }
    // Not from within a rebuild: growing the widget resizes it, which rebuilds.
    QPointer<ViewHost> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, wanted] {
            if (self && self->minimumFloor_)
                self->setMinimumSize(wanted);
        },
        Qt::QueuedConnection);
}

bool ViewHost::sheetPresented() const {
    for (size_t i = 1; i < scene_.layers.size(); ++i)
        if (!scene_.layers[i].cover)
            return true;
    return false;
}

void ViewHost::paintEvent(QPaintEvent* event) {
    // The first frame shows the state as it is by then: the rebuild a resize or a change
    // asked for before the window appeared is done now, once, for this very paint.
    if (!painted_ && resizedUnbuilt_) {
        clock_.cancel();
        rebuild(false);
    }
    painted_ = true;
    QPainter p(this);
    lastPainted_ = event->rect();
    lastPaintedRegion_ = event->region();
    // While only upper layers animate (a story over the report), what lies beneath them is
    // drawn once and kept.
    const detail::FramePainter::Target target{size(), devicePixelRatioF(), palette().window(),
                                              animating_ ? updater_.lowestAnimatedLayer() : 0,
                                              input_.focusRing()};
    painter_.paint(p, scene_, event->region(), event->rect(), target);
}

void ViewHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until the first paint nothing shows the old size, and the showing may change the state
    // again (a window starts it as it appears): one rebuild, at the first paint, serves both.
    if (!painted_) {
        resizedUnbuilt_ = true;
        setNeedsRebuild();
        return;
    }
    rebuildNow();
}

void ViewHost::mousePressEvent(QMouseEvent* event) {
    if (!input_.mousePress(*event))
        QWidget::mousePressEvent(event);
}

void ViewHost::mouseReleaseEvent(QMouseEvent* event) {
    if (!input_.mouseRelease(*event))
        QWidget::mouseReleaseEvent(event);
}

void ViewHost::wheelEvent(QWheelEvent* event) {
    if (!input_.wheel(*event))
        QWidget::wheelEvent(event);
}

void ViewHost::keyPressEvent(QKeyEvent* event) {
    if (!input_.keyPress(*event))
        QWidget::keyPressEvent(event);
}

bool ViewHost::focusNextPrevChild(bool next) {
    return input_.moveFocus(next);
}

bool ViewHost::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && input_.tooltip(*static_cast<QHelpEvent*>(event)))
        return true;
    return QWidget::event(event);
}

bool ViewHost::hasScrollView() const {
    return !scene_.empty() && detail::firstScrollView(scene_.layers.front().tree);
}

bool ViewHost::scrollFirstScrollView(qreal offset) {
    if (scene_.empty())
        return false;
    const std::optional<detail::PlacedScroll> s =
        detail::firstScrollView(scene_.layers.front().tree);
    if (!s || !s->state)
        return false;
    s->state->scrollTo(offset);
    painter_.invalidate();
    update();
    return true;
}

std::map<QString, QRectF> ViewHost::tagRects() const {
    return platform::tagRects(scene_);
}

} // namespace vesklar::platform
