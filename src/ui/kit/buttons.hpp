// The three button looks: the warm primary capsule, the soft outlined capsule, the round icon.
#pragma once

#include "platform/view/view.hpp"

#include <QString>
#include <functional>
#include <optional>

namespace vesklar {

// The main action of a screen or sheet. A stretching button takes the width it is offered,
// its label centred; otherwise it is as wide as its label.
struct PrimaryButton {
    QString title;
    std::optional<QString> icon;
    std::function<void()> action;
    bool stretches = false;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

// A secondary action beside a primary one.
struct SoftButton {
    QString title;
    std::optional<QString> icon;
    std::function<void()> action;
    bool stretches = false;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

// A small round symbol button with a hover tooltip.
struct IconButton {
    QString symbol;
    QString help;
    std::function<void()> action;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
