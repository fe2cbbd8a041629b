// The system clipboard.
#pragma once

#include <QImage>

namespace vesklar::platform {

// Puts the image on the clipboard; false without a GUI application or for a null image.
bool copyImageToPasteboard(const QImage& image);

} // namespace vesklar::platform
