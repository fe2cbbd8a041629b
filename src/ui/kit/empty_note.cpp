// Empty note: no frame of its own, the section's card provides it.
#include "ui/kit/empty_note.hpp"

#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

View EmptyNote::body() const {
    return Text(text).font(Font::rounded(13)).italic().foreground(Palette::faint);
}

} // namespace vesklar
