// Builder nodes: local state, the frame clock and opacity transitions.
#include "platform/view/state.hpp"

#include <cmath>

namespace vesklar::platform {
namespace detail {

const Node& BuilderNode::child(Layouter& l) const {
    // Built at most once per layout, keyed on this node. Requests for frames are counted before
    // and after make, so a builder that asked for a frame while building is marked animating.
    return l.built(this, 0, 0, [&] {
        HostContext& host = l.host();
        const int asked = host.frameRequests;
        BuildScope scope(place);
        View v = make(host);
        if (host.frameRequests != asked)
            l.markAnimating(this);
        return v;
    });
}

QSizeF BuilderNode::sizeThatFits(const ProposedSize& p, Layouter& l) const {
    return l.size(child(l), p);
}

void BuilderNode::placeChildren(Placed& self, Layouter& l) const {
    const Node& c = child(l);
    // An animating node records the stack axis it was placed under, along with the mark.
    if (l.isAnimating(this)) {
        self.animating = true;
        self.axis = l.axis;
    }
    l.place(c, self.frame.topLeft(), self.proposal, self);
}

void BuilderNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed); // what it draws is fingerprinted through its child
}

namespace {
// changedAt starts far in the past, so a transition already in its first state counts as long
// finished. last keeps the content to fade it out after visible turns false.
struct TransitionState {
    bool visible = false;
    double changedAt = -1e300;
    View last;
};

// Takes a share of its content's length along the enclosing stack's axis (vertical outside
// stacks); the content is laid out whole from the top leading corner and drawn uncut.
class RevealNode : public ModifierNode {
public:
    RevealNode(NodePtr c, qreal share) : ModifierNode(std::move(c)), share(share) {}
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        const QSizeF c = l.size(*child, p);
        // With share 0.5, content 200 points tall takes 100 in a vertical stack; only the reserved
        // length shrinks.
        if (l.axis == Axis::horizontal)
            return {c.width() * share, c.height()};
        return {c.width(), c.height() * share};
    }
    void placeChildren(Placed& self, Layouter& l) const override {
        // The content gets the whole proposal and is placed from the top leading corner, so it
        // keeps its full layout.
        l.place(*child, self.frame.topLeft(), self.proposal, self);
    }
    bool isSpacer() const override { return false; }
    qreal share;
};
} // namespace

} // namespace detail

double easeInOut(double p) {
    // A NaN input fails p > 0 and gives 0.
    if (!(p > 0))
        return 0;
    if (p >= 1)
        return 1;
    // x(t) = 3(1-t)^2 t x1 + 3(1-t) t^2 x2 + t^3 with x1 = 0.42, x2 = 0.58; solve for t.
    auto bez = [](double t, double a, double b) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double lo = 0, hi = 1, t = p;
    // Bisects for the t whose x is p; 40 halvings narrow it to 2^-40. Example: p = 0.5 gives t =
    // 0.5, and the y curve with controls 0 and 1 gives 0.5.
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        (bez(t, 0.42, 0.58) < p ? lo : hi) = t;
    }
    return bez(t, 0, 1);
}

View TimelineView(bool paused, std::function<View(double)> content, double interval) {
    return View(std::make_shared<const detail::BuilderNode>(
        detail::placeFor(QStringLiteral("timeline")),
        [paused, content = std::move(content), interval](detail::HostContext& host) {
            if (!paused) {
                // Asks for the next multiple of interval after now: with interval 1, both 3.2 and
                // 3.99999999999 ask for 4, and 4.0 asks for 5. An interval of 0 or less asks for a
                // frame at now.
                host.requestFrame(interval > 0
                                      ? (std::floor(host.now / interval + 1e-9) + 1) * interval
                                      : host.now);
            }
            return content(host.now);
        }));
}

View View::onAppear(std::function<void()> action) const {
    // The mark lives in local state, which goes when the view leaves the screen.
    struct Seen {
        bool yes = false;
    };
    return ObjectView<Seen>(
        QStringLiteral("appear"), [](const Owned<Seen>&) { return std::make_unique<Seen>(); },
        [content = *this, action = std::move(action)](Seen& seen, const Owned<Seen>&) {
            // Seen lives in local state per place, so the action runs on the first build only,
            // until the view leaves and comes back.
            if (!seen.yes) {
                seen.yes = true;
                if (action)
                    action();
            }
            return content;
        });
}

View Transition(const QString& key, bool visible, std::function<View()> content, double duration,
                TransitionLayout layout) {
    QString place = detail::placeFor(key);
    return View(std::make_shared<const detail::BuilderNode>(
        place,
        [place, visible, content = std::move(content), duration,
         layout](detail::HostContext& host) -> View {
            // When settled, shows the content or nothing at once, without reading or writing the
            // stored state.
            if (host.settled)
                return visible && content ? content() : View();
            auto st = host.store->get<detail::TransitionState>(
                place, detail::TransitionState{visible, -1e300, View()});
            if (st->visible != visible) {
                st->visible = visible;
                st->changedAt = host.now;
            }
            // Content is rebuilt only while visible; when hiding, the last content built is what
            // fades out.
            if (visible && content)
                st->last = content();
            // Example: duration 0.3 and 0.15 since the change gives p = 0.5, eased to 0.5, so
            // opacity is 0.5 and an animated layout reserves half the length. A duration of 0 or
            // less ends the transition at once.
            const double p = duration > 0 ? (host.now - st->changedAt) / duration : 1;
            if (p < 1)
                host.requestFrame(host.now);
            // Once faded out, the stored view is dropped.
            if (!visible && p >= 1) {
                st->last = View();
                return View();
            }
            const double e = easeInOut(std::clamp(p, 0.0, 1.0));
            const double opacity = visible ? e : 1 - e;
            if (opacity >= 1)
                return st->last;
            View shown = st->last.opacity(opacity);
            if (layout == TransitionLayout::animated)
                shown = View(std::make_shared<const detail::RevealNode>(shown.node(), opacity));
            return shown;
        }));
}

} // namespace vesklar::platform
