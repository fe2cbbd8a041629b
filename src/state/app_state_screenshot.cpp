// Screenshot mode's set-up of the state: the screen to capture, with fixed sample progress or
// the cached summary. It starts no analysis and no polling, so the screen stays as set.
#include "state/app_state.hpp"
#include "state/screenshot_mode.hpp"

#include <QPointer>

namespace vesklar {

void AppState::runScreenshot(const std::string& phase, std::function<void()> layoutWindow) {
    ScreenshotSettings& settings = screenshotSettings();
    if (settings.started)
        return;
    settings.started = true;
    debugLog("start phase=" + phase);

    if (phase == "permission") {
        setPhase(Phase::permission());
    } else if (phase == "analyzing") {
        setPhase(Phase::analyzing());
        setProgress(AnalysisProgress{AnalysisProgress::Stage::messages, 0.42, "84,000 of 197,000"});
    } else if (Result<AnalysisResult> cached = env_.readCache()) {
        publish(result_, std::optional(std::move(*cached)));
        setPhase(Phase::report());
    } else {
        setPhase(Phase::permission());
    }

    scheduler().after<AppState>(std::chrono::milliseconds(1200), QPointer<AppState>(this),
                                [layoutWindow = std::move(layoutWindow)](AppState&) {
                                    if (layoutWindow)
                                        layoutWindow();
                                });
}

} // namespace vesklar
