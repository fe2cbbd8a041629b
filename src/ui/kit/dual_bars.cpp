// Dual bars: each side is scaled to the largest total, so the top person's two capsules plus
// the gap overflow the area slightly, as intended; nothing shortens them.
//
// Subviews are tagged "dualBars.area.<i>", "dualBars.you.<i>", "dualBars.them.<i>" and
// "dualBars.name.<i>" and "dualBars.value.<i>".
#include "ui/kit/dual_bars.hpp"

#include "platform/view/containers.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/rank_row.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

View DualBars::Legend::body() const {
    return HStack(VAlign::center, 5,
                  {
                      Circle().fill(color).frame(8, 8),
                      Text(text).font(Font::rounded(11, Weight::medium)).foreground(Palette::muted),
                  });
}

View DualBars::body() const {
    // Starting the peak at 1 avoids a division by zero when the list is empty or every total is 0.
    // Each share is then measured against the largest total.
    int64_t peak = 1;
    for (const PersonStat& p : people)
        peak = std::max(peak, p.total);

    Views rows;
    // One row per person, plus one for the legend row that goes first.
    rows.reserve(people.size() + 1);
    rows.push_back(HStack(VAlign::center, 14,
                          {
                              Legend{Palette::youColor, QStringLiteral("you")},
                              Legend{Palette::themColor, QStringLiteral("them")},
                              Spacer(),
                          }));

    for (size_t i = 0; i < people.size(); ++i) {
        const PersonStat& p = people[i];
        // For example, with a peak of 200 and a person who sent 120 and received 80, the shares
        // are 0.6 and 0.4. The two capsules then take 60% and 40% of the area's width, and the
        // 2-point gap makes the row overflow.
        const double sentShare = double(p.sent) / double(peak);
        const double receivedShare = double(p.received) / double(peak);
        // The GeometryReader supplies the width of the area the row offers. The closure copies the
        // index and both shares, so it does not depend on the loop's variables when layout runs
        // it.
        View split =
            GeometryReader([i, sentShare, receivedShare](QSizeF area) {
                // Each capsule is at least 2 points wide, so a zero count still shows a sliver.
                // The Spacer leaves the rest of the width blank.
                return HStack(
                    VAlign::center, 2,
                    {
                        Capsule()
                            .fill(Palette::youColor)
                            .frame(std::max<qreal>(area.width() * sentShare, 2), std::nullopt)
                            .tag(QStringLiteral("dualBars.you.%1").arg(i)),
                        Capsule()
                            .fill(Palette::themColor)
                            .frame(std::max<qreal>(area.width() * receivedShare, 2), std::nullopt)
                            .tag(QStringLiteral("dualBars.them.%1").arg(i)),
                        Spacer(),
                    });
            })
                .frame(std::nullopt, 14)
                .help(QStringLiteral("you ") + countText(p.sent) + QStringLiteral(", them ") +
                      countText(p.received))
                .tag(QStringLiteral("dualBars.area.%1").arg(i))
                .accessibilityLabel(QStringLiteral("you ") + countText(p.sent) +
                                    QStringLiteral(", them ") + countText(p.received));

        // accessibilityCombined reads the rank, name, split and total as one element. The split's
        // own label supplies the you/them counts.
        rows.push_back(rankRow(i, styledName(names, p.name), std::move(split), countText(p.total),
                               QStringLiteral("dualBars.name.%1").arg(i),
                               QStringLiteral("dualBars.value.%1").arg(i))
                           .accessibilityCombined());
    }
    // The legend comes first, then the people in the order given, all leading-aligned and 8 points
    // apart.
    return VStack(HAlign::leading, 8, std::move(rows));
}

} // namespace vesklar
