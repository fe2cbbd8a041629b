// Word cloud: chips in a flow layout, the first word's count as the reference.
//
// Chips are tagged "wordCloud.chip.<i>".
#include "ui/kit/word_cloud.hpp"

#include "ui/kit/count_text.hpp"
#include "ui/kit/flow_layout.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_text.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar {

using namespace platform;

View wordChip(const CountItem& item, double top) {
    // A first count of 0 or below (never produced by the statistics) would make the ratio
    // meaningless; such lists draw every chip at the smallest size and opacity.
    const double c = double(item.count);
    double t = top > 0 ? c / top : 0;
    double opacity = top > 0 ? 0.55 + c * 0.45 / top : 0.55;
    if (!std::isfinite(t))
        t = 0;
    if (!std::isfinite(opacity))
        opacity = 0.55;
    // An unsorted list can give t above 1: larger chips and full opacity, no clamp on size.
    // A very large t is bounded so the text stays drawable.
    const qreal size = std::min(12 + 14 * t, 400.0);
    return Text(uiText(item.label))
        .font(Font::rounded(std::max<qreal>(size, 1), Weight::bold))
        .foreground(withOpacity(Palette::ink, std::clamp(opacity, 0.0, 1.0)))
        .lineLimit(1)
        .padding(EdgeInsets::symmetric(10, 5))
        .background(Capsule().fill(withOpacity(Palette::peach, 0.7)))
        .help(countText(item.count) + QStringLiteral(" times"))
        .accessibilityLabel(uiText(item.label) + QStringLiteral(": ") + countText(item.count));
}

View WordCloud::body() const {
    const double top = items.empty() ? 1.0 : double(items.front().count);
    Views chips;
    chips.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        chips.push_back(wordChip(items[i], top).tag(QStringLiteral("wordCloud.chip.%1").arg(i)));
    return Flow(8, std::move(chips));
}

} // namespace vesklar
