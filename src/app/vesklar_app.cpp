// Start-up: the initializer's steps in their fixed order.
#include "app/vesklar_app.hpp"

#include "app/command_line.hpp"
#include "app/process_exit.hpp"
#include "app/report_dump.hpp"
#include "app/state/screenshot_mode.hpp"
#include "app/story_export_command.hpp"

#include <QTimer>

namespace vesklar {

namespace {
QPointer<AppState>& sharedStateRef() {
    static QPointer<AppState> state;
    return state;
}

std::optional<int64_t> integerAt(const std::vector<std::string>& args, size_t i) {
    if (i >= args.size())
        return std::nullopt;
    return readInteger(args[i]);
}
} // namespace

AppState* sharedAppState() {
    return sharedStateRef().data();
}

VesklarApp::VesklarApp(int& argc, char** argv, ExportServiceFactory makeExportService) {
    delegate_ = std::make_unique<AppDelegate>();
    state_ = std::make_unique<AppState>();
    sharedStateRef() = state_.get();

    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] != nullptr ? argv[i] : "");

    if (!args.empty()) {
        if (const auto i = flagIndex("-dump", args))
            dumpReport(integerAt(args, *i + 1), {});
        if (const auto i = flagIndex("-dumpTo", args); i && *i + 1 < args.size()) {
            dumpReport(integerAt(args, *i + 2), args[*i + 1]);
        }
    }

    // Past the dump: from here on the program has a GUI application.
    application_ = std::make_unique<QApplication>(argc, argv);
    std::shared_ptr<StoryExportService> exportService;
    if (makeExportService)
        exportService = makeExportService();
    state_->setStoryExportService(exportService);

    if (args.empty())
        return;

    if (const auto path = flagValue("-exportStory", args)) {
        exportStoryFromCommandLine(*path, exportService, [](int code) { endProcess(code); });
        storyExportQueued_ = true;
    }

    if (const auto path = flagValue("-screenshotTo", args)) {
        ScreenshotSettings& shot = screenshotSettings();
        shot.phase = flagValue("-shotPhase", args).value_or("report");
        shot.height = 760;
        if (const auto h = flagValue("-shotHeight", args))
            shot.height = readDouble(*h).value_or(760);
        shot.scroll = 0;
        if (const auto s = flagValue("-shotScroll", args))
            shot.scroll = readDouble(*s).value_or(0);
        shot.path = *path;
        debugLog("armed");
    }
}

VesklarApp::~VesklarApp() {
    state_.reset();
    delegate_.reset();
}

int VesklarApp::exec() {
    QTimer::singleShot(0, delegate_.get(),
                       [d = delegate_.get()] { d->applicationDidFinishLaunching(); });
    return QApplication::exec();
}

} // namespace vesklar
