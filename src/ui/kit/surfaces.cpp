// The card surface.
#include "ui/kit/surfaces.hpp"

#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

View onCardSurface(View content, const CardSurface& s) {
    // The shadow is cast by the surface alone and kept with it, and the content is kept as an
    // image of its own: a name or a number that changes redraws the content, never the blurred
    // shadow. The content's ink would add less than one level to the shadow, and it sits inside
    // the padding, so the outline beneath it shows the same as one over it.
    const View surface =
        ZStack({RoundedRectangle(s.cornerRadius).fill(withOpacity(Qt::white, 0.78)),
                RoundedRectangle(s.cornerRadius).stroke(withOpacity(Palette::sand, 0.9))})
            .shadow(withOpacity(Palette::ink, s.shadowOpacity), s.shadowRadius, 0, s.shadowY);
    return content.drawingGroup().background(surface);
}

} // namespace vesklar
