// The host's bridge to native popups: the menu a menu button or menu picker opens, and the
// confirmation dialog a view asks for while it is on screen.
#pragma once

#include "platform/view/controls.hpp"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace vesklar::platform::detail {

// Where a menu opens, in global coordinates: below the control from its leading edge, the
// window's frame around it.
struct MenuAnchor {
    QRect control;
    QRect window;
};

class NativePopups {
public:
    // Menus and dialogs belong to `owner`'s window.
    explicit NativePopups(QWidget& owner) : owner_(owner) {}
    ~NativePopups();
    NativePopups(const NativePopups&) = delete;
    NativePopups& operator=(const NativePopups&) = delete;

    // Opens a menu of `entries` below `at.control` (closing one still open), wholly on the
    // screen under it. Opened from the keyboard, its checked or first item is highlighted, so
    // that the arrow keys move from there.
    void openMenu(const MenuItems& entries, const MenuAnchor& at, bool fromKeyboard = false);
    // Shows the first of the dialogs asked for in the last pass, or closes the one shown when
    // none is asked for any more; a dialog already shown stays as it is.
    void syncDialog(const std::vector<ConfirmationDialog>& dialogs);

    QMenu* activeMenu() const { return menu_; }
    QMessageBox* activeDialog() const { return dialog_; }

private:
    QWidget& owner_;
    QPointer<QMenu> menu_;
    QPointer<QMessageBox> dialog_;
    QString dialogTitle_;
};

} // namespace vesklar::platform::detail
