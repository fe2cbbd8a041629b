// The user's most used emoji as a grid of tiles with their counts.
#pragma once

#include "model/report_records.hpp"
#include "platform/view/view.hpp"

#include <vector>

namespace vesklar {

struct EmojiGrid {
    std::vector<CountItem> items;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

// The tile of one emoji: the emoji large, its count small below.
platform::View emojiCell(const CountItem& item);

} // namespace vesklar
