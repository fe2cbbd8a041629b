// The report's twelve section slots below the stat tiles: single sections, four side-by-side
// pairs and three sections shown only when they have something to say.
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"
#include "model/share_card.hpp"
#include "platform/view/view.hpp"

#include <functional>

namespace vesklar {

struct ReportSections {
    const AnalysisResult& result;
    NameStyle names = NameStyle::first;
    // What a section's share button does with its card.
    std::function<void(ShareCard)> onShare;

    // The slots as members of the enclosing column; each section is tagged "section.<name>"
    // after its content builder ("section.groupChats", "section.longestStreaks", ...).
    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
