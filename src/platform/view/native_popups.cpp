// Native menus and confirmation dialogs for the host.
#include "platform/view/native_popups.hpp"

#include <QActionGroup>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace vesklar::platform::detail {

namespace {
// The menu's top left: below the control, from its leading edge; ending at the control's
// trailing edge instead where it would run past the window (under Wayland the window's place
// on the screen is not known, so the window is what keeps it on the screen); then moved onto
// the screen's free area, above the control where there is no room below.
QPoint menuPosition(const MenuAnchor& at, QSize menu, const QRect& free) {
    QPoint pos(at.control.left(), at.control.bottom() + 2);
    if (pos.x() + menu.width() > at.window.right() + 1)
        pos.setX(std::max(at.window.left(), at.control.right() + 1 - menu.width()));
    if (free.isEmpty())
        return pos;
    if (pos.y() + menu.height() > free.bottom() + 1 &&
        at.control.top() - menu.height() >= free.top())
        pos.setY(at.control.top() - menu.height());
    pos.setX(
        std::clamp(pos.x(), free.left(), std::max(free.left(), free.right() + 1 - menu.width())));
    pos.setY(
        std::clamp(pos.y(), free.top(), std::max(free.top(), free.bottom() + 1 - menu.height())));
    return pos;
}
} // namespace

NativePopups::~NativePopups() {
    // The dialog goes with its owner; its answer must not reach what is already gone.
    if (dialog_)
        dialog_->disconnect(&owner_);
}

void NativePopups::syncDialog(const std::vector<ConfirmationDialog>& dialogs) {
    if (dialogs.empty()) {
        if (dialog_) {
            dialog_->disconnect(&owner_);
            dialog_->close();
            dialog_->deleteLater();
        }
        dialog_ = nullptr;
        return;
    }
    const ConfirmationDialog& d = dialogs.front();
    if (dialog_ && dialogTitle_ == d.title)
        return;
    if (dialog_)
        dialog_->deleteLater();
    auto* box = new QMessageBox(&owner_);
    // A dialog of the window (transient for it, centred on it), with a title and a close button
    // but nothing to minimise or maximise, under X11 and Wayland alike.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
    box->setWindowModality(Qt::WindowModal);
    box->setText(d.title);
    box->setInformativeText(d.message);
    QPushButton* cancel = nullptr;
    for (const DialogButton& b : d.buttons) {
        QMessageBox::ButtonRole role = b.role == ButtonRole::destructive
                                           ? QMessageBox::DestructiveRole
                                       : b.role == ButtonRole::cancel ? QMessageBox::RejectRole
                                                                      : QMessageBox::AcceptRole;
        QPushButton* button = box->addButton(b.title, role);
        std::function<void()> action = b.action;
        QObject::connect(button, &QPushButton::clicked, &owner_, [action] {
            if (action)
                action();
        });
        if (b.role == ButtonRole::cancel && !cancel)
            cancel = button;
    }
    if (!cancel)
        cancel = box->addButton(QMessageBox::Cancel);
    // Return and Escape both take the harmless answer: a destructive one is only ever clicked.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    std::function<void()> onDismiss = d.onDismiss;
    QObject::connect(box, &QMessageBox::finished, &owner_, [this, box, onDismiss] {
        if (dialog_ == box)
            dialog_ = nullptr;
        box->deleteLater();
        if (onDismiss)
            onDismiss();
    });
    dialog_ = box;
    dialogTitle_ = d.title;
    box->open();
}

void NativePopups::openMenu(const MenuItems& entries, const MenuAnchor& at, bool fromKeyboard) {
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(&owner_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto addAction = [](QMenu* m, const MenuItem& item) {
        QAction* a = m->addAction(item.title);
        a->setEnabled(item.enabled);
        if (item.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        std::function<void()> action = item.action;
        QObject::connect(a, &QAction::triggered, m, [action] {
            if (action)
                action();
        });
    };
    for (const MenuItem& item : entries.items) {
        switch (item.kind) {
        case MenuItem::Kind::divider:
            menu->addSeparator();
            break;
        case MenuItem::Kind::action:
            addAction(menu, item);
            break;
        case MenuItem::Kind::picker: {
            QMenu* sub = menu->addMenu(item.title);
            auto* group = new QActionGroup(sub);
            group->setExclusive(true);
            for (int i = 0; i < int(item.options.size()); ++i) {
                QAction* a = sub->addAction(item.options[size_t(i)]);
                a->setCheckable(true);
                a->setChecked(i == item.selected);
                group->addAction(a);
                std::function<void(int)> select = item.select;
                QObject::connect(a, &QAction::triggered, sub, [select, i] {
                    if (select)
                        select(i);
                });
            }
            break;
        }
        }
    }
    menu_ = menu;
    const QScreen* screen = QGuiApplication::screenAt(at.control.center());
    if (!screen)
        screen = owner_.screen();
    const QPoint pos =
        menuPosition(at, menu->sizeHint(), screen ? screen->availableGeometry() : QRect());
    QAction* highlighted = nullptr;
    if (fromKeyboard) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isEnabled())
                continue;
            if (!highlighted || a->isChecked())
                highlighted = a;
            if (a->isChecked())
                break;
        }
    }
    menu->popup(pos);
    if (highlighted)
        menu->setActiveAction(highlighted);
}

} // namespace vesklar::platform::detail
