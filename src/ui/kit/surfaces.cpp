// The card surface.
#include "ui/kit/surfaces.hpp"

#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

View onCardSurface(View content, const CardSurface& s) {
    return content.background(RoundedRectangle(s.cornerRadius).fill(withOpacity(Qt::white, 0.78)))
        .overlay(RoundedRectangle(s.cornerRadius).stroke(withOpacity(Palette::sand, 0.9)))
        .shadow(withOpacity(Palette::ink, s.shadowOpacity), s.shadowRadius, 0, s.shadowY);
}

} // namespace vesklar
