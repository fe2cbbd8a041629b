// Ranked bar lines: rank, label, a bar on its track, value text.
//
// Subviews are tagged "rankedBars.track.<i>", "rankedBars.bar.<i>" and "rankedBars.value.<i>".
#include "ui/kit/ranked_bars.hpp"

#include "platform/view/containers.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/rank_row.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

View RankedBars::body() const {
    // The peak starts at 1, so all-zero rows never divide by zero; bars scale against the largest
    // value, so values 40 and 10 give shares 1.0 and 0.25.
    int64_t peak = 1;
    for (const Row& row : rows)
        peak = std::max(peak, row.value);

    Views lines;
    lines.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const double share = double(row.value) / double(peak);
        View barArea =
            GeometryReader([color = color, i, share](QSizeF area) {
                return ZStack(
                    Alignment::leading(),
                    {
                        Capsule().fill(Palette::peach),
                        Capsule()
                            .fill(LinearGradient::of({color, withOpacity(color, 0.7)},
                                                     UnitPoint::leading(), UnitPoint::trailing()))
                            .frame(std::max<qreal>(area.width() * share, 6), std::nullopt)
                            .tag(QStringLiteral("rankedBars.bar.%1").arg(i)),
                    });
            })
                .frame(std::nullopt, 14)
                .tag(QStringLiteral("rankedBars.track.%1").arg(i));

        // Only the value text is tagged through rankRow, the label is not, and Row.id plays no
        // part; the combined accessibility element reads rank, label, bar and value as one.
        lines.push_back(rankRow(i, row.label, std::move(barArea), row.text, {},
                                QStringLiteral("rankedBars.value.%1").arg(i))
                            .accessibilityCombined());
    }
    return VStack(HAlign::center, 8, std::move(lines));
}

} // namespace vesklar
