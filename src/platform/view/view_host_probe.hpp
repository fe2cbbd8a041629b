// What tests look at inside a ViewHost: the menu and dialog it has open, its clock and key
// filter, how often it rebuilt and what it last repainted. The program itself never needs them.
#pragma once

#include "platform/view/view_host.hpp"

namespace vesklar::platform {

class ViewHostProbe {
public:
    explicit ViewHostProbe(const ViewHost& host) : host_(host) {}

    QMenu* activeMenu() const { return host_.popups().activeMenu(); }
    QMessageBox* activeDialog() const { return host_.popups().activeDialog(); }
    bool sheetPresented() const { return host_.sheetPresented(); }
    bool clockRunning() const { return host_.animating_; }
    bool keyFilterInstalled() const { return host_.input().keyFilterInstalled(); }
    // Whole rebuilds, and frames that rebuilt only their animating views.
    int rebuildCount() const { return host_.rebuilds_; }
    int partialFrameCount() const { return host_.partialFrames_; }
    // Whether a coalesced rebuild is scheduled; none comes without a new change when false.
    bool rebuildPending() const { return host_.frameClock().pending(); }
    // The area repainted by the last paint event.
    QRect lastPaintedRect() const { return host_.lastPainted_; }
    QRegion lastPaintedRegion() const { return host_.lastPaintedRegion_; }
    // Where the control with the keyboard focus is (widget coordinates), if one has it.
    std::optional<QRectF> focusedRect() const {
        const auto control = host_.input().focus().focused(host_.scene_);
        return control ? std::optional<QRectF>(control->rect) : std::nullopt;
    }

private:
    const ViewHost& host_;
};

} // namespace vesklar::platform
