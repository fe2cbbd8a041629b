// The application's own icon, from the embedded SVG resource.
#pragma once

#include <QIcon>
#include <QImage>

namespace vesklar {

// The icon drawn at `pixels` by `pixels` (premultiplied ARGB), transparent around its tile;
// a null image when the resource is missing or the size is not positive.
QImage appIconImage(int pixels);

// The window and application icon, sharp at every size the system asks for.
QIcon appIcon();

} // namespace vesklar
