// The clipboard through QGuiApplication.
#include "platform/system/pasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace vesklar::platform {

bool copyImageToPasteboard(const QImage& image) {
    // The cast refuses a plain QCoreApplication, because QGuiApplication::clipboard needs a GUI
    // application; a null image is refused before the clipboard is touched.
    if (image.isNull() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->setImage(image);
    return true;
}

} // namespace vesklar::platform
