// Title bar styling: nothing to do outside macOS (see window_chrome_mac.mm).
#include "app/window_chrome.hpp"

#include <QtGlobal>

#if !defined(Q_OS_MACOS)
namespace vesklar {

void hideTitleBar(QWidget&) {}

} // namespace vesklar
#endif
