// The Qt accessibility interfaces of a host and its elements. Element interfaces are made when
// a screen reader first asks for them, registered with Qt under an id, and deleted once their
// element is gone from the scene.
#include "platform/view/accessible_tree.hpp"
#include "platform/view/scroll_node.hpp"
#include "platform/view/view_host.hpp"

#include <QAccessibleWidget>
#include <QTimer>
#include <QWindow>

namespace vesklar::platform::detail {

namespace {

// An element interface holds only a key into the tree, never an element. Every query looks the
// element up afresh through `tree_.element`, which rebuilds the elements first when they are
// stale. So an interface answers for whatever element now sits at its key path, and it reports
// itself invalid (with empty answers) once that key is gone.
class ElementInterface final : public QAccessibleInterface,
                               public QAccessibleActionInterface,
                               public QAccessibleValueInterface {
public:
    ElementInterface(AccessibleTree& tree, QString key) : tree_(tree), key_(std::move(key)) {}

    bool isValid() const override { return tree_.element(key_) != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return tree_.host().window()->windowHandle(); }

    QAccessibleInterface* parent() const override {
        const AccessibleElement* e = tree_.element(key_);
        // The root element at index 0 is the host itself. An element directly under the root
        // therefore answers with the host widget's interface as its parent.
        if (!e || e->parent <= 0)
            return tree_.hostInterface();
        return tree_.interfaceAt(e->parent);
    }
    int childCount() const override {
        const AccessibleElement* e = tree_.element(key_);
        return e ? int(e->children.size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        const AccessibleElement* e = tree_.element(key_);
        if (!e || index < 0 || size_t(index) >= e->children.size())
            return nullptr;
        return tree_.interfaceAt(e->children[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const AccessibleElement* e = tree_.element(key_);
        if (!e || !child)
            return -1;
        for (size_t i = 0; i < e->children.size(); ++i)
            if (tree_.interfaceAt(e->children[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const AccessibleElement* e = tree_.element(key_);
        if (!e)
            return nullptr;
        // Children are tried from last to first, so where rects overlap, the child added later in
        // the build wins the hit.
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) {
            QAccessibleInterface* c = tree_.interfaceAt(*it);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

    // Only the name, value and description are kept per element. Every other kind of text is
    // empty.
    QString text(QAccessible::Text t) const override {
        const AccessibleElement* e = tree_.element(key_);
        if (!e)
            return {};
        switch (t) {
        case QAccessible::Name:
            return e->name;
        case QAccessible::Value:
            return e->value;
        case QAccessible::Description:
            return e->description;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const AccessibleElement* e = tree_.element(key_);
        return e ? tree_.screenRect(*e) : QRect();
    }
    QAccessible::Role role() const override {
        const AccessibleElement* e = tree_.element(key_);
        return e ? e->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        const AccessibleElement* e = tree_.element(key_);
        QAccessible::State s;
        if (!e) {
            s.invalid = true;
            return s;
        }
        s = e->state;
        // Offscreen is worked out on each call from the scroll offsets as they are now, not as
        // they were at the build. A scrolled list is therefore right between rebuilds.
        if (tree_.isOffscreen(*e))
            s.offscreen = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        const AccessibleElement* e = tree_.element(key_);
        if (!e)
            return nullptr;
        // The action interface is offered only to elements that press or open a menu, and the
        // value interface only to progress bars. Other elements answer nullptr, so Qt asks them
        // for neither.
        if (type == QAccessible::ActionInterface && (e->action || e->menu))
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::ValueInterface && e->progress)
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // Actions: what a click does.
    QStringList actionNames() const override {
        const AccessibleElement* e = tree_.element(key_);
        // A disabled element lists no actions. Because doAction checks against this list, it then
        // does nothing either.
        if (!e || e->state.disabled)
            return {};
        if (e->menu)
            return {showMenuAction(), pressAction()};
        if (e->role == QAccessible::CheckBox)
            return {toggleAction(), pressAction()};
        return {pressAction()};
    }
    void doAction(const QString& name) override {
        const AccessibleElement* e = tree_.element(key_);
        // Every listed name (show menu, toggle, press) leads to the same `tree_.press`. That call
        // opens the menu when there is one and runs the action otherwise.
        if (e && actionNames().contains(name))
            tree_.press(*e);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Progress, in percent.
    QVariant currentValue() const override {
        const AccessibleElement* e = tree_.element(key_);
        // Progress is kept from 0 to 1 and scaled here. For example, 0.42 reads as 42 on the 0 to
        // 100 range below.
        return e && e->progress ? QVariant(*e->progress * 100) : QVariant();
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    AccessibleTree& tree_;
    QString key_;
};

// The root element is found under the empty key, because `AccessibleTree::update` clears the
// root's key after each build. The host's children are the root's children.
class HostInterface final : public QAccessibleWidget {
public:
    explicit HostInterface(ViewHost* host) : QAccessibleWidget(host, QAccessible::Client) {}

    int childCount() const override {
        const AccessibleElement* e = tree() ? tree()->element(QString()) : nullptr;
        return e ? int(e->children.size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        const AccessibleElement* e = tree() ? tree()->element(QString()) : nullptr;
        if (!e || index < 0 || size_t(index) >= e->children.size())
            return nullptr;
        return tree()->interfaceAt(e->children[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // This goes through `child(i)`, which may create and register interfaces for children not
        // asked for before.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // An open sheet holds the focus.
        const AccessibleElement* e = tree() ? tree()->element(QString()) : nullptr;
        // A root with one Dialog child is the panel `accessibleElements` adds for an upper layer
        // that is not a cover.
        if (e && e->children.size() == 1) {
            QAccessibleInterface* c = child(0);
            if (c && c->role() == QAccessible::Dialog)
                return c;
        }
        return QAccessibleWidget::focusChild();
    }

private:
    AccessibleTree* tree() const {
        // `widget()` can be null once the host widget is gone, and the host may have no tree.
        // Either way, the host then reports no children.
        auto* host = static_cast<ViewHost*>(widget());
        return host ? host->accessibleTree() : nullptr;
    }
};

// Only a ViewHost gets this interface. For any other object the factory returns nullptr, so Qt
// goes on to its other factories.
QAccessibleInterface* hostFactory(const QString&, QObject* object) {
    if (auto* host = qobject_cast<ViewHost*>(object))
        return new HostInterface(host);
    return nullptr;
}

} // namespace

void installAccessibleFactory() {
    // The static's initializer runs once per process. Later calls therefore never install the
    // factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(hostFactory);
        return true;
    }();
    (void)installed;
}

AccessibleTree::AccessibleTree(QWidget& host, const Scene& scene, NativePopups& popups)
    : host_(host), scene_(scene), popups_(popups) {}

AccessibleTree::~AccessibleTree() {
    // Interfaces already waiting for deletion go first, then every interface still registered
    // under a live key.
    purge();
    for (const auto& [key, id] : ids_)
        QAccessible::deleteAccessibleInterface(id);
}

void AccessibleTree::purge() {
    for (QAccessible::Id id : doomed_)
        QAccessible::deleteAccessibleInterface(id);
    doomed_.clear();
}

void AccessibleTree::sceneChanged(bool full, double now) {
    // The elements are marked stale even when nothing is sent now. The next query from a screen
    // reader then rebuilds them anyway.
    stale_ = true;
    if (!active())
        return;
    // While something animates, the elements are read afresh a few times a second: enough
    // for a slide that changes, without a walk of the tree on every frame.
    if (!full && lastSync_ >= 0 && now - lastSync_ < 0.25 && now >= lastSync_)
        return;
    lastSync_ = now;
    update();
    notify();
}

bool AccessibleTree::active() const {
    // A listener stands in for Qt's accessibility, and every event goes to it instead of to Qt.
    return listener_ || QAccessible::isActive();
}

void AccessibleTree::send(QAccessibleEvent& event) const {
    if (listener_)
        listener_(event);
    else
        QAccessible::updateAccessibility(&event);
}

void AccessibleTree::update() {
    if (!stale_)
        return;
    stale_ = false;
    built_ = accessibleElements(scene_);
    byKey_.clear();
    byKey_.reserve(built_.elements.size());
    // Built keys begin with the layer, as in "L1/0/2", while the root's own key is emptied so the
    // host interface can find it. Elements of another layer therefore never reuse an interface
    // keyed under this one.
    built_.elements[0].key.clear(); // the host's own key
    for (size_t i = 0; i < built_.elements.size(); ++i)
        byKey_.emplace(built_.elements[i].key, int(i));
    // Interfaces whose element is gone go once the call that may be using them is over.
    const bool scheduled = !doomed_.empty();
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (byKey_.count(it->first) == 0) {
            doomed_.push_back(it->second);
            it = ids_.erase(it);
        } else {
            ++it;
        }
    }
    if (!doomed_.empty() && !scheduled)
        QTimer::singleShot(0, &host_, [this] { purge(); });
}

void AccessibleTree::notify() {
    QAccessibleInterface* hostIface = hostInterface();
    if (!hostIface)
        return;
    // The front layer's elements changed: the sheet or the screen beneath it.
    const QString front = built_.elements[0].children.empty()
                              ? QString()
                              : built_.elements[size_t(built_.elements[0].children.front())].name +
                                    QString::number(built_.elements[0].children.size());
    if (front != front_ || built_.layer != layer_) {
        front_ = front;
        layer_ = built_.layer;
        QAccessibleEvent reorder(hostIface, QAccessible::ObjectReorder);
        send(reorder);
    }
    std::map<QString, QString> live;
    for (size_t i = 0; i < built_.elements.size(); ++i) {
        const AccessibleElement& e = built_.elements[i];
        // A sheet's panel is the Dialog directly under the root. It is entered as "dialog" so that
        // it is focused only in the first notify that sees its key.
        if (e.role == QAccessible::Dialog && e.parent == 0) {
            // A sheet that opens takes the focus.
            live.emplace(e.key, QStringLiteral("dialog"));
            if (announced_.count(e.key) == 0) {
                QAccessibleEvent focus(interfaceAt(int(i)), QAccessible::Focus);
                send(focus);
            }
            continue;
        }
        if (!e.live)
            continue;
        live.emplace(e.key, e.liveKey);
        auto was = announced_.find(e.key);
        // A live element is announced only when its key is new or its live key has changed since
        // the last notify.
        if (was != announced_.end() && was->second == e.liveKey)
            continue;
        QAccessibleInterface* iface = interfaceAt(int(i));
        // Qt's AT-SPI bridge has no announcement: a notice shows and changes its name, which
        // screen readers read out for a live text.
        QAccessibleEvent show(iface, QAccessible::ObjectShow);
        send(show);
        QAccessibleEvent name(iface, QAccessible::NameChanged);
        send(name);
        QAccessibleEvent alert(iface, QAccessible::Alert);
        send(alert);
    }
    // Keys that are no longer present drop out here. A notice that goes and later returns is
    // therefore announced again.
    announced_ = std::move(live);
}

const AccessibleElement* AccessibleTree::element(const QString& key) {
    update();
    auto it = byKey_.find(key);
    // The pointer points into `built_`. It holds only until the next rebuild, which any later call
    // through `update` may start.
    return it == byKey_.end() ? nullptr : &built_.elements[size_t(it->second)];
}

int AccessibleTree::indexOf(const QString& key) {
    update();
    auto it = byKey_.find(key);
    return it == byKey_.end() ? -1 : it->second;
}

QAccessibleInterface* AccessibleTree::hostInterface() const {
    return QAccessible::queryAccessibleInterface(&host_);
}

QAccessibleInterface* AccessibleTree::interfaceAt(int index) {
    update();
    // Index 0 is the host; any other index outside the elements gives nullptr.
    if (index <= 0 || size_t(index) >= built_.elements.size())
        return index == 0 ? hostInterface() : nullptr;
    const QString& key = built_.elements[size_t(index)].key;
    // A registered interface is reused while Qt still knows its id. Otherwise a new one is made
    // and registered, and the id map then owns it through Qt's registry.
    if (auto it = ids_.find(key); it != ids_.end())
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(it->second))
            return iface;
    auto* iface = new ElementInterface(*this, key);
    ids_[key] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

QPointF AccessibleTree::scrollShift(int scroll) const {
    QPointF shift;
    // The loop walks from the element's scroll view out through the enclosing ones; a parent of -1
    // ends it. For each, `d` is how far the content moved since the build. For example, built at
    // offset 100 and now at 160 gives -60, moving the element 60 up.
    for (int s = scroll; s >= 0; s = built_.scrolls[size_t(s)].parent) {
        const AccessibleScroll& sc = built_.scrolls[size_t(s)];
        const qreal d = sc.state ? sc.builtOffset - sc.state->offset : 0;
        shift += sc.axis == Axis::vertical ? QPointF(0, d) : QPointF(d, 0);
    }
    return shift;
}

QRectF AccessibleTree::currentRect(const AccessibleElement& e) const {
    return e.rect.translated(scrollShift(e.scroll));
}

QRect AccessibleTree::screenRect(const AccessibleElement& e) const {
    const QRectF r = currentRect(e);
    // Host-local coordinates are mapped to the screen, as Qt wants rects.
    return QRect(host_.mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
}

bool AccessibleTree::isOffscreen(const AccessibleElement& e) const {
    if (e.scroll < 0)
        return false;
    const AccessibleScroll& sc = built_.scrolls[size_t(e.scroll)];
    // The viewport is shifted only by the scroll views around its own, since it does not move with
    // the content it shows.
    return !currentRect(e).intersects(sc.viewport.translated(scrollShift(sc.parent)));
}

void AccessibleTree::press(const AccessibleElement& e) {
    if (e.state.disabled)
        return;
    if (e.menu) {
        const QRectF r = currentRect(e);
        const QRect control = r.toAlignedRect();
        const QWidget* window = host_.window();
        // Opened as from the keyboard: its first item is highlighted for the arrow keys.
        popups_.openMenu(*e.menu,
                         {QRect(host_.mapToGlobal(control.topLeft()), control.size()),
                          QRect(window->mapToGlobal(QPoint(0, 0)), window->size())},
                         true);
        return;
    }
    // A copy: the action may change state, and the next rebuild replaces the elements.
    std::function<void()> action = e.action;
    if (action)
        action();
}

} // namespace vesklar::platform::detail
