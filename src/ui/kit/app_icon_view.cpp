// Draws the embedded icon stretched into a size-by-size frame.
#include "ui/kit/app_icon_view.hpp"

#include "ui/kit/app_icon.hpp"
#include "ui/kit/palette.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar {

using namespace platform;

View AppIconView::body() const {
    // Rasterised at three pixels a point so it stays sharp on any display and in the video;
    // the layer scales it down smoothly. Bounded so a huge size cannot ask for a huge bitmap.
    const qreal edge = std::isfinite(size) ? std::max<qreal>(size, 0) : 0;
    const int pixels = static_cast<int>(std::clamp<qreal>(std::ceil(edge * 3), 1, 2048));
    return ImageView(appIconImage(pixels))
        .resizable()
        .frame(edge, edge)
        .shadow(withOpacity(Palette::accent, 0.22), edge * 0.1, 0, edge * 0.05);
}

} // namespace vesklar
