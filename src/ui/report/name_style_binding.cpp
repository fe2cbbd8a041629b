// Name style binding: the preference read through the one rule for damaged text, written as the
// style's raw value followed by the state's change announcement.
#include "ui/report/name_style_binding.hpp"

#include "state/app_state.hpp"

#include <algorithm>
#include <string>

namespace vesklar {

NameStyle NameStyleBinding::get() const {
    return nameStyle::fromPreference(state.nameStyleRaw());
}

void NameStyleBinding::set(NameStyle style) const {
    state.setNameStyleRaw(std::string(nameStyle::rawValue(style)));
    state.announceChange();
}

int NameStyleBinding::selectedRow() const {
    const auto& styles = nameStyle::allCases;
    return int(std::find(styles.begin(), styles.end(), get()) - styles.begin());
}

void NameStyleBinding::selectRow(int row) const {
    if (row >= 0 && size_t(row) < nameStyle::allCases.size())
        set(nameStyle::allCases[size_t(row)]);
}

} // namespace vesklar
