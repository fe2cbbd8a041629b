// Filters Qt's messages for the unattended flags.
#include "app/headless_messages.hpp"

#include <QtGlobal>

namespace vesklar {

namespace {
QtMessageHandler previousHandler = nullptr;

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg && isHeadlessNoise(message))
        return;
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}
} // namespace

bool isHeadlessNoise(const QString& message) {
    // "This plugin does not support raise()", "... propagateSizeHints()", and the like.
    if (message.startsWith(QLatin1String("This plugin does not support ")))
        return true;
    return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void quietHeadlessNoise() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(filterMessage);
}

} // namespace vesklar
