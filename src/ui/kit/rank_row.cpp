// The rank row: an 18-point rank, a 150-point label cut with an ellipsis, the bar taking the
// rest and an 84-point value.
#include "ui/kit/rank_row.hpp"

#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

View rankRow(std::size_t index, const QString& label, View bar, const QString& value,
             const QString& labelTag, const QString& valueTag) {
    View labelText =
        Text(label).font(Font::rounded(13, Weight::semibold)).foreground(Palette::ink).lineLimit(1);
    if (!labelTag.isEmpty())
        labelText = labelText.tag(labelTag);
    // A count too long for its column shrinks on its line rather than wrap.
    View valueText = Text(value)
                         .font(Font::rounded(12, Weight::bold))
                         .foreground(Palette::muted)
                         .lineLimit(1)
                         .minimumScaleFactor(0.5);
    if (!valueTag.isEmpty())
        valueText = valueText.tag(valueTag);
    return HStack(VAlign::center, 12,
                  {
                      Text(QString::number(index + 1))
                          .font(Font::rounded(11, Weight::bold))
                          .foreground(Palette::faint)
                          .frame(18, std::nullopt, Alignment::trailing()),
                      labelText.frame(150, std::nullopt, Alignment::leading()),
                      std::move(bar),
                      valueText.frame(84, std::nullopt, Alignment::trailing()),
                  });
}

} // namespace vesklar
