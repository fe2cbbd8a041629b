// The report's fixed header row: mark and name, the refreshing mark, the year picker and the
// overflow menu (names, story, rerun, privacy, settings, updates).
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"
#include "platform/view/view.hpp"

#include <QString>
#include <optional>
#include <vector>

namespace vesklar {

class AppState;

// The Names picker's selection over the stored preference. Reading never writes: an unknown
// stored text reads as `first` and stays as it is until a style is picked.
struct NameStyleBinding {
    AppState& state;

    NameStyle get() const;
    // Stores the style's raw value, then tells every view to redraw.
    void set(NameStyle style) const;
};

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
