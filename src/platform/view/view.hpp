// Declarative views: immutable values, proposal-based layout, drawing with QPainter.
//
// Usage
//   #include "platform/view/view.hpp"   // View, stacks, modifiers, Text, images, renderImage
//   using namespace vesklar::platform;
//
//   View card = VStack(HAlign::leading, 12, {
//       Text("Hi").font(Font::rounded(20, Weight::bold)).foreground(ink),
//       HStack(VAlign::center, 8, {SymbolImage("xmark").font(Font::system(12, Weight::bold)),
//                                  Spacer(), Text("right")}),
//   })
//   .padding(20)
//   .frame(FlexFrame{.maxWidth = infinity, .alignment = Alignment::leading()})
//   .background(RoundedRectangle(22).fill(withOpacity(Qt::white, 0.78)))
//   .overlay(RoundedRectangle(22).stroke(sand))
//   .shadow(withOpacity(ink, 0.05), 16, 0, 6);
//
//   QImage img = renderImage(card, {540, 960}, 2);        // ARGB32 premultiplied, 1080 x 1920
//   auto where = tagRects(card.tag("card"), {540, 960});  // rects of .tag()ged views, points
//
// Layout is the proposal-based kind: a parent proposes a size (each axis a number or
// unspecified), the child answers with its size, the parent places it. Stacks offer space to
// their least flexible children first, spacers take what is left, layoutPriority groups go
// first. Shapes, colours and spacers take what they are offered; text and images have an
// ideal size. Offsets and scales move the drawing only, never the layout. `View()` is empty:
// stacks skip it (no space, no spacing), so optional members can simply be left empty.
// Modifier order matters as in any such layout system: `.padding(8).background(x)` puts the
// background under the padding, `.background(x).padding(8)` does not.
//
// More (each header says how): containers.hpp (LazyVGrid, ScrollView, GeometryReader, Canvas,
// CustomLayout for flow layouts), state.hpp (StateView local state, ObjectView owned objects,
// onAppear, TimelineView clock, Transition fades), controls.hpp (Toggle, RadioGroupPicker,
// MenuPicker, MenuButton, DisclosureGroup, ProgressBar, ProgressSpinner; .sheet,
// .confirmationDialog, .onKeyDown), view_host.hpp (ViewHost, the widget that shows a root view and
// takes input). Shadows and blurs follow the platform's radius: a Gaussian whose deviation is the
// radius.
#pragma once

#include "platform/system/fonts.hpp"
#include "platform/view/geometry.hpp"
#include "platform/view/node.hpp"
#include "platform/view/paint.hpp"

#include <QKeyEvent>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace vesklar::platform {

class View;
using Views = std::vector<View>;
struct ConfirmationDialog;
class Shape;

// Limits for the flexible frame; leave unset what should follow the child.
struct FlexFrame {
    std::optional<qreal> minWidth;
    std::optional<qreal> idealWidth;
    std::optional<qreal> maxWidth;
    std::optional<qreal> minHeight;
    std::optional<qreal> idealHeight;
    std::optional<qreal> maxHeight;
    Alignment alignment = {};
};

class View {
public:
    View();
    explicit View(detail::NodePtr node) : node_(std::move(node)) {}

    bool isEmpty() const { return node_->isEmpty(); }
    const detail::NodePtr& node() const { return node_; }

    // Layout
    View padding(qreal all) const;
    View padding(Edge edges, qreal length) const;
    View padding(EdgeInsets insets) const;
    // A fixed frame: the given axes are exactly that size, the others follow the child.
    View frame(std::optional<qreal> width, std::optional<qreal> height,
               Alignment alignment = {}) const;
    View frame(const FlexFrame& limits) const;
    // Shortcuts for the common flexible frames.
    View maxWidth(qreal width = infinity, Alignment alignment = {}) const;
    View maxSize(Alignment alignment = {}) const; // as large as offered, both axes
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View layoutPriority(double priority) const;
    View zIndex(double z) const;

    // Layers: laid out in this view's frame (proposed its size), behind or in front of it.
    View background(View layer, Alignment alignment = {}) const;
    View overlay(View layer, Alignment alignment = {}) const;

    // Drawing
    View foreground(Paint paint) const; // colour of texts, symbols and unfilled shapes inside
    View opacity(qreal opacity) const;
    View shadow(QColor color, qreal radius, qreal x = 0, qreal y = 0) const;
    View blur(qreal radius) const;
    View offset(qreal x, qreal y) const;
    View scaleEffect(qreal scale, UnitPoint anchor = UnitPoint::center()) const;
    View scaleEffect(qreal sx, qreal sy, UnitPoint anchor) const;
    View clipShape(const Shape& shape) const;
    View clipped() const; // clipShape(Rectangle())
    // Draws the content through one offscreen layer, cut at the frame, which is cached while
    // the content stays the same: for large static decoration such as blurred backdrops.
    View drawingGroup() const;

    // Identification and input
    View tag(const QString& name) const;
    View help(const QString& tooltip) const;
    View onTapGesture(std::function<void()> action) const;
    View disabled(bool disabled = true) const;

    // What a screen reader gets beyond the texts and controls it finds by itself: a name read
    // in place of the content (an icon, an image, a chart's bar), nothing (decoration), the
    // content's texts read as one element, the heading trait; an element read out when it
    // appears and whenever `key` (empty: its text) changes; and a view read in place of this
    // one, made only when a screen reader asks (the end state of an animation).
    View accessibilityLabel(const QString& label) const;
    View accessibilityHidden(bool hidden = true) const;
    View accessibilityCombined() const;
    View accessibilityHeading() const;
    View accessibilityAnnounced(const QString& key = {}) const;
    View accessibilityReadAs(std::function<View()> content) const;

    // Presentation and keys (see controls.hpp): a modal sheet while `presented`, a layer over
    // the whole window, a native confirmation dialog while `presented`, key presses while this
    // view is on screen.
    View sheet(bool presented, std::function<View(std::function<void()> dismiss)> content,
               std::function<void()> onDismiss) const;
    View cover(std::function<View()> content) const;
    View confirmationDialog(bool presented, const ConfirmationDialog& dialog) const;
    View onKeyDown(std::function<bool(const QKeyEvent&)> handler) const;
    // Runs `action` when this view comes on screen, once per stay (see state.hpp).
    View onAppear(std::function<void()> action) const;

private:
    detail::NodePtr node_;
};

// Containers. Spacing unset means the default: 8 between views, 0 next to a spacer.
View VStack(HAlign alignment, std::optional<qreal> spacing, Views children);
View VStack(HAlign alignment, Views children);
View VStack(Views children);
View HStack(VAlign alignment, std::optional<qreal> spacing, Views children);
View HStack(VAlign alignment, Views children);
View HStack(Views children);
View ZStack(Alignment alignment, Views children);
View ZStack(Views children);
// Members spliced into the stack that holds the group.
View Group(Views children);

// Flexible space along the enclosing stack's axis (both axes outside stacks).
View Spacer(std::optional<qreal> minLength = std::nullopt);
// A one-point separator line across the enclosing stack.
View Divider();
// A plain colour filling what it is offered.
View Color(Paint paint);

// A plain button: the label is the whole button; the action runs once per click.
View Button(std::function<void()> action, View label);

} // namespace vesklar::platform

#include "platform/view/containers.hpp"
#include "platform/view/controls.hpp"
#include "platform/view/image.hpp"
#include "platform/view/render.hpp"
#include "platform/view/shape.hpp"
#include "platform/view/state.hpp"
#include "platform/view/text.hpp"
