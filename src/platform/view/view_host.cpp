// ViewHost: rebuilding, painting, hit testing, menus, dialogs, scrolling, keys.
#include "platform/view/view_host.hpp"

#include "platform/view/controls.hpp"
#include "platform/view/scroll_node.hpp"
#include "platform/view/view_place.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

namespace vesklar::platform {

using detail::Placed;

namespace {

constexpr int frameMs = 16;

struct Walk {
    const Placed* placed;
    QTransform toWidget; // maps this node's layout coordinates to the widget
    bool disabled;
};

// Visits front-most first: children in reverse order before their parent. `visit` returns
// true to stop. Points outside clipping nodes do not reach their children.
template <typename F>
bool visitFrontToBack(const Placed& p, const QTransform& toWidget, bool disabled, QPointF pos,
                      F&& visit) {
    if (!p.node->hitTestable())
        return false;
    const bool dis = disabled || p.node->disabledFlag().value_or(false);
    const QRectF here = toWidget.mapRect(p.frame);
    if (!p.node->clipsChildren() || here.contains(pos)) {
        const QTransform inner =
            p.node->hasRenderTransform() ? p.node->renderTransform(p) * toWidget : toWidget;
        for (auto it = p.children.rbegin(); it != p.children.rend(); ++it)
            if (visitFrontToBack(*it, inner, dis, pos, visit))
                return true;
    }
    return visit(Walk{&p, toWidget, dis}, here);
}

} // namespace

struct ViewHost::Target {
    std::function<void()> action;
    const detail::MenuItems* menu = nullptr;
    QRectF rect;
    bool disabled = false;
};

ViewHost::ViewHost(std::function<View()> root, QWidget* parent)
    : QWidget(parent), root_(std::move(root)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    clock_.start();
    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        pending_ = false;
        if (needsRebuild_ || !advanceFrame())
            rebuild();
    });
    QPointer<ViewHost> self(this);
    host_.store->invalidate = [self] {
        if (self)
            self->setNeedsRebuild();
    };
    setNeedsRebuild();
}

ViewHost::~ViewHost() {
    if (keyFilter_)
        qApp->removeEventFilter(this);
    host_.store->invalidate = nullptr;
}

bool ViewHost::watch(QObject* source) {
    if (!source)
        return false;
    return connect(source, SIGNAL(changed()), this, SLOT(setNeedsRebuild()));
}

void ViewHost::setNeedsRebuild() {
    needsRebuild_ = true;
    const qint64 since = clock_.elapsed() - lastRebuildMs_;
    scheduleRebuild(int(std::clamp<qint64>(frameMs - since, 0, frameMs)));
}

void ViewHost::scheduleRebuild(int delayMs) {
    // The earliest of what is asked for wins: a change does not wait for a slow clock.
    if (pending_ && frameTimer_.remainingTime() <= delayMs)
        return;
    pending_ = true;
    frameTimer_.start(delayMs);
}

void ViewHost::scheduleNextFrame() {
    if (!host_.nextFrame)
        return;
    const qint64 nowMs = clock_.elapsed();
    const double dueMs = std::ceil(*host_.nextFrame * 1000.0) - double(nowMs);
    const qint64 pacing = frameMs - (nowMs - lastRebuildMs_);
    scheduleRebuild(int(std::clamp<double>(std::max<double>(dueMs, double(pacing)), 0, 60000)));
}

void ViewHost::rebuildNow() {
    frameTimer_.stop();
    pending_ = false;
    rebuild();
}

void ViewHost::rebuild(bool repaint) {
    resizedUnbuilt_ = false;
    needsRebuild_ = false;
    lastRebuildMs_ = clock_.elapsed();
    ++rebuilds_;
    host_.beginPass();
    host_.now = double(clock_.nsecsElapsed()) / 1e9;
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
    underlayValid_ = false;
    host_.store->sweep();
    animating_ = host_.wantsFrames();
    findSpots();
    syncKeyFilter();
    syncDialog();
    updateMinimum();
    if (repaint)
        update();
    if (animating_)
        scheduleNextFrame();
}

namespace {

// How much a transform scales lengths (layers are drawn axis aligned).
qreal lengthScale(const QTransform& t) {
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

QTransform childTransform(const Placed& p, const QTransform& toWidget) {
    return p.node->hasRenderTransform() ? p.node->renderTransform(p) * toWidget : toWidget;
}

// Where a placed subtree may draw, in widget coordinates.
QRectF visualRect(const Placed& p, const QTransform& toWidget) {
    const QRectF own = toWidget.mapRect(p.frame);
    const QTransform inner = childTransform(p, toWidget);
    QRectF children;
    for (const Placed& c : p.children)
        children |= visualRect(c, inner);
    if (p.node->clipsChildren())
        children &= own;
    QRectF r = own | children;
    if (const qreal o = p.node->paintOverflow(); o > 0) {
        const qreal d = o * lengthScale(toWidget);
        r.adjust(-d, -d, d, d);
    }
    return r;
}

size_t ownFingerprint(const Placed& p) {
    size_t seed = 0;
    p.node->fingerprint(seed);
    return seed;
}

// Whether two placed nodes draw the same thing themselves (their children aside).
bool drawsAlike(const Placed& a, const Placed& b) {
    if (typeid(*a.node) != typeid(*b.node) || a.frame != b.frame || !(a.proposal == b.proposal) ||
        a.children.size() != b.children.size())
        return false;
    if (!a.node->fingerprintStable() || !b.node->fingerprintStable())
        return false;
    if (ownFingerprint(a) != ownFingerprint(b))
        return false;
    return !a.node->hasRenderTransform() ||
           a.node->renderTransform(a) == b.node->renderTransform(b);
}

// Adds to `dirty` where the drawing of `before` and `after` (one view rebuilt) may differ,
// within `clip` (widget coordinates: what clipping ancestors let through).
void differences(const Placed& before, const Placed& after, const QTransform& toWidget,
                 const QRectF& clip, std::vector<QRectF>& dirty) {
    if (!drawsAlike(before, after)) {
        const QRectF r = (visualRect(before, toWidget) | visualRect(after, toWidget)) & clip;
        if (!r.isEmpty())
            dirty.push_back(r);
        return;
    }
    const size_t mark = dirty.size();
    const QTransform inner = childTransform(before, toWidget);
    const QRectF innerClip =
        before.node->clipsChildren() ? clip & toWidget.mapRect(before.frame) : clip;
    for (size_t i = 0; i < before.children.size(); ++i)
        differences(before.children[i], after.children[i], inner, innerClip, dirty);
    // A shadow or blur of a changed content changes as a whole.
    if (dirty.size() > mark && before.node->paintOverflow() > 0) {
        dirty.resize(mark);
        dirty.push_back((visualRect(before, toWidget) | visualRect(after, toWidget)) & clip);
    }
}

// The outermost animating builders below `p`, each with its path from the layer's root.
void collectSpots(Placed& p, std::vector<Placed*>& path, std::vector<std::vector<Placed*>>& out) {
    path.push_back(&p);
    if (p.animating)
        out.push_back(path);
    else
        for (Placed& c : p.children)
            collectSpots(c, path, out);
    path.pop_back();
}

} // namespace

void ViewHost::findSpots() {
    spots_.clear();
    lowestAnimatedLayer_ = 0;
    for (size_t i = 0; i < scene_.layers.size(); ++i) {
        std::vector<Placed*> path;
        std::vector<std::vector<Placed*>> found;
        collectSpots(scene_.layers[i].tree, path, found);
        if (!found.empty() && spots_.empty())
            lowestAnimatedLayer_ = i;
        for (auto& f : found)
            spots_.push_back(Spot{i, std::move(f)});
    }
}

bool ViewHost::advanceFrame() {
    if (spots_.empty() || scene_.empty())
        return false;
    host_.now = double(clock_.nsecsElapsed()) / 1e9;
    host_.nextFrame.reset();
    host_.frameRequests = 0;
    const size_t keys = host_.keyHandlers.size(), sheets = host_.sheets.size(),
                 dialogs = host_.dialogs.size();
    std::vector<QRectF> dirty;
    std::vector<Spot> next;
    for (const Spot& spot : spots_) {
        if (spot.layer >= scene_.layers.size() || spot.path.empty())
            return false;
        Placed& old = *spot.path.back();
        // The views the builder makes now live as long as this placed subtree.
        auto layouter = std::make_shared<detail::Layouter>();
        layouter->setHost(&host_);
        layouter->axis = old.axis;
        host_.layer = spot.layer;
        Placed holder;
        layouter->place(*old.node, old.frame.topLeft(), old.proposal, holder);
        host_.layer = 0;
        if (holder.children.size() != 1)
            return false;
        Placed& fresh = holder.children.front();
        if (fresh.frame != old.frame || host_.keyHandlers.size() != keys ||
            host_.sheets.size() != sheets || host_.dialogs.size() != dialogs)
            return false;
        fresh.data = layouter;
        QTransform toWidget;
        QRectF clip = rect();
        // The outermost shadow or blur around the builder: it changes as a whole with it.
        const Placed* spread = nullptr;
        QTransform spreadToWidget;
        QRectF spreadClip;
        for (size_t i = 0; i + 1 < spot.path.size(); ++i) {
            const Placed& a = *spot.path[i];
            if (!spread && a.node->paintOverflow() > 0) {
                spread = &a;
                spreadToWidget = toWidget;
                spreadClip = clip;
            }
            if (a.node->clipsChildren())
                clip &= toWidget.mapRect(a.frame);
            toWidget = childTransform(a, toWidget);
        }
        const size_t mark = dirty.size();
        differences(old, fresh, toWidget, clip, dirty);
        const bool changed = dirty.size() > mark;
        if (spread && changed) {
            dirty.resize(mark);
            dirty.push_back(visualRect(*spread, spreadToWidget) & spreadClip); // as it was
        }
        old = std::move(fresh);
        if (spread && changed)
            dirty.push_back(visualRect(*spread, spreadToWidget) & spreadClip); // as it is
        // Layers cached by a fingerprint of what they hold must see the new subtree.
        for (Placed* p : spot.path)
            p->fingerprint = {};
        // Nothing else changed: the next frame's animating builders are in this subtree.
        std::vector<Placed*> path(spot.path.begin(), spot.path.end() - 1);
        std::vector<std::vector<Placed*>> found;
        collectSpots(old, path, found);
        for (auto& f : found)
            next.push_back(Spot{spot.layer, std::move(f)});
    }
    // A cover that has faded out is dropped by a whole rebuild.
    for (const detail::SceneLayer& layer : scene_.layers)
        if (layer.cover && detail::drawsNothing(layer.tree))
            return false;
    ++partialFrames_;
    lastRebuildMs_ = clock_.elapsed();
    animating_ = host_.wantsFrames();
    spots_ = std::move(next);
    lowestAnimatedLayer_ = spots_.empty() ? 0 : spots_.front().layer;
    QRegion region;
    for (const QRectF& r : dirty)
        region += r.toAlignedRect().adjusted(-2, -2, 2, 2);
    // Pieces that mostly overlap, or many scattered ones, cost more to paint one by one (each
    // walks the screen and makes its layers again) than once as a whole.
    qint64 pieces = 0;
    for (const QRect& r : region)
        pieces += qint64(r.width()) * r.height();
    const QRect bound = region.boundingRect();
    if (region.rectCount() > 8 || qint64(bound.width()) * bound.height() <= pieces * 3 / 2)
        region = bound;
    if (!region.isEmpty())
        update(region & rect());
    if (animating_)
        scheduleNextFrame();
    return true;
}

void ViewHost::setMinimumFromContent(std::optional<QSize> floor) {
    minimumFloor_ = floor;
    if (floor && scene_.empty())
        setMinimumSize(*floor); // until the content is laid out
    updateMinimum();
}

QSize ViewHost::contentMinimumSize(QSize floor) const {
    if (scene_.empty())
        return floor;
    // Measured in a pass of its own, with the animations at their end, which leaves local
    // state and the requests of the shown screen as they are.
    detail::HostContext probe;
    probe.store = host_.store;
    probe.now = host_.now;
    probe.settled = true;
    detail::Layouter layouter;
    layouter.setHost(&probe);
    const detail::Node& root = *scene_.layers.front().view.node();
    QSizeF s = layouter.size(root, ProposedSize(qreal(floor.width()), 0.0));
    const qreal width = std::max<qreal>(floor.width(), s.width());
    if (width > floor.width())
        s = layouter.size(root, ProposedSize(width, 0.0));
    QSizeF needed(width, std::max<qreal>(floor.height(), s.height()));
    for (const detail::SceneLayer& layer : scene_.layers)
        if (!layer.cover)
            needed = needed.expandedTo(layer.panelSize);
    return QSize(int(std::ceil(needed.width() - 1e-6)), int(std::ceil(needed.height() - 1e-6)));
}

void ViewHost::updateMinimum() {
    if (!minimumFloor_)
        return;
    const QSize wanted = contentMinimumSize(*minimumFloor_);
    if (wanted == minimumSize())
        return;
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

void ViewHost::syncKeyFilter() {
    const bool want = !host_.keyHandlers.empty();
    if (want && !keyFilter_)
        qApp->installEventFilter(this);
    else if (!want && keyFilter_)
        qApp->removeEventFilter(this);
    keyFilter_ = want;
}

void ViewHost::syncDialog() {
    if (host_.dialogs.empty()) {
        if (dialog_) {
            dialog_->disconnect(this);
            dialog_->close();
            dialog_->deleteLater();
        }
        dialog_ = nullptr;
        return;
    }
    const ConfirmationDialog d = host_.dialogs.front();
    if (dialog_ && dialogTitle_ == d.title)
        return;
    if (dialog_)
        dialog_->deleteLater();
    auto* box = new QMessageBox(this);
    box->setWindowModality(Qt::WindowModal);
    box->setText(d.title);
    box->setInformativeText(d.message);
    QPushButton* cancel = nullptr;
    for (const DialogButton& b : d.buttons) {
        QMessageBox::ButtonRole role = b.role == ButtonRole::destructive
                                           ? QMessageBox::DestructiveRole
                                       : b.role == ButtonRole::cancel ? QMessageBox::RejectRole
                                                                      : QMessageBox::AcceptRole;
        QPushButton* button = box->addButton(b.title, role);
        std::function<void()> action = b.action;
        connect(button, &QPushButton::clicked, this, [action] {
            if (action)
                action();
        });
        if (b.role == ButtonRole::cancel && !cancel)
            cancel = button;
    }
    if (!cancel)
        cancel = box->addButton(QMessageBox::Cancel);
    // Return and Escape both take the harmless answer: a destructive one is only ever clicked.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    std::function<void()> onDismiss = d.onDismiss;
    connect(box, &QMessageBox::finished, this, [this, box, onDismiss] {
        if (dialog_ == box)
            dialog_ = nullptr;
        box->deleteLater();
        if (onDismiss)
            onDismiss();
    });
    dialog_ = box;
    dialogTitle_ = d.title;
    box->open();
}

void ViewHost::paintEvent(QPaintEvent* event) {
    // The first frame shows the state as it is by then: the rebuild a resize or a change
    // asked for before the window appeared is done now, once, for this very paint.
    if (!painted_ && resizedUnbuilt_) {
        frameTimer_.stop();
        pending_ = false;
        rebuild(false);
    }
    painted_ = true;
    QPainter p(this);
    lastPainted_ = event->rect();
    lastPaintedRegion_ = event->region();
    const QRegion& region = event->region();
    if (region.rectCount() <= 1 || region.rectCount() > 16) {
        paintArea(p, event->rect());
        return;
    }
    // Each piece on its own, clipped to it: what a piece's neighbour draws in passing must not
    // be drawn twice where it is translucent.
    for (const QRect& r : region) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        paintArea(p, r);
        p.restore();
    }
}

void ViewHost::paintArea(QPainter& p, const QRect& area) {
    const qreal dpr = devicePixelRatioF();
    // While only upper layers animate (a story over the report), what lies beneath them is
    // drawn once into a picture of its own and copied from there on every frame.
    const size_t still = animating_ ? lowestAnimatedLayer_ : 0;
    if (still > 0 && !scene_.empty()) {
        const QSize pixels = (QSizeF(size()) * dpr).toSize();
        if (!underlayValid_ || underlay_.size() != pixels) {
            underlay_ = QImage(pixels, QImage::Format_RGB32);
            underlay_.setDevicePixelRatio(dpr);
            QPainter up(&underlay_);
            up.fillRect(rect(), palette().window());
            detail::paintScene(up, scene_, dpr, std::nullopt, 0, still);
            underlayValid_ = true;
        }
        // In bands: one large copy would wake Qt's painting thread pool on every frame.
        const int rows = std::max(1, int(60000 / std::max<qreal>(1, area.width() * dpr * dpr)));
        for (int y = area.top(); y <= area.bottom(); y += rows) {
            const QRect band(area.left(), y, area.width(), std::min(rows, area.bottom() + 1 - y));
            p.drawImage(QRectF(band), underlay_,
                        QRectF(QPointF(band.topLeft()) * dpr, QSizeF(band.size()) * dpr));
        }
        detail::paintScene(p, scene_, dpr, QRectF(area), still);
        return;
    }
    // The window's colour only shows where the screen does not paint opaquely.
    if (scene_.empty() ||
        !detail::coversOpaquely(scene_.layers.front().tree, area, p.deviceTransform()))
        p.fillRect(area, palette().window());
    if (scene_.empty())
        return;
    detail::paintScene(p, scene_, dpr, QRectF(area));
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

bool ViewHost::findTarget(QPointF pos, Target& out) const {
    if (scene_.empty())
        return false;
    // Only the top layer takes input: a sheet blocks what lies beneath it.
    const Placed& top = scene_.top().tree;
    return visitFrontToBack(top, QTransform(), false, pos, [&](const Walk& w, const QRectF& r) {
        if (!r.contains(pos))
            return false;
        const detail::Node* n = w.placed->node;
        const detail::MenuItems* menu = n->menuItems();
        const std::function<void()>* action = n->tapAction();
        if (!menu && !action)
            return false;
        out.menu = menu;
        out.action = action ? *action : std::function<void()>();
        out.rect = r;
        out.disabled = w.disabled;
        return true;
    });
}

void ViewHost::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    Target t;
    pressed_ = findTarget(event->position(), t) && !t.disabled;
    pressRect_ = t.rect;
    event->accept();
}

void ViewHost::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    Target t;
    if (!findTarget(event->position(), t) || t.disabled || t.rect != pressRect_)
        return;
    if (t.menu) {
        openMenu(*t.menu, t.rect);
        return;
    }
    // A copy: the action may change state and the next rebuild replaces the tree.
    std::function<void()> action = t.action;
    if (action)
        action();
}

void ViewHost::openMenu(const detail::MenuItems& entries, const QRectF& rect) {
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto addAction = [](QMenu* m, const MenuItem& item) {
        QAction* a = m->addAction(item.title);
        a->setEnabled(item.enabled);
        if (item.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        std::function<void()> action = item.action;
        QObject::connect(a, &QAction::triggered, m, [action] {
            if (action)
                action();
        });
    };
    for (const MenuItem& item : entries.items) {
        switch (item.kind) {
        case MenuItem::Kind::divider:
            menu->addSeparator();
            break;
        case MenuItem::Kind::action:
            addAction(menu, item);
            break;
        case MenuItem::Kind::picker: {
            QMenu* sub = menu->addMenu(item.title);
            auto* group = new QActionGroup(sub);
            group->setExclusive(true);
            for (int i = 0; i < int(item.options.size()); ++i) {
                QAction* a = sub->addAction(item.options[size_t(i)]);
                a->setCheckable(true);
                a->setChecked(i == item.selected);
                group->addAction(a);
                std::function<void(int)> select = item.select;
                QObject::connect(a, &QAction::triggered, sub, [select, i] {
                    if (select)
                        select(i);
                });
            }
            break;
        }
        }
    }
    menu_ = menu;
    menu->popup(mapToGlobal(rect.bottomLeft().toPoint() + QPoint(0, 2)));
}

void ViewHost::wheelEvent(QWheelEvent* event) {
    if (scene_.empty())
        return;
    const QPointF pos = event->position();
    QPoint delta = event->pixelDelta();
    if (delta.isNull())
        delta = event->angleDelta() / 3; // 120 per notch: 40 points
    const Placed* scroller = nullptr;
    QRectF viewport;
    visitFrontToBack(
        scene_.top().tree, QTransform(), false, pos, [&](const Walk& w, const QRectF& r) {
            if (!r.contains(pos) || !dynamic_cast<const detail::ScrollNode*>(w.placed->node))
                return false;
            scroller = w.placed;
            viewport = r;
            return true;
        });
    if (!scroller)
        return QWidget::wheelEvent(event);
    auto* node = static_cast<const detail::ScrollNode*>(scroller->node);
    detail::ScrollState* st = detail::ScrollNode::state(*scroller);
    if (!st)
        return;
    const int d = node->axis == Axis::vertical ? delta.y() : (delta.x() ? delta.x() : delta.y());
    if (st->scrollTo(st->offset - d)) {
        underlayValid_ = false;
        update(viewport.toAlignedRect()); // the layout is unchanged: repaint the viewport only
    }
    event->accept();
}

void ViewHost::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !scene_.empty() && scene_.layers.size() > 1 &&
        !scene_.top().cover) {
        std::function<void()> dismiss = scene_.top().onDismiss;
        if (dismiss)
            dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ViewHost::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && !scene_.empty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF pos = help->pos();
        QString text;
        QRectF rect;
        visitFrontToBack(scene_.top().tree, QTransform(), false, pos,
                         [&](const Walk& w, const QRectF& r) {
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
            QToolTip::showText(help->globalPos(), text, this, rect.toAlignedRect());
        return true;
    }
    return QWidget::event(event);
}

bool ViewHost::keysAreForHandlers(QObject* watched) const {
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

bool ViewHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && keyFilter_ && isVisible() && !scene_.empty() &&
        keysAreForHandlers(watched)) {
        // Only the top layer's: a sheet over a view takes the keys from it.
        const size_t top = scene_.layers.size() - 1;
        // Handlers may change state; copies keep them alive through the call.
        const auto handlers = host_.keyHandlers;
        for (const auto& h : handlers)
            if (h.layer == top && h.handle && h.handle(*static_cast<QKeyEvent*>(event)))
                return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// The first scroll view of a tree, depth first.
const Placed* findScrollNode(const Placed& p) {
    if (dynamic_cast<const detail::ScrollNode*>(p.node))
        return &p;
    for (const Placed& c : p.children)
        if (const Placed* f = findScrollNode(c))
            return f;
    return nullptr;
}
} // namespace

bool ViewHost::hasScrollView() const {
    return !scene_.empty() && findScrollNode(scene_.layers.front().tree) != nullptr;
}

bool ViewHost::scrollFirstScrollView(qreal offset) {
    if (scene_.empty())
        return false;
    const Placed* s = findScrollNode(scene_.layers.front().tree);
    detail::ScrollState* st = s ? detail::ScrollNode::state(*s) : nullptr;
    if (!st)
        return false;
    st->scrollTo(offset);
    underlayValid_ = false;
    update();
    return true;
}

std::map<QString, QRectF> ViewHost::tagRects() const {
    return platform::tagRects(scene_);
}

} // namespace vesklar::platform
