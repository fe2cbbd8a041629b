// Screenshot mode's window steps.
#include "app/screenshot_window.hpp"

#include "app/main_window.hpp"
#include "platform/system/atomic_file.hpp"
#include "platform/system/main_thread.hpp"
#include "platform/system/text_boundary.hpp"
#include "state/app_delegate.hpp"
#include "state/app_state.hpp"
#include "state/screenshot_mode.hpp"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vesklar {

namespace {

// Counts the windows that are shown; hidden windows from applicationWindows() are left out.
int countVisible(const QList<QWidget*>& windows) {
    int n = 0;
    for (QWidget* w : windows)
        n += w->isVisible() ? 1 : 0;
    return n;
}

// Ten significant digits in 'g' form, so whole numbers print without a fraction: 1100 gives
// "1100".
std::string number(qreal v) {
    return platform::utf8Text(QString::number(v, 'g', 10));
}

// The usual text form of a rectangle: "{{x, y}, {width, height}}".
std::string rectText(const QRect& r) {
    // E.g. QRect(0, 0, 1100, 800) gives "{{0, 0}, {1100, 800}}".
    return "{{" + number(r.x()) + ", " + number(r.y()) + "}, {" + number(r.width()) + ", " +
           number(r.height()) + "}}";
}

// Any number may come from the command line; the window takes a height it can have.
int windowHeight(double points) {
    // NaN has no place in the clamp, so it falls back to the default. Anything else is clamped to
    // 1..16384 and rounded: 900.6 gives 901, -5 gives 1, and infinity gives 16384.
    if (std::isnan(points))
        return int(ScreenshotSettings::defaultHeight);
    return int(std::lround(std::clamp(points, 1.0, 16384.0)));
}

} // namespace

ScreenshotWindowSteps::ScreenshotWindowSteps(QPointer<AppState> state, Exit exit,
                                             ScreenshotTiming timing)
    : state_(std::move(state)), exit_(std::move(exit)), timing_(timing) {}

// For a QMainWindow only its central widget counts, and only when it is a view host. Other windows
// give their first view host found among their descendants, if any.
platform::ViewHost* ScreenshotWindowSteps::contentView(QWidget* window) {
    if (window == nullptr)
        return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return qobject_cast<platform::ViewHost*>(main->centralWidget());
    return window->findChild<platform::ViewHost*>();
}

// Recurses through widget children only; non-widget QObjects are skipped.
platform::ViewHost* ScreenshotWindowSteps::findScrollView(QWidget* view) {
    if (view == nullptr)
        return nullptr;
    if (auto* host = qobject_cast<platform::ViewHost*>(view); host && host->hasScrollView())
        return host;
    for (QObject* child : view->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            if (platform::ViewHost* found = findScrollView(w))
                return found;
        }
    }
    return nullptr;
}

void ScreenshotWindowSteps::later(std::chrono::milliseconds delay,
                                  std::function<void(ScreenshotWindowSteps&)> step) {
    // The timing's scheduler when one was given, else the system one. The QPointer makes the step
    // a no-op once these steps are destroyed.
    platform::Scheduler& scheduler =
        timing_.scheduler != nullptr ? *timing_.scheduler : platform::systemScheduler();
    scheduler.after<ScreenshotWindowSteps>(delay, QPointer(this), std::move(step));
}

void ScreenshotWindowSteps::start() {
    later(timing_.pollInterval, [](ScreenshotWindowSteps& s) { s.pollForWindow(); });
}

void ScreenshotWindowSteps::pollForWindow() {
    // Counted before the check, so with the defaults the 40th empty poll, about 20 s in, ends the
    // process with 2.
    ++polls_;
    const QList<QWidget*> all = applicationWindows();
    const int visible = countVisible(all);
    debugLog("poll " + std::to_string(polls_) + " windows=" + std::to_string(all.size()) +
             " visible=" + std::to_string(visible));
    if (visible == 0) {
        if (polls_ >= timing_.maxPolls) {
            debugLog("no window after 20s");
            exit_(2);
            return;
        }
        later(timing_.pollInterval, [](ScreenshotWindowSteps& s) { s.pollForWindow(); });
        return;
    }
    // A task of its own on the main thread, as the window's appearance is.
    platform::postToMain<ScreenshotWindowSteps>(QPointer(this), [](ScreenshotWindowSteps& steps) {
        if (AppState* s = steps.state_.data()) {
            QPointer<ScreenshotWindowSteps> self(&steps);
            s->runScreenshot(screenshotSettings().phase, [self] {
                if (self)
                    self->layoutScreenshotWindow();
            });
        }
    });
}

void ScreenshotWindowSteps::layoutScreenshotWindow() {
    const QList<QWidget*> all = applicationWindows();
    const int visible = countVisible(all);
    debugLog("windows=" + std::to_string(all.size()) + " visible=" + std::to_string(visible));
    // The first visible window, else the first window of any kind. With no windows at all, the
    // process ends with 2.
    QWidget* window = nullptr;
    for (QWidget* w : all) {
        if (w->isVisible()) {
            window = w;
            break;
        }
    }
    if (window == nullptr && !all.isEmpty())
        window = all.front();
    if (window == nullptr) {
        exit_(2);
        return;
    }

    // The width is fixed at 1100; only the height comes from the settings.
    const QSize size(1100, windowHeight(screenshotSettings().height));
    platform::ViewHost* content = contentView(window);
    if (content != nullptr) {
        // The asked size, also below the minimum a person could drag the window to.
        content->setMinimumFromContent(std::nullopt);
        content->setMinimumSize(0, 0);
        resizeForContent(*window, *content, size);
        content->rebuildNow();
    } else {
        window->resize(size);
    }

    // A scroll is asked for only with a positive amount and a scrollable screen. With the defaults
    // it runs at 400 ms, before the capture at 1000 ms; both delays count from this moment.
    if (screenshotSettings().scroll > 0) {
        if (platform::ViewHost* scroller = findScrollView(content)) {
            QPointer<platform::ViewHost> target(scroller);
            later(timing_.scrollDelay, [target](ScreenshotWindowSteps& s) {
                if (target)
                    s.scrollScreenshotView(*target);
            });
        }
    }
    // If the window is destroyed before the capture, the step gets null, finds no content, and
    // ends with 3.
    QPointer<QWidget> target(window);
    later(timing_.captureDelay,
          [target](ScreenshotWindowSteps& s) { s.captureScreenshot(target); });
}

void ScreenshotWindowSteps::scrollScreenshotView(platform::ViewHost& host) {
    host.scrollFirstScrollView(screenshotSettings().scroll);
}

void ScreenshotWindowSteps::captureScreenshot(QWidget* window) {
    if (window != nullptr)
        debugLog("frame=" + rectText(window->frameGeometry()));
    platform::ViewHost* content = contentView(window);
    // The content at the display's scale: points times the device pixel ratio.
    const QImage image = content != nullptr ? content->grab().toImage() : QImage();
    if (image.isNull()) {
        debugLog("no view");
        exit_(3);
        return;
    }
    debugLog("captured " + std::to_string(image.width()) + "x" + std::to_string(image.height()));
    QByteArray png;
    {
        // The PNG is encoded in memory. The buffer's scope closes it before the bytes are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    if (!png.isEmpty()) {
        const std::string path = screenshotSettings().path.value_or(std::string());
        if (Result<> written = platform::writeFileAtomically(platform::pathText(path), png);
            !written) {
            // A write failure goes both to the debug log and to standard error, then ends with 1.
            const std::string error =
                "error: cannot write " + path + ": " + written.error().message;
            debugLog(error);
            std::fputs((error + "\n").c_str(), stderr);
            exit_(1);
            return;
        }
    }
    exit_(0);
}

} // namespace vesklar
