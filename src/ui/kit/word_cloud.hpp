// The most used words as a wrapping run of chips, sized and shaded by their counts.
#pragma once

#include "model/report_records.hpp"
#include "platform/view/view.hpp"

#include <vector>

namespace vesklar {

struct WordCloud {
    std::vector<CountItem> items;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

// The chip of one word, scaled by its count against the reference count `top`.
platform::View wordChip(const CountItem& item, double top);

} // namespace vesklar
