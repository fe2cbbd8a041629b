// The report screen: the top bar fixed above one scrolling column of the hero, the stat tiles,
// the twelve section slots and the footer, over the backdrop.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar {

class AppState;

// Tagged "report.scroll" (the scroll view), "report.column" (the padded column, at most 960
// wide) and "report.footer".
struct ReportView {
    // The local-state key of the report's scroll view.
    static constexpr const char* scrollKey = "report.scroll";

    AppState& state;

    platform::View body() const;
    operator platform::View() const { return body(); }

    // The scrolling column alone: hero, tiles, sections and footer, padded.
    platform::View reportColumn() const;
};

} // namespace vesklar
