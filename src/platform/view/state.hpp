// View-local state, the frame clock and opacity transitions.
//
//   StateView<bool>("permission.showWhy", false, [](bool open, auto setOpen) {
//       return DisclosureGroup(Text("Why?"), open, setOpen, Text("Because."));
//   });
//   TimelineView(paused, [](double now) { return Text(QString::number(now)); });
//   Transition("story", state.showStory, [&] { return StoryPlayer(...); }, 0.25);
//
// Builders run during layout, once per pass, so they see the state of the host they are shown
// in; off screen (renderImage) state starts at its initial value and the clock stands at 0.
#pragma once

#include "platform/view/host_context.hpp"
#include "platform/view/view.hpp"

namespace vesklar::platform {

namespace detail {

// A node whose child is built when laid out.
class BuilderNode : public Node {
public:
    explicit BuilderNode(std::function<View(HostContext&)> make) : make(std::move(make)) {}
    const Node& child(Layouter& l) const;
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override;
    void placeChildren(Placed& self, Layouter& l) const override;
    void fingerprint(size_t& seed) const override;
    std::function<View(HostContext&)> make;
};

} // namespace detail

// A view built from local state under `key`: created with `initial` the first time the view
// appears, kept while it stays on screen, dropped when it leaves. `set` stores a new value and
// makes the host rebuild; it does nothing once the host is gone.
template <typename T, typename Builder>
View StateView(const QString& key, T initial, Builder builder) {
    return View(std::make_shared<const detail::BuilderNode>(
        [key, initial = std::move(initial),
         builder = std::move(builder)](detail::HostContext& host) -> View {
            std::shared_ptr<T> value = host.store->get<T>(key, initial);
            std::weak_ptr<detail::StateStore> store = host.store;
            std::weak_ptr<T> slot = value;
            std::function<void(T)> set = [store, slot](T v) {
                auto s = store.lock();
                auto p = slot.lock();
                if (!s || !p)
                    return;
                *p = std::move(v);
                if (s->invalidate)
                    s->invalidate();
            };
            return builder(static_cast<const T&>(*value), set);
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
