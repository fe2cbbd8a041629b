// A titled report section: icon badge, title and caption, an optional share button, and the
// body on a card.
#pragma once

#include "platform/view/view.hpp"
#include "share/share_card.hpp"

#include <QColor>
#include <QString>
#include <optional>

namespace vesklar {

class AppState;

struct Section {
    QString title;
    QString icon;
    QColor tint;
    std::optional<QString> caption;
    std::optional<ShareCard> share;
    platform::View content;
    // Opens the share sheet for `share`; without a state the button does nothing.
    AppState* state = nullptr;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
