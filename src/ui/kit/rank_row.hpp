// Inside the kit: the numbered line that DualBars and RankedBars share (rank, label, bar area,
// value text).
#pragma once

#include "platform/view/view.hpp"

#include <QString>
#include <cstddef>

namespace vesklar {

// The line at position `index` (shown as index + 1). A non-empty `labelTag` tags the label
// text, before its frame.
platform::View rankRow(std::size_t index, const QString& label, platform::View bar,
                       const QString& value, const QString& labelTag = {});

} // namespace vesklar
