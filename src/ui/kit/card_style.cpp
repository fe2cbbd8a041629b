// The card surface.
#include "ui/kit/card_style.hpp"

#include "ui/kit/surfaces.hpp"

namespace vesklar {

using namespace platform;

// The padding sits inside the stretching frame, so the card surface covers the padding and fills
// the offered width.
View cardStyle(View content, qreal padding) {
    return onCardSurface(content.padding(padding).frame(
                             FlexFrame{.maxWidth = infinity, .alignment = Alignment::leading()}),
                         CardSurface{});
}

} // namespace vesklar
