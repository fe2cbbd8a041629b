// The backdrop: cream, a coral circle up to the right and a yellow one up to the left.
#include "ui/report/backdrop.hpp"

#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

View Backdrop::body() const {
    // Only the widths are set: each circle is as large as the smaller side of its frame. Drawn
    // through one cached opaque layer: two blurred circles blended over the whole window on
    // every frame and every scroll step cost more than the rest of a screen.
    return ZStack(Alignment::center(),
                  {
                      Color(Palette::cream),
                      Circle()
                          .fill(withOpacity(Palette::coral, 0.16))
                          .frame(700, std::nullopt)
                          .blur(40)
                          .offset(380, -320),
                      Circle()
                          .fill(withOpacity(Palette::yellow, 0.14))
                          .frame(600, std::nullopt)
                          .blur(40)
                          .offset(-420, -140),
                  })
        .drawingGroup();
}

} // namespace vesklar
