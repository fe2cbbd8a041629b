// Screenshot mode's settings, read from the command line at start-up, and its debug log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesklar {

struct ScreenshotSettings {
    static constexpr double defaultHeight = 760; // points

    std::optional<std::string> path; // set: screenshot mode is on
    std::string phase = "report";
    double height = defaultHeight; // points
    double scroll = 0;    // points
    bool started = false; // the screenshot run has begun: it runs once
};

// Process-wide; written only by the start-up code, on the main thread.
ScreenshotSettings& screenshotSettings();

inline bool isScreenshotMode() {
    return screenshotSettings().path.has_value();
}

// Appends "<UTC date> <message>\n" to the output path + ".log"; nothing outside screenshot
// mode. The first line creates the file atomically; failures are ignored.
void debugLog(std::string_view message);

} // namespace vesklar
