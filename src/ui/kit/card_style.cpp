// The card surface.
#include "ui/kit/card_style.hpp"

#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

View cardStyle(View content, qreal padding) {
    return content.padding(padding)
        .frame(FlexFrame{.maxWidth = infinity, .alignment = Alignment::leading()})
        .background(RoundedRectangle(22).fill(withOpacity(Qt::white, 0.78)))
        .overlay(RoundedRectangle(22).stroke(withOpacity(Palette::sand, 0.9)))
        .shadow(withOpacity(Palette::ink, 0.05), 16, 0, 6);
}

} // namespace vesklar
