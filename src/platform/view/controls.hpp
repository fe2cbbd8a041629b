// Controls: toggles, pickers, menu buttons, disclosure groups, progress indicators; and the
// modifiers that present sheets, confirmation dialogs and take keys while on screen.
#pragma once

#include "platform/view/host_context.hpp"
#include "platform/view/view.hpp"

namespace vesklar::platform {

// One entry of a menu: an action, a divider, or an inline picker (its options checkable).
struct MenuItem {
    enum class Kind { action, divider, picker };
    Kind kind = Kind::action;
    QString title;
    std::function<void()> action;
    bool enabled = true;
    bool checked = false;
    // Pickers: the options, the selected index, and what choosing one does.
    std::vector<QString> options;
    int selected = -1;
    std::function<void(int)> select;

    static MenuItem button(QString title, std::function<void()> action, bool enabled = true) {
        MenuItem m;
        m.title = std::move(title);
        m.action = std::move(action);
        m.enabled = enabled;
        return m;
    }
    static MenuItem divider() {
        MenuItem m;
        m.kind = Kind::divider;
        return m;
    }
    static MenuItem picker(QString title, std::vector<QString> options, int selected,
                           std::function<void(int)> select) {
        MenuItem m;
        m.kind = Kind::picker;
        m.title = std::move(title);
        m.options = std::move(options);
        m.selected = selected;
        m.select = std::move(select);
        return m;
    }
};

namespace detail {
struct MenuItems {
    std::vector<MenuItem> items;
};
} // namespace detail

enum class ControlSize { mini, small, regular };

// A switch with its label on the leading side; the row takes the offered width.
View Toggle(View label, bool isOn, std::function<void(bool)> set, QColor tint);

// Options as a column of radio buttons; a non-empty label stands before them.
View RadioGroupPicker(const QString& label, std::vector<QString> options, int selected,
                      std::function<void(int)> select, Font font = Font::system(13),
                      QColor tint = QColor(0x0A, 0x84, 0xFF));

// A pop-up button showing the selected option; clicking opens a native menu of the options.
View MenuPicker(std::vector<QString> options, int selected, std::function<void(int)> select,
                Font font = Font::system(13));

// The label is the button (borderless, no indicator); clicking opens a native menu.
View MenuButton(View label, std::vector<MenuItem> items);

// A chevron and the label; clicking toggles `expanded`; the content shows below when open.
View DisclosureGroup(View label, bool expanded, std::function<void(bool)> set, View content,
                     QColor tint = QColor(0x0A, 0x84, 0xFF));

// A linear bar of `value` out of 1 (clamped), taking the offered width.
View ProgressBar(double value, QColor tint);

// The spinning indicator of indeterminate progress; asks the host for frames.
View ProgressSpinner(ControlSize size = ControlSize::regular);

// While `presented`, the host shows `content` as a modal panel over the window that blocks
// input beneath it; `dismiss` (given to the content), Escape or the host close it through
// `onDismiss`, which should clear the flag.
View Sheet(View base, bool presented, std::function<View(std::function<void()> dismiss)> content,
           std::function<void()> onDismiss);

// The host lays `content` over the whole window as a layer of its own, above the layers asked
// for before it (the root and earlier sheets) and below later ones. Unlike a sheet it has no
// panel and no dimming, and it takes the input only while it shows something: it is asked for
// on every pass, so that its content can fade out by itself.
View Cover(View base, std::function<View()> content);

// While `presented`, the host asks with a native dialog; any answer or dismissing calls the
// dialog's onDismiss (after the button's action).
View ConfirmationDialogView(View base, bool presented, ConfirmationDialog dialog);

// While on screen, key presses anywhere in the application go to `handler` first; returning
// true consumes the key. Not while a menu is open or a dialog has the keys, nor while a sheet
// or cover lies over the layer the handler is in: those keys are theirs.
View KeyCatcher(View base, std::function<bool(const QKeyEvent&)> handler);

} // namespace vesklar::platform
