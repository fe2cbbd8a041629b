// Inside the kit: the numbered line that DualBars and RankedBars share (rank, label, bar area,
// value text).
#pragma once

#include "platform/view/view.hpp"

#include <QString>
#include <cstddef>

namespace vesklar {

// The line at position `index` (shown as index + 1). Non-empty `labelTag` and `valueTag` tag
// the label and value texts, before their frames.
platform::View rankRow(std::size_t index, const QString& label, platform::View bar,
                       const QString& value, const QString& labelTag = {},
                       const QString& valueTag = {});

} // namespace vesklar
