// Counts as the report shows them, in the text type the views draw.
#pragma once

#include "engine/formatters.hpp"
#include "ui/kit/ui_text.hpp"

#include <QString>
#include <cstdint>

namespace vesklar {

// The count with the locale's grouping (the plain digits when the formatter gives nothing).
inline QString countText(int64_t n) {
    return uiText(decimalFormat(n));
}

} // namespace vesklar
