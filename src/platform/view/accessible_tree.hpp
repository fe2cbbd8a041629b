// What a screen reader gets of a host's scene: the elements of its front layer (texts,
// controls with their roles and states, scroll views, the sheet as a dialog), built from the
// placed tree only while assistive technology asks, and the Qt interfaces that show them.
#pragma once

#include "platform/view/native_popups.hpp"
#include "platform/view/scene.hpp"

#include <QAccessible>
#include <QPointer>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vesklar::platform::detail {

struct ScrollState;

struct AccessibleElement {
    QString key; // stays the same across rebuilds while the element keeps its place
    QAccessible::Role role = QAccessible::NoRole;
    QString name, value, description;
    QAccessible::State state;
    QRectF rect;     // host widget coordinates, when built
    int scroll = -1; // the innermost scroll view it moves with
    std::function<void()> action;
    std::shared_ptr<const MenuItems> menu;
    std::optional<double> progress; // 0 to 1
    bool live = false;              // read out when it appears or `liveKey` changes
    QString liveKey;
    int parent = -1;
    std::vector<int> children;
};

// A scroll view the elements move with: their rectangles follow its offset without a rebuild.
struct AccessibleScroll {
    std::shared_ptr<const void> keep; // the state, kept alive with the elements
    const ScrollState* state = nullptr;
    Axis axis = Axis::vertical;
    qreal builtOffset = 0;
    QRectF viewport; // host coordinates, when built
    int parent = -1;
};

struct AccessibleElements {
    std::vector<AccessibleElement> elements; // [0] stands for the host
    std::vector<AccessibleScroll> scrolls;
    size_t layer = 0; // the scene layer they show
};

// The elements of `scene`'s front layer; rectangles in the coordinates the scene was laid out in.
AccessibleElements accessibleElements(const Scene& scene);

class AccessibleTree {
public:
    AccessibleTree(QWidget& host, const Scene& scene, NativePopups& popups);
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree&) = delete;
    AccessibleTree& operator=(const AccessibleTree&) = delete;

    // The scene was rebuilt (`full`) or an animation frame changed part of it at `now`
    // seconds. With no assistive technology active it only marks the elements stale; else it
    // brings them up to date and tells what changed: a sheet that opens takes the focus, a
    // live element is read out.
    void sceneChanged(bool full, double now);

    // For the interfaces; each brings the elements up to date first.
    const AccessibleElement* element(const QString& key);
    QAccessibleInterface* interfaceAt(int index);
    QAccessibleInterface* hostInterface() const;
    QRect screenRect(const AccessibleElement& e) const;
    bool isOffscreen(const AccessibleElement& e) const;
    void press(const AccessibleElement& e);
    QWidget& host() const { return host_; }
    int indexOf(const QString& key);

    // Tests: events go to `listener` instead of Qt, and the tree counts as asked for.
    void setListener(std::function<void(QAccessibleEvent&)> listener) {
        listener_ = std::move(listener);
    }

private:
    void update();
    void purge();
    void notify();
    bool active() const;
    void send(QAccessibleEvent& event) const;
    QRectF currentRect(const AccessibleElement& e) const;
    QPointF scrollShift(int scroll) const;

    QWidget& host_;
    const Scene& scene_;
    NativePopups& popups_;
    AccessibleElements built_;
    std::unordered_map<QString, int> byKey_;
    std::unordered_map<QString, QAccessible::Id> ids_;
    std::map<QString, QString> announced_; // live element key -> what was read out
    QString front_;
    size_t layer_ = 0;
    bool stale_ = true;
    double lastSync_ = -1;
    std::function<void(QAccessibleEvent&)> listener_;
    std::vector<QAccessible::Id> doomed_; // interfaces of elements that are gone
};

// Makes Qt ask the view layer for hosts' interfaces (once per process).
void installAccessibleFactory();

} // namespace vesklar::platform::detail
