// What the program asks of the desktop: open an address or a folder, show a file, start itself
// anew, quit.
// An interface, so that callers can be tested without a desktop.
#pragma once

#include <QString>
#include <QUrl>

namespace vesklar::platform {

class Workspace {
public:
    virtual ~Workspace() = default;

    // Opens the address with its usual handler; false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the file selected in the file manager (elsewhere: opens its folder).
    virtual bool revealFile(const QString& path) = 0;
    // Opens the folder in the file manager, making it (and the folders above it) first when
    // it is missing; false when it cannot be made or opened.
    virtual bool openFolder(const QString& path);
    // Starts a new process of this program's executable with the same arguments.
    virtual bool startNewInstance() = 0;
    // Ends the application's event loop (exit code 0).
    virtual void quit() = 0;

    // The desktop itself.
    static Workspace& system();
};

} // namespace vesklar::platform
