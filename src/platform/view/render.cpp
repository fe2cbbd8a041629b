// Scenes (a root and its sheets), renderImage and the tag-geometry helper.
#include "platform/view/render.hpp"

#include "platform/view/effect_nodes.hpp"
#include "platform/view/scene.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar::platform {
namespace detail {
namespace {

// A sheet's panel: its content's ideal size, but never more than the window.
class SheetPanelNode : public ModifierNode {
public:
    using ModifierNode::ModifierNode;
    // The child's ideal size, cut to the proposal. If nothing was cut, the ideal is the answer.
    // Otherwise the child is asked again at the cut size: an ideal of 400×900 in an 800×600 window
    // asks the child for 400×600.
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        QSizeF ideal = l.size(*child, ProposedSize::unspecified());
        if (p.width)
            ideal.setWidth(std::min(ideal.width(), *p.width));
        if (p.height)
            ideal.setHeight(std::min(ideal.height(), *p.height));
        if (ideal == l.size(*child, ProposedSize::unspecified()))
            return ideal;
        return l.size(*child, ProposedSize(ideal));
    }
    // Asks the same question `sizeThatFits` settled on (unspecified when the frame equals the
    // ideal), so the child's size comes from the memo and matches the panel's frame.
    void placeChildren(Placed& self, Layouter& l) const override {
        const QSizeF ideal = l.size(*child, ProposedSize::unspecified());
        const ProposedSize p = ideal == self.frame.size() ? ProposedSize::unspecified()
                                                          : ProposedSize(self.frame.size());
        l.place(*child, self.frame.topLeft(), p, self);
    }
};

// The dismiss action is wrapped so that a sheet without one can still call it. The dimming colour
// fills the layer and the panel sits at its top.
View sheetLayerView(const SheetRequest& request) {
    std::function<void()> dismiss = request.onDismiss;
    View content = request.content ? request.content([dismiss] {
        if (dismiss)
            dismiss();
    })
                                   : View();
    // Where the window cannot be as tall as the panel (a short screen), its content scrolls.
    content = ScrollView(QStringLiteral("sheet.scroll"), content, Axis::vertical, true,
                         ScrollSizing::content);
    View panel = View(std::make_shared<const SheetPanelNode>(content.node()))
                     .clipShape(RoundedRectangle(10))
                     .shadow(QColor(0, 0, 0, 70), 18, 0, 8);
    return ZStack(Alignment::top(), {Color(QColor(0, 0, 0, 40)), panel});
}

} // namespace

// A leaf counts as drawing unless it is an empty view. A container draws nothing only when every
// descendant draws nothing.
bool drawsNothing(const Placed& placed) {
    if (placed.node->isEmpty())
        return true;
    if (placed.children.empty())
        return false;
    for (const Placed& c : placed.children)
        if (!drawsNothing(c))
            return false;
    return true;
}

// Before each layer is laid out, `host.layer` is set to that layer's index, so anything asked of
// the host during that layout belongs to that layer. It is reset to 0 at the end.
Scene buildScene(const View& root, QSizeF size, HostContext& host) {
    Scene scene;
    scene.size = size;
    const QRectF bounds(QPointF(0, 0), size);
    auto addLayer = [&](View view, std::function<void()> onDismiss) -> SceneLayer& {
        SceneLayer layer;
        layer.view = std::move(view);
        layer.layouter = std::make_unique<Layouter>();
        layer.layouter->setHost(&host);
        host.layer = scene.layers.size();
        layer.tree = layer.layouter->layoutRoot(*layer.view.node(), bounds);
        layer.onDismiss = std::move(onDismiss);
        scene.layers.push_back(std::move(layer));
        return scene.layers.back();
    };
    addLayer(root, {});
    // Sheets can present sheets; each pass may add requests. A few levels are plenty.
    size_t done = 0;
    // Each round lays out the requests added by the round before. At most four rounds run, so
    // sheets requested by a layer in the fourth round get no layer. `done` carries across rounds.
    for (int depth = 0; depth < 4 && done < host.sheets.size(); ++depth) {
        const size_t end = host.sheets.size();
        for (; done < end; ++done) {
            // Laying out a layer can add requests to `host.sheets`, so the request is copied
            // before that happens.
            SheetRequest req = host.sheets[done];
            BuildScope scope(req.place);
            if (req.cover) {
                std::function<void()> dismiss = req.onDismiss;
                SceneLayer& layer = addLayer(req.content ? req.content([dismiss] {
                    if (dismiss)
                        dismiss();
                })
                                                         : View(),
                                             req.onDismiss);
                layer.cover = true;
                // An empty cover (a story faded out) is no layer: it would only take the input.
                if (drawsNothing(layer.tree))
                    scene.layers.pop_back();
                continue;
            }
            // Only sheets, not covers, record the panel's ideal size.
            SceneLayer& layer = addLayer(sheetLayerView(req), req.onDismiss);
            // The panel is the second child of the layer's stack (the dimming comes first).
            if (layer.tree.children.size() == 2)
                layer.panelSize =
                    layer.layouter->size(*layer.tree.children[1].node, ProposedSize::unspecified());
        }
    }
    host.layer = 0;
    return scene;
}

// `beginPaintPass` learns whether this is a full repaint: every layer, with no cull or a cull
// holding the whole scene. Each layer gets a fresh context, so no environment carries over between
// layers.
void paintScene(QPainter& painter, const Scene& scene, qreal deviceScale,
                std::optional<QRectF> cull, size_t from, size_t to) {
    beginPaintPass(from == 0 && to >= scene.layers.size() &&
                   (!cull || cull->contains(QRectF(QPointF(0, 0), scene.size))));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    for (size_t i = from; i < std::min(to, scene.layers.size()); ++i) {
        PaintContext ctx(painter, deviceScale);
        ctx.cull = cull;
        ctx.paint(scene.layers[i].tree);
    }
}

} // namespace detail

detail::Placed layoutTree(const View& view, QSizeF size, detail::Layouter& layouter) {
    return layouter.layoutRoot(*view.node(), QRectF(QPointF(0, 0), size));
}

void renderInto(QPainter& painter, const View& view, QSizeF size, qreal deviceScale) {
    detail::HostContext host;
    host.beginPass();
    detail::Scene scene = detail::buildScene(view, size, host);
    detail::paintScene(painter, scene, deviceScale);
}

// A non-positive or NaN scale or size gives a null image. The 1e-6 keeps rounding error from
// adding a pixel: 100 × 1.5 computed as 150.0000001 stays 150, not 151. Sides over 32768 pixels
// are refused.
QImage renderImage(const View& view, QSizeF size, qreal scale, RenderOptions options) {
    if (!(scale > 0) || !(size.width() > 0) || !(size.height() > 0))
        return {};
    const double pw = std::ceil(size.width() * scale - 1e-6);
    const double ph = std::ceil(size.height() * scale - 1e-6);
    if (pw > 32768 || ph > 32768)
        return {};
    QImage img(QSize(int(pw), int(ph)), options.format);
    if (img.isNull())
        return img;
    img.fill(options.background ? *options.background : QColor(Qt::transparent));
    QPainter p(&img);
    p.scale(scale, scale);
    renderInto(p, view, size, scale);
    p.end();
    return img;
}

namespace {
// Only the first rectangle found for a name, in pre-order and layer by layer, is kept. A node's
// own frame is mapped by its ancestors' transforms alone; its render transform applies to its
// children.
void collectTags(const detail::Placed& placed, const QTransform& t,
                 std::map<QString, QRectF>& out) {
    const QString name = placed.node->tagName();
    if (!name.isEmpty() && !out.count(name))
        out.emplace(name, t.mapRect(placed.frame));
    // With Qt's row-vector order, a child's point goes through this node's transform first and
    // then through the ancestors' `t`.
    const QTransform inner =
        placed.node->hasRenderTransform() ? placed.node->renderTransform(placed) * t : t;
    for (const detail::Placed& c : placed.children)
        collectTags(c, inner, out);
}
} // namespace

std::map<QString, QRectF> tagRects(const detail::Scene& scene) {
    std::map<QString, QRectF> out;
    for (const auto& layer : scene.layers)
        collectTags(layer.tree, QTransform(), out);
    return out;
}

// A fresh host per call, so state views start from their initial values.
std::map<QString, QRectF> tagRects(const View& view, QSizeF size) {
    detail::HostContext host;
    host.beginPass();
    detail::Scene scene = detail::buildScene(view, size, host);
    return tagRects(scene);
}

} // namespace vesklar::platform
