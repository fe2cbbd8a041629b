// Section header row and card.
#include "ui/kit/section.hpp"

#include "ui/kit/buttons.hpp"
#include "ui/kit/card_style.hpp"
#include "ui/kit/icon_badge.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/surfaces.hpp"

namespace vesklar {

using namespace platform;

View Section::body() const {
    const View badge = iconBadge(icon, tint, 13, 30, 0.14);

    // Without a caption the second child is an empty View, so the title stands alone; the caption
    // passes through keepUnitsTogether so a number and its unit stay on one line.
    View titles = VStack(HAlign::leading, 1,
                         {
                             Text(title)
                                 .font(typeRamp::title())
                                 .foreground(Palette::ink)
                                 .accessibilityHeading(),
                             caption ? View(Text(keepUnitsTogether(*caption))
                                                .font(typeRamp::caption())
                                                .foreground(Palette::faint))
                                     : View(),
                         });

    // When there is no share card the button stays an empty View and the header ends with the
    // Spacer.
    View shareButton;
    if (share) {
        shareButton =
            View(IconButton{QStringLiteral("square.and.arrow.up"),
                            QStringLiteral("Share this as a card"),
                            [onShare = onShare, card = *share] {
                                // Without an onShare the click does nothing.
                                if (onShare)
                                    onShare(card);
                            }})
                .accessibilityLabel(QStringLiteral("Share %1 as a card").arg(title));
    }

    // The header row sits 12 points above the content on its card.
    return VStack(HAlign::leading, 12,
                  {
                      HStack(VAlign::center, 10, {badge, titles, Spacer(), shareButton}),
                      cardStyle(content, 20),
                  });
}

} // namespace vesklar
