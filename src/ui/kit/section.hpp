// A titled report section: icon badge, title and caption, an optional share button, and the
// body on a card.
#pragma once

#include "model/share_card.hpp"
#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

namespace vesklar {

struct Section {
    QString title;
    QString icon;
    QColor tint;
    std::optional<QString> caption;
    std::optional<ShareCard> share;
    platform::View content;
    // What the share button does with `share`; without it the button does nothing.
    std::function<void(ShareCard)> onShare;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
