// The share sheet: the card list and name styles on the left, a live preview on the right,
// and the buttons that copy or save the chosen card as a 1080 x 1920 picture.
#pragma once

#include "model/analysis_result.hpp"
#include "model/share_card.hpp"
#include "platform/view/view.hpp"
#include "ui/share/share_sheet_model.hpp"

#include <functional>
#include <optional>
#include <string>

namespace vesklar {

inline constexpr qreal shareSheetPreviewScale = 0.6; // 540 x 960 shown as 324 x 576

// Of the application state the sheet needs only the current result and the stored name style;
// the root view passes them in and rebuilds the sheet when they change.
struct ShareSheet {
    ShareCard card;
    std::optional<AnalysisResult> result;
    std::string nameStyleRaw; // read once, when the sheet first shows
    std::function<void()> dismiss;
    // Rendering, pasteboard, Desktop and timer; the real ones unless a test gives its own.
    std::function<ShareSheetModel::Services()> services = systemServices;

    static ShareSheetModel::Services systemServices();

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
