// The window's title bar: hidden on macOS, where the content runs under it; elsewhere the
// window manager keeps its own title bar.
#pragma once

class QWidget;

namespace vesklar {

// Lets the content of `window` run under a transparent, titleless title bar on macOS; does
// nothing on other platforms.
void hideTitleBar(QWidget& window);

} // namespace vesklar
