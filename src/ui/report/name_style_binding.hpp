// The names pickers' selection (the report's overflow menu and the settings sheet) over the
// stored name-style preference.
#pragma once

#include "engine/name_style.hpp"

namespace vesklar {

class AppState;

// Reading never writes: an unknown stored text reads as `first` and stays as it is until a
// style is picked.
struct NameStyleBinding {
    AppState& state;

    NameStyle get() const;
    // Stores the style's raw value, then tells every view to redraw.
    void set(NameStyle style) const;

    // The same as a picker row: the position in `nameStyle::allCases`, the order of
    // `nameStyleOptionTexts()`. A row outside the list is ignored.
    int selectedRow() const;
    void selectRow(int row) const;
};

} // namespace vesklar
