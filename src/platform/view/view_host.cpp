// ViewHost: rebuilding, painting, hit testing, menus, dialogs, scrolling, keys.
#include "platform/view/view_host.hpp"

#include "platform/view/controls.hpp"
#include "platform/view/scroll_node.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QWheelEvent>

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
    if (pending_)
        return;
    pending_ = true;
    const qint64 since = clock_.elapsed() - lastRebuildMs_;
    frameTimer_.start(int(std::clamp<qint64>(frameMs - since, 0, frameMs)));
}

void ViewHost::rebuildNow() {
    frameTimer_.stop();
    pending_ = false;
    rebuild();
}

void ViewHost::rebuild(bool repaint) {
    resizedUnbuilt_ = false;
    lastRebuildMs_ = clock_.elapsed();
    ++rebuilds_;
    host_.beginPass();
    host_.now = double(clock_.nsecsElapsed()) / 1e9;
    const QSizeF size = this->size().isEmpty() ? QSizeF(1, 1) : QSizeF(this->size());
    detail::Scene next = detail::buildScene(root_ ? root_() : View(), size, host_);
    // The old scene is dropped only now: actions copied from it may still be running.
    scene_ = std::move(next);
    host_.store->sweep();
    animating_ = host_.wantsFrames;
    syncKeyFilter();
    syncDialog();
    if (repaint)
        update();
    if (animating_)
        setNeedsRebuild();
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
    bool hasCancel = false;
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
        hasCancel = hasCancel || b.role == ButtonRole::cancel;
    }
    if (!hasCancel)
        box->addButton(QMessageBox::Cancel);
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
    // The window's colour only shows where the screen does not paint opaquely.
    if (scene_.empty() ||
        !detail::coversOpaquely(scene_.layers.front().tree, event->rect(), p.deviceTransform()))
        p.fillRect(event->rect(), palette().window());
    if (scene_.empty())
        return;
    detail::paintScene(p, scene_, devicePixelRatioF(), QRectF(event->rect()));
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
    if (st->scrollTo(st->offset - d))
        update(viewport.toAlignedRect()); // the layout is unchanged: repaint the viewport only
    event->accept();
}

void ViewHost::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && sheetPresented()) {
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

bool ViewHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && keyFilter_ && isVisible()) {
        // Handlers may change state; copies keep them alive through the call.
        const auto handlers = host_.keyHandlers;
        for (const auto& h : handlers)
            if (h && h(*static_cast<QKeyEvent*>(event)))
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
    update();
    return true;
}

std::map<QString, QRectF> ViewHost::tagRects() const {
    return platform::tagRects(scene_);
}

} // namespace vesklar::platform
