// Bar chart columns: a spacer pushes each bar down onto its label row.
//
// Subviews are tagged "barChart.bar.<i>" and "barChart.label.<i>".
#include "ui/kit/bar_chart.hpp"

#include "ui/kit/count_text.hpp"
#include "ui/kit/palette.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

View BarChart::body() const {
    int64_t peak = 1;
    for (int64_t v : values)
        peak = std::max(peak, v);
    // A summary read back from a damaged cache may carry more values than labels, or a cadence
    // below 1: such columns get a blank label and every column is labelled.
    const int64_t every = std::max<int64_t>(labelEvery, 1);

    Views columns;
    columns.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t value = values[i];
        const bool hasLabel = i < labels.size();
        const QString label = hasLabel ? labels[i] : QString();
        const bool emphasised = !highlight || *highlight == static_cast<int64_t>(i);
        const qreal top = emphasised ? 1.0 : 0.62;
        const qreal bottom = emphasised ? 0.8 : 0.5;
        const qreal barHeight = std::max<qreal>(height * double(value) / double(peak), 3);
        const QString tip =
            hasLabel ? label + QStringLiteral(": ") + countText(value) : countText(value);
        const bool labelled = static_cast<int64_t>(i) % every == 0 && !label.isEmpty();

        columns.push_back(VStack(HAlign::center, 5,
                                 {
                                     Spacer(0),
                                     RoundedRectangle(4)
                                         .fill(LinearGradient::of(
                                             {withOpacity(color, top), withOpacity(color, bottom)},
                                             UnitPoint::top(), UnitPoint::bottom()))
                                         .frame(std::nullopt, barHeight)
                                         .help(tip)
                                         .tag(QStringLiteral("barChart.bar.%1").arg(i)),
                                     Text(labelled ? label : QStringLiteral(" "))
                                         .font(Font::rounded(9, Weight::medium))
                                         .foreground(Palette::faint)
                                         .lineLimit(1)
                                         .minimumScaleFactor(0.7)
                                         .tag(QStringLiteral("barChart.label.%1").arg(i)),
                                 })
                              .maxWidth());
    }
    return HStack(VAlign::bottom, 4, std::move(columns)).frame(std::nullopt, height + 18);
}

} // namespace vesklar
