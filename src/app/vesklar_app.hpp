// The application: the delegate, the one state, and the developer flags read at start-up.
#pragma once

#include "app/main_window.hpp"
#include "app/memory_release.hpp"
#include "app/screenshot_window.hpp"
#include "state/app_delegate.hpp"
#include "state/app_state.hpp"
#include "state/story_export_service.hpp"

#include <QApplication>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesklar {

class VesklarApp {
public:
    using ExportServiceFactory = std::function<std::shared_ptr<StoryExportService>()>;

    // The initializer: makes the delegate and the state, then reads the flags. "-dump" and
    // "-dumpTo" end the process inside, and "-exportStory" without a cache too, before any GUI
    // application object exists; otherwise the widgets application is made (argc and argv must
    // outlive it).
    VesklarApp(int& argc, char** argv, ExportServiceFactory makeExportService = {});
    ~VesklarApp();

    AppState& state() { return *state_; }
    AppDelegate& delegate() { return *delegate_; }

    // Makes the widgets application and the exporter, once.
    void ensureApplication();

    // The scene: the one main window, made and shown once.
    MainWindow& showMainWindow();
    MainWindow* mainWindow() const { return window_.get(); }

    // Runs the event loop (after the delegate's launch callback, which in screenshot mode also
    // starts waiting for the window) and gives its exit code. When the loop ends, exports still
    // running are abandoned (a command-line export then ends the process with 1).
    int exec();

private:
    // Stops every running export and removes what it was writing; its completion runs.
    void abandonExports();
    // Ends the process from inside the running program, abandoning exports first.
    [[noreturn]] void end(int code);

    std::unique_ptr<QApplication> application_; // made after the dump flags, destroyed last
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<MainWindow> window_; // reads the state: made after it, destroyed before it
    std::unique_ptr<MemoryRelease> memoryRelease_;
    std::unique_ptr<ScreenshotWindowSteps> screenshot_;
    char** argv_ = nullptr;
    int* argc_ = nullptr;
    ExportServiceFactory makeExportService_;
    std::shared_ptr<StoryExportService> exportService_;
};

} // namespace vesklar
