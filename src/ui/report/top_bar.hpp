// The report's fixed header row: mark and name, the refreshing mark, the year picker and the
// overflow menu (names, story, rerun, privacy, settings, updates).
#pragma once

#include "model/analysis_result.hpp"
#include "platform/view/view.hpp"
#include "ui/report/name_style_binding.hpp" // the Names picker's binding

#include <QString>
#include <optional>
#include <vector>

namespace vesklar {

class AppState;

// One option of the year picker: its text and the year it stands for (none: all time).
struct YearOption {
    QString text;
    std::optional<int64_t> year;
};
// "All time", then the result's years in their order (newest first), as plain digits.
std::vector<YearOption> yearPickerOptions(const AnalysisResult& r);

// Subviews are tagged "topBar.icon", "topBar.title", "topBar.spinner", "topBar.refreshing",
// "topBar.yearPicker" and "topBar.menu".
struct TopBar {
    AppState& state;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
