// Bar chart: a row of bar columns standing on one line above a label row of one height.
// A label stands centred under its bar and may use the width of the blank label slots
// beside it (the bars between two labels) before it shrinks or is cut.
//
// Subviews are tagged "barChart.bar.<i>" and "barChart.label.<i>".
#include "ui/kit/bar_chart.hpp"

#include "platform/view/containers.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/palette.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

namespace {

constexpr qreal columnSpacing = 4;

// One label per column. The row is as high as a full-size label, whatever a shrunk one needs,
// so every bar above it ends on the same line.
class LabelRow final : public Layout {
public:
    explicit LabelRow(int64_t every) : every_(every) {}

    QSizeF sizeThatFits(const ProposedSize& p, const LayoutSubviews& subviews) const override {
        return {p.width.value_or(0), rowHeight(subviews)};
    }

    void placeSubviews(const QRectF& bounds, const ProposedSize&,
                       const LayoutSubviews& subviews) const override {
        const qreal n = qreal(subviews.size());
        if (n == 0)
            return;
        const qreal h = rowHeight(subviews);
        const qreal column = std::max<qreal>((bounds.width() - columnSpacing * (n - 1)) / n, 0);
        for (size_t i = 0; i < subviews.size(); ++i) {
            const bool labelled = int64_t(i) % every_ == 0;
            // A label reaches halfway to the next label on either side.
            const qreal span =
                labelled ? qreal(every_) * column + qreal(every_ - 1) * columnSpacing : column;
            const qreal centre = bounds.left() + qreal(i) * (column + columnSpacing) + column / 2;
            // Kept inside the chart: at either end the label has only the chart's side of its
            // span, and moves in rather than hang out.
            const qreal lo = std::max(bounds.left(), centre - span / 2);
            const qreal hi = std::min(bounds.right(), centre + span / 2);
            const ProposedSize offer(std::max<qreal>(hi - lo, 0), h);
            const QSizeF size = subviews[i].sizeThatFits(offer);
            const qreal x =
                std::clamp(centre - size.width() / 2, lo, std::max(lo, hi - size.width()));
            subviews[i].place(QPointF(x, bounds.top() + (h - size.height()) / 2),
                              UnitPoint::topLeading(), offer);
        }
    }

private:
    static qreal rowHeight(const LayoutSubviews& subviews) {
        qreal h = 0;
        for (const LayoutSubview& s : subviews)
            h = std::max(h, s.sizeThatFits(ProposedSize::unspecified()).height());
        return h;
    }
    int64_t every_;
};

} // namespace

View BarChart::body() const {
    int64_t peak = 1;
    for (int64_t v : values)
        peak = std::max(peak, v);
    // A summary read back from a damaged cache may carry more values than labels, or a cadence
    // below 1: such columns get a blank label and every column is labelled.
    const int64_t every = std::max<int64_t>(labelEvery, 1);

    Views columns;
    Views labelTexts;
    columns.reserve(values.size());
    labelTexts.reserve(values.size());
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

        columns.push_back(VStack(HAlign::center, 0,
                                 {
                                     Spacer(0),
                                     RoundedRectangle(4)
                                         .fill(LinearGradient::of(
                                             {withOpacity(color, top), withOpacity(color, bottom)},
                                             UnitPoint::top(), UnitPoint::bottom()))
                                         .frame(std::nullopt, barHeight)
                                         .help(tip)
                                         .tag(QStringLiteral("barChart.bar.%1").arg(i)),
                                 })
                              .maxWidth()
                              .accessibilityLabel(tip));
        labelTexts.push_back(Text(labelled ? label : QStringLiteral(" "))
                                 .font(Font::rounded(9, Weight::medium))
                                 .foreground(Palette::faint)
                                 .lineLimit(1)
                                 .minimumScaleFactor(0.7)
                                 .tag(QStringLiteral("barChart.label.%1").arg(i)));
    }
    return VStack(HAlign::center, 5,
                  {
                      HStack(VAlign::bottom, columnSpacing, std::move(columns)),
                      // Each bar says its label already.
                      CustomLayout(std::make_shared<const LabelRow>(every), std::move(labelTexts))
                          .accessibilityHidden(),
                  })
        .frame(std::nullopt, height + 18);
}

} // namespace vesklar
