// Shaping a text view for a proposal: wrapping, the line limit with an ellipsis, the minimum
// scale factor (internal). The result is shared through the shape cache and only read after.
#pragma once

#include "platform/view/text.hpp"

#include <QSizeF>
#include <QTextLayout>
#include <cstdint>
#include <memory>

namespace vesklar::platform::detail {

struct ShapedText {
    // Lines positioned for leading alignment; drawing offsets them, it never moves them.
    std::unique_ptr<const QTextLayout> layout;
    QSizeF size;
};

ShapedText shapeText(const TextStyle& style, const ProposedSize& proposal);

// Characters handed to the shaper so far, on every thread: what texts have cost.
uint64_t shapedCharacters();

} // namespace vesklar::platform::detail
