// Screenshot mode's window steps: wait for the window, set the screen up, resize the window to
// 1100 points by the asked height, scroll, capture the content as PNG, and end the process:
// 0 captured, 1 the PNG could not be written (logged, and on standard error), 2 no window,
// 3 nothing to capture.
#pragma once

#include "platform/system/scheduler.hpp"
#include "platform/view/view_host.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace vesklar {

class AppState;

struct ScreenshotTiming {
    std::chrono::milliseconds pollInterval{500};
    int maxPolls = 40; // about 20 seconds
    std::chrono::milliseconds scrollDelay{400};
    std::chrono::milliseconds captureDelay{1000};
    platform::Scheduler* scheduler = nullptr; // where the delays run: the system's
};

class ScreenshotWindowSteps : public QObject {
    Q_OBJECT

public:
    using Exit = std::function<void(int code)>;

    ScreenshotWindowSteps(QPointer<AppState> state, Exit exit, ScreenshotTiming timing = {});

    // The first poll one interval from now.
    void start();
    void pollForWindow();
    void layoutScreenshotWindow();
    void scrollScreenshotView(platform::ViewHost& host);
    void captureScreenshot(QWidget* window);

    // The widget that shows a window's content: its view host; none for other windows.
    static platform::ViewHost* contentView(QWidget* window);
    // Depth first in child order: the first view host below `view` (itself included) whose
    // screen holds a scroll view.
    static platform::ViewHost* findScrollView(QWidget* view);

private:
    // Runs `step` `delay` from now, unless these steps are gone by then.
    void later(std::chrono::milliseconds delay, std::function<void(ScreenshotWindowSteps&)> step);

    QPointer<AppState> state_;
    Exit exit_;
    ScreenshotTiming timing_;
    int polls_ = 0;
};

} // namespace vesklar
