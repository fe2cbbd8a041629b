// Drawn controls and the presentation modifiers; the host supplies menus, dialogs and keys.
#include "platform/view/controls.hpp"

#include "platform/view/accessibility_node.hpp"
#include "platform/view/modifier_nodes.hpp"

#include <cmath>

namespace vesklar::platform {
namespace detail {
namespace {

// Shows its label unchanged while offering `entries` as its menu and a menu focus target;
// MenuPicker and MenuButton both build on it.
class MenuNode : public PassThroughNode {
public:
    MenuNode(NodePtr label, MenuItems entries)
        : PassThroughNode(std::move(label)),
          entries(std::move(entries)), focus{FocusTarget::Kind::menu,
                                             placeFor(QStringLiteral("menu"))} {}
    const MenuItems* menuItems() const override { return &entries; }
    const FocusTarget* focusTarget() const override { return &focus; }
    MenuItems entries;
    FocusTarget focus;
};

// A column of radio buttons: one stop for Tab, its selection moved with the arrow keys.
class RadioGroupNode : public PassThroughNode {
public:
    RadioGroupNode(NodePtr column, FocusTarget focus)
        : PassThroughNode(std::move(column)), focus(std::move(focus)) {}
    const FocusTarget* focusTarget() const override { return &focus; }
    FocusTarget focus;
};

// Wraps `v` in a FocusRingNode; Toggle and RadioGroupPicker wrap only the track or the dot this
// way, not the label.
View ringPart(const View& v) {
    return View(std::make_shared<const FocusRingNode>(v.node()));
}

class SheetNode : public PassThroughNode {
public:
    SheetNode(NodePtr base, SheetRequest request)
        : PassThroughNode(std::move(base)), request(std::move(request)) {}
    // The base is placed first; the request is then added to the host's sheets, so a sheet is
    // requested only in passes where this node is placed.
    void placeChildren(Placed& self, Layouter& l) const override {
        ModifierNode::placeChildren(self, l);
        l.host().sheets.push_back(request);
    }
    SheetRequest request;
};

class DialogNode : public PassThroughNode {
public:
    DialogNode(NodePtr base, ConfirmationDialog dialog)
        : PassThroughNode(std::move(base)), dialog(std::move(dialog)) {}
    // The dialog is queued the same way as a sheet, once each time this node is placed.
    void placeChildren(Placed& self, Layouter& l) const override {
        ModifierNode::placeChildren(self, l);
        l.host().dialogs.push_back(dialog);
    }
    ConfirmationDialog dialog;
};

class KeyNode : public PassThroughNode {
public:
    KeyNode(NodePtr base, std::function<bool(const QKeyEvent&)> handler)
        : PassThroughNode(std::move(base)), handler(std::move(handler)) {}
    // The handler is recorded with the host's current layer, so a handler can be matched to the
    // layer it was placed in.
    void placeChildren(Placed& self, Layouter& l) const override {
        ModifierNode::placeChildren(self, l);
        l.host().keyHandlers.push_back({handler, l.host().layer});
    }
    std::function<bool(const QKeyEvent&)> handler;
};

const QColor controlStroke(0, 0, 0, 56);
const QColor trackColor(0, 0, 0, 26);

} // namespace
} // namespace detail

using namespace detail;

// The knob sits at the trailing end and the track takes the tint when on. A press calls `set` with
// the opposite of the `isOn` captured at build time, so the toggle changes only when the caller
// rebuilds with the new value; a null `set` makes presses do nothing.
View Toggle(View label, bool isOn, std::function<void(bool)> set, QColor tint) {
    View knob = Circle().fill(Qt::white).frame(16, 16).shadow(QColor(0, 0, 0, 60), 1, 0, 0.5);
    View track = ZStack(isOn ? Alignment::trailing() : Alignment::leading(),
                        {Capsule().fill(isOn ? tint : trackColor), knob.padding(1)})
                     .frame(32, 18);
    View row = HStack(VAlign::center, 8, {label, Spacer(), ringPart(track)});
    View button(std::make_shared<const ButtonNode>(
        row.node(),
        [set, isOn] {
            if (set)
                set(!isOn);
        },
        FocusTarget{FocusTarget::Kind::toggle, placeFor(QStringLiteral("toggle"))}));
    return accessibleControl(button, AccessibleRole::checkBox, isOn);
}

View RadioGroupPicker(const QString& label, std::vector<QString> options, int selected,
                      std::function<void(int)> select, Font font, QColor tint) {
    Views rows;
    // Each row is a button calling `select(i)` and is marked as a radio button. A `selected`
    // outside the options leaves every dot empty.
    for (int i = 0; i < int(options.size()); ++i) {
        const bool on = i == selected;
        View dot =
            on ? Circle().fill(tint).frame(14, 14).overlay(Circle().fill(Qt::white).frame(6, 6))
               : Circle().fill(Qt::white).frame(14, 14).overlay(Circle().stroke(controlStroke));
        View row = HStack(VAlign::center, 6, {ringPart(dot), Text(options[size_t(i)]).font(font)});
        View button = Button(
            [select, i] {
                if (select)
                    select(i);
            },
            row);
        rows.push_back(accessibleControl(button, AccessibleRole::radioButton, on));
    }
    // The focus target knows the option count, the selection and `select`, so the group can be one
    // stop for Tab and move its selection with the arrow keys.
    FocusTarget focus{FocusTarget::Kind::radioGroup, placeFor(QStringLiteral("radioGroup")),
                      int(options.size()), selected, select};
    View column(std::make_shared<const RadioGroupNode>(
        VStack(HAlign::leading, 6, std::move(rows)).node(), std::move(focus)));
    if (label.isEmpty())
        return column;
    return HStack(VAlign::top, 8, {Text(label).font(font), column});
}

View MenuPicker(std::vector<QString> options, int selected, std::function<void(int)> select,
                Font font) {
    // An out-of-range selection shows an empty label and checks no entry.
    const QString shown =
        selected >= 0 && selected < int(options.size()) ? options[size_t(selected)] : QString();
    View label = HStack(VAlign::center, 4,
                        {Text(shown).font(font).lineLimit(1), Spacer(0),
                         SymbolImage("chevron.up.chevron.down").font(Font::system(font.size - 2))})
                     .padding(EdgeInsets{3, 8, 3, 4})
                     .background(RoundedRectangle(5).fill(Qt::white))
                     .overlay(RoundedRectangle(5).stroke(controlStroke))
                     .shadow(QColor(0, 0, 0, 20), 1, 0, 0.5);
    MenuItems entries;
    for (int i = 0; i < int(options.size()); ++i) {
        MenuItem item = MenuItem::button(options[size_t(i)], [select, i] {
            if (select)
                select(i);
        });
        item.checked = i == selected;
        entries.items.push_back(std::move(item));
    }
    const View menu(std::make_shared<const MenuNode>(label.node(), std::move(entries)));
    return accessibleControl(menu, AccessibleRole::comboBox);
}

View MenuButton(View label, std::vector<MenuItem> items) {
    return View(std::make_shared<const MenuNode>(label.node(), MenuItems{std::move(items)}));
}

View DisclosureGroup(View label, bool expanded, std::function<void(bool)> set, View content,
                     QColor tint) {
    // When collapsed, the content is replaced by an empty View; when expanded, it is indented 18
    // on the leading side under the header.
    View chevron = SymbolImage(expanded ? "chevron.down" : "chevron.right")
                       .font(Font::system(11, Weight::bold))
                       .foreground(tint)
                       .frame(14, 14);
    View header = Button(
        [set, expanded] {
            if (set)
                set(!expanded);
        },
        HStack(VAlign::center, 4, {chevron, label}));
    return VStack(HAlign::leading, 0,
                  {accessibleControl(header, AccessibleRole::disclosure, expanded),
                   expanded ? content.padding(Edge::leading, 18) : View()});
}

View ProgressBar(double value, QColor tint) {
    // NaN counts as 0 and other values are clamped to 0–1. Example: 0.25 in a 200-wide bar fills
    // 50 of its 6-point height track.
    const double f = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    const View bar =
        GeometryReader([f, tint](QSizeF size) {
            return ZStack(Alignment::leading(),
                          {Capsule().fill(trackColor),
                           Capsule().fill(tint).frame(size.width() * f, size.height())});
        }).frame(std::nullopt, 6);
    return accessibleControl(bar, AccessibleRole::progress, false, f);
}

View ProgressSpinner(ControlSize size) {
    // Mini is 10 wide, small 16, anything else 32.
    const qreal side = size == ControlSize::mini ? 10 : size == ControlSize::small ? 16 : 32;
    constexpr int spokes = 12;
    // Drawn anew only when the lead spoke moves: twelve times a second.
    const View spinner =
        TimelineView(
            false,
            [side](double now) {
                return Canvas([side, now](QPainter& p, QSizeF) {
                    // Twelve spokes, the brightest turning once a second.
                    const int lead = int(std::floor(now * spokes)) % spokes;
                    p.translate(side / 2, side / 2);
                    QPen pen(QColor(0, 0, 0), std::max<qreal>(1, side / 12), Qt::SolidLine,
                             Qt::RoundCap);
                    for (int i = 0; i < spokes; ++i) {
                        const int age = (lead - i + spokes) % spokes;
                        QColor c(0, 0, 0, int(200 - age * 13));
                        pen.setColor(c);
                        p.setPen(pen);
                        p.save();
                        p.rotate(i * 360.0 / spokes);
                        // Each spoke runs from 0.25 to 0.45 of the side out from the centre,
                        // rotated 30° from the last, with a pen one twelfth of the side wide but
                        // at least 1.
                        p.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
                        p.restore();
                    }
                });
            },
            1.0 / spokes)
            .frame(side, side);
    return accessibleControl(spinner, AccessibleRole::busy);
}

View Sheet(View base, bool presented, std::function<View(std::function<void()>)> content,
           std::function<void()> onDismiss) {
    // Not presented: the base comes back unchanged and no sheet is requested.
    if (!presented)
        return base;
    return View(std::make_shared<const SheetNode>(
        base.node(), SheetRequest{std::move(content), std::move(onDismiss), false,
                                  placeFor(QStringLiteral("sheet"))}));
}

// A cover is always presented while placed; the dismiss callback handed to its content is ignored,
// and null content gives an empty View. Covers are left out of the panel sizes contentMinimumSize
// adds.
View Cover(View base, std::function<View()> content) {
    SheetRequest request;
    request.content = [content = std::move(content)](std::function<void()>) {
        return content ? content() : View();
    };
    request.cover = true;
    request.place = placeFor(QStringLiteral("cover"));
    return View(std::make_shared<const SheetNode>(base.node(), std::move(request)));
}

View ConfirmationDialogView(View base, bool presented, ConfirmationDialog dialog) {
    if (!presented)
        return base;
    return View(std::make_shared<const DialogNode>(base.node(), std::move(dialog)));
}

View KeyCatcher(View base, std::function<bool(const QKeyEvent&)> handler) {
    return View(std::make_shared<const KeyNode>(base.node(), std::move(handler)));
}

// These four methods forward to the free functions above, with `*this` as the base.
View View::sheet(bool presented, std::function<View(std::function<void()>)> content,
                 std::function<void()> onDismiss) const {
    return Sheet(*this, presented, std::move(content), std::move(onDismiss));
}

View View::cover(std::function<View()> content) const {
    return Cover(*this, std::move(content));
}

View View::confirmationDialog(bool presented, const ConfirmationDialog& dialog) const {
    return ConfirmationDialogView(*this, presented, dialog);
}

View View::onKeyDown(std::function<bool(const QKeyEvent&)> handler) const {
    return KeyCatcher(*this, std::move(handler));
}

} // namespace vesklar::platform
