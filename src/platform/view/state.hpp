// View-local state, objects a view owns, the frame clock and opacity transitions.
//
//   StateView<bool>("showWhy", false, [](bool open, auto setOpen) {
//       return DisclosureGroup(Text("Why?"), open, setOpen, Text("Because."));
//   });
//   ObjectView<Model>("sheet", [](Owned<Model> self) { return std::make_unique<Model>(); },
//                     [](Model& model, const Owned<Model>& self) { ... self.changed(); ... });
//   content.onAppear([] { startPolling(); });
//   TimelineView(paused, [](double now) { return Text(QString::number(now)); });
//   Transition("story", state.showStory, [&] { return StoryPlayer(...); }, 0.25);
//
// Builders run during layout, once per pass, so they see the state of the host they are shown
// in; off screen (renderImage) state starts at its initial value and the clock stands at 0.
// A key names state within the place its view is made in (view_place.hpp): two instances of a
// view, or two views that pick the same key in different places, never share it.
#pragma once

#include "platform/view/host_context.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_place.hpp"

#include <memory>

namespace vesklar::platform {

namespace detail {

// A node whose child is built when laid out, within its own place.
class BuilderNode : public Node {
public:
    BuilderNode(QString place, std::function<View(HostContext&)> make)
        : place(std::move(place)), make(std::move(make)) {}
    const Node& child(Layouter& l) const;
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override;
    void placeChildren(Placed& self, Layouter& l) const override;
    void fingerprint(size_t& seed) const override;
    QString place;
    std::function<View(HostContext&)> make;
};

// Asks the host of `store` to rebuild; nothing once it is gone.
inline void invalidate(const std::weak_ptr<StateStore>& store) {
    if (auto s = store.lock(); s && s->invalidate)
        s->invalidate();
}

} // namespace detail

// A view built from local state under `key`: created with `initial` the first time the view
// appears, kept while it stays on screen, dropped when it leaves. `set` stores a new value and
// makes the host rebuild; it does nothing once the host is gone.
template <typename T, typename Builder>
View StateView(const QString& key, T initial, Builder builder) {
    QString place = detail::placeFor(key);
    return View(std::make_shared<const detail::BuilderNode>(
        place,
        [place, initial = std::move(initial),
         builder = std::move(builder)](detail::HostContext& host) -> View {
            std::shared_ptr<T> value = host.store->get<T>(place, initial);
            std::weak_ptr<detail::StateStore> store = host.store;
            std::weak_ptr<T> slot = value;
            std::function<void(T)> set = [store, slot](T v) {
                if (store.expired())
                    return;
                if (auto p = slot.lock()) {
                    *p = std::move(v);
                    detail::invalidate(store);
                }
            };
            return builder(static_cast<const T&>(*value), set);
        }));
}

// A handle to an object that its view owns: made when the view appears, dropped when it leaves.
// Actions and callbacks hold the handle, never the object, so one that runs after the view
// left finds nothing.
template <typename T> class Owned {
public:
    T* get() const {
        auto held = slot_.lock();
        return held ? held->get() : nullptr;
    }
    // The object changed in a way its view shows: the host rebuilds.
    void changed() const { detail::invalidate(store_); }
    // `fn(object, args...)` as a callable that does nothing once the object is gone.
    template <typename F> auto with(F fn) const {
        return [self = *this, fn = std::move(fn)](auto&&... args) {
            if (T* object = self.get())
                fn(*object, std::forward<decltype(args)>(args)...);
        };
    }

private:
    template <typename U, typename M, typename B> friend View ObjectView(const QString&, M, B);
    std::weak_ptr<std::shared_ptr<T>> slot_;
    std::weak_ptr<detail::StateStore> store_;
};

// A view built around an object it owns under `key`: `make(handle)` makes it (a pointer to T)
// the first time the view appears; `builder(object, handle)` builds the view on every pass.
template <typename T, typename Make, typename Builder>
View ObjectView(const QString& key, Make make, Builder builder) {
    QString place = detail::placeFor(key);
    return View(std::make_shared<const detail::BuilderNode>(
        place,
        [place, make = std::move(make),
         builder = std::move(builder)](detail::HostContext& host) -> View {
            std::shared_ptr<std::shared_ptr<T>> slot =
                host.store->get<std::shared_ptr<T>>(place, nullptr);
            Owned<T> handle;
            handle.slot_ = slot;
            handle.store_ = host.store;
            if (!*slot)
                *slot = std::shared_ptr<T>(make(handle));
            return builder(**slot, handle);
        }));
}

// Rebuilt on every frame of the host's clock while not paused; `now` is the clock in seconds.
// With an `interval`, only when the clock crosses a multiple of it: for pictures that change a
// few times a second, drawn no more often than they change.
View TimelineView(bool paused, std::function<View(double now)> content, double interval = 0);

// How a transition treats the space of what it shows.
enum class TransitionLayout {
    fixed,   // the content takes its whole space at once; only its opacity changes
    animated // its space along the enclosing stack's axis grows and shrinks with the fade,
             // so that its neighbours move there smoothly
};

// Shows `content` while `visible`, fading in and out with an ease-in-out over `duration`
// seconds when `visible` changes. While fading out it shows the last content it was given.
View Transition(const QString& key, bool visible, std::function<View()> content,
                double duration = 0.25, TransitionLayout layout = TransitionLayout::fixed);

// The ease-in-out timing curve (cubic Bézier 0.42, 0, 0.58, 1) at progress p in [0, 1].
double easeInOut(double p);

} // namespace vesklar::platform
