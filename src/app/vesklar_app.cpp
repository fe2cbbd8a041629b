// Start-up: the initializer's steps in their fixed order.
#include "app/vesklar_app.hpp"

#include "app/command_line.hpp"
#include "app/headless_messages.hpp"
#include "app/process_exit.hpp"
#include "app/report_dump.hpp"
#include "app/story_export_command.hpp"
#include "platform/system/atomic_file.hpp"
#include "platform/system/fonts.hpp"
#include "platform/system/termination_signals.hpp"
#include "state/screenshot_mode.hpp"
#include "vesklar_config.hpp"

#include <QTimer>
#include <cstdio>

namespace vesklar {

namespace {
QPointer<AppState>& sharedStateRef() {
    static QPointer<AppState> state;
    return state;
}

// Whether the platform plugin has somewhere to draw: macOS always has; elsewhere an X or
// Wayland display, or a platform named outright.
bool hasDisplay() {
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return true;
#else
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
#endif
}
} // namespace

VesklarApp::VesklarApp(int& argc, char** argv, ExportServiceFactory makeExportService) {
    platform::ignoreFileSizeSignal();
    platform::handleTerminationSignals();
    delegate_ = std::make_unique<AppDelegate>();
    state_ = std::make_unique<AppState>();
    sharedStateRef() = state_.get();

    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] != nullptr ? argv[i] : "");

    if (const std::optional<DumpRequest> dump = dumpRequest(args)) {
        dumpReport(dump->year, dump->path);
    }

    argc_ = &argc;
    argv_ = argv;
    makeExportService_ = std::move(makeExportService);

    if (flagValue("-exportStory", args) || flagValue("-screenshotTo", args))
        quietHeadlessNoise();
    if (!hasDisplay()) {
        // The two unattended flags draw off screen; the window itself has nowhere to go.
        if (flagValue("-exportStory", args) || flagValue("-screenshotTo", args)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else {
            std::fputs("vesklar: no display to open the window on (DISPLAY, WAYLAND_DISPLAY and "
                       "QT_QPA_PLATFORM are unset)\n",
                       stderr);
            endProcess(1);
        }
    }

    if (const auto path = flagValue("-exportStory", args)) {
        exportStoryFromCommandLine(
            *path,
            [this] {
                ensureApplication();
                return exportService_;
            },
            [this](int code) { end(code); });
    }
    ensureApplication();

    if (std::optional<ScreenshotSettings> shot = screenshotRequest(args)) {
        screenshotSettings() = std::move(*shot);
        debugLog("armed");
    }
}

void VesklarApp::ensureApplication() {
    if (application_)
        return;
    MemoryRelease::keepLargeImagesOnTheHeap();
    application_ = std::make_unique<QApplication>(*argc_, argv_);
    QApplication::setApplicationDisplayName(QStringLiteral("Vesklar")); // in every window title
    // What the desktop matches the window to its entry by: the X11 class, the Wayland app id.
    QApplication::setApplicationName(QStringLiteral(VESKLAR_WINDOW_CLASS));
    QGuiApplication::setDesktopFileName(QStringLiteral(VESKLAR_APP_ID));
    // Every drawing, on screen or into a video frame, uses the embedded faces.
    platform::fonts::registerEmbeddedFonts();
    // Ctrl+C, SIGTERM and SIGHUP cancel what runs as closing the window does.
    platform::cancelOnEventLoop([this](int) { end(1); });
    if (makeExportService_)
        exportService_ = makeExportService_();
    state_->setStoryExportService(exportService_);
}

VesklarApp::~VesklarApp() {
    screenshot_.reset();
    memoryRelease_.reset();
    window_.reset();
    state_.reset();
    delegate_.reset();
}

MainWindow& VesklarApp::showMainWindow() {
    ensureApplication();
    if (!window_) {
        window_ = std::make_unique<MainWindow>(*state_);
        memoryRelease_ = std::make_unique<MemoryRelease>(state_.get(), state_->scheduler());
        window_->show();
    }
    return *window_;
}

int VesklarApp::exec() {
    QTimer::singleShot(0, delegate_.get(), [this] {
        delegate_->applicationDidFinishLaunching();
        if (isScreenshotMode()) {
            screenshot_ = std::make_unique<ScreenshotWindowSteps>(sharedStateRef(),
                                                                  [this](int code) { end(code); });
            screenshot_->start();
        }
    });
    const int code = QApplication::exec();
    // The window closed or the application quit: an export still running goes now, with its
    // unfinished video, rather than being cut off by the process's end.
    abandonExports();
    return code;
}

void VesklarApp::abandonExports() {
    if (exportService_)
        exportService_->abandonAll();
}

void VesklarApp::end(int code) {
    abandonExports();
    endProcess(code);
}

} // namespace vesklar
