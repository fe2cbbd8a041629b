// Stat tile layout; it fills the width its grid cell gives it. The value is tagged
// "statTile.value".
#include "ui/kit/stat_tile.hpp"

#include "ui/kit/icon_badge.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/surfaces.hpp"

namespace vesklar {

using namespace platform;

View StatTile::body() const {
    const View badge = iconBadge(icon, tint, 14, 36, 0.13);
    // The value keeps to one line and may shrink to 0.6 of its 22 points, about 13 points, before
    // it is cut; the label has no line limit, so it may wrap.
    View texts =
        VStack(HAlign::leading, 2,
               {
                   Text(value)
                       .font(Font::rounded(22, Weight::heavy))
                       .foreground(Palette::ink)
                       .lineLimit(1)
                       .minimumScaleFactor(0.6)
                       .tag("statTile.value"),
                   Text(label).font(Font::rounded(11, Weight::semibold)).foreground(Palette::muted),
               });
    // The trailing Spacer pushes badge and texts to the leading edge so the tile spans its cell,
    // and the 14-point padding sits inside the card surface; VoiceOver reads the label then the
    // value, as one string joined by a space.
    return onCardSurface(
               HStack(VAlign::center, 12, {badge, texts, Spacer()}).padding(14),
               CardSurface{
                   .cornerRadius = 18, .shadowOpacity = 0.04, .shadowRadius = 12, .shadowY = 5})
        .accessibilityLabel(label + QLatin1Char(' ') + value);
}

} // namespace vesklar
