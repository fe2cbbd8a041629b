// The hidden title bar on macOS: the content view spans the whole window and the title bar
// draws no title and no background, so only the window buttons float over the top bar.
#include "app/window_chrome.hpp"

#include <QWidget>

#import <AppKit/AppKit.h>

namespace vesklar {

void hideTitleBar(QWidget& window) {
    NSView* view = reinterpret_cast<NSView*>(window.winId());
    NSWindow* nsWindow = view.window;
    if (nsWindow == nil)
        return;
    nsWindow.styleMask |= NSWindowStyleMaskFullSizeContentView;
    nsWindow.titlebarAppearsTransparent = YES;
    nsWindow.titleVisibility = NSWindowTitleHidden;
}

} // namespace vesklar
