// Top bar layout and its commands: each one assignment to the state or one call of it.
#include "ui/report/top_bar.hpp"

#include "state/app_delegate.hpp"
#include "state/app_state.hpp"
#include "ui/kit/app_icon_view.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/pop_up_button.hpp"

namespace vesklar {

using namespace platform;

namespace {

// The menu's flag commands: assign true to one of the state's flags, which publishes it.
std::function<void()> setStateFlag(AppState& state, void (AppState::*setter)(bool)) {
    // The closure keeps a reference to the state, so the state must outlive the menu item that
    // holds it. It calls the given setter through the member pointer with true.
    return [&state, setter] { (state.*setter)(true); };
}

// Builds the texts in the same order as the options, so the pop-up's index i always means
// options[i]. If the state's year equals no option's year, selected stays at -1.
View yearPickerContent(AppState& state, const AnalysisResult& r) {
    const std::vector<YearOption> options = yearPickerOptions(r);
    std::vector<QString> texts;
    int selected = -1;
    for (size_t i = 0; i < options.size(); ++i) {
        texts.push_back(options[i].text);
        if (options[i].year == state.year())
            selected = int(i);
    }
    return View(PopUpButton{std::move(texts), selected,
                            [&state, options](int i) {
                                // Indices outside the options, such as -1, are ignored, so the
                                // state's year is not changed.
                                if (i >= 0 && size_t(i) < options.size())
                                    state.setYear(options[size_t(i)].year);
                            }})
        .frame(120, std::nullopt);
}

// The menu's face is an ellipsis in a 30 by 30 circle with a translucent white fill and a
// one-point sand outline.
View overflowMenuLabel() {
    return SymbolImage("ellipsis")
        .font(Font::system(13, Weight::bold))
        .foreground(Palette::ink)
        .frame(30, 30)
        .background(Circle().fill(withOpacity(Qt::white, 0.85)))
        .overlay(Circle().stroke(Palette::sand, 1));
}

// The binding is copied into the picker's closure. selectedRow is read once, when the menu content
// is built, and picking a row goes through selectRow. Story, privacy and settings each set one
// flag on the state. Rerun calls the state directly. The update check calls a free function and
// does not touch the state.
std::vector<MenuItem> overflowMenuContent(AppState& state) {
    const NameStyleBinding names{state};
    return {
        MenuItem::picker(QStringLiteral("Names"), nameStyleOptionTexts(), names.selectedRow(),
                         [names](int i) { names.selectRow(i); }),
        MenuItem::divider(),
        MenuItem::button(QStringLiteral("Play your story"),
                         setStateFlag(state, &AppState::setShowStory)),
        MenuItem::button(QStringLiteral("Rerun analysis"), [&state] { state.rerun(); }),
        MenuItem::divider(),
        MenuItem::button(QStringLiteral("Privacy\u2026"),
                         setStateFlag(state, &AppState::setShowPrivacy)),
        MenuItem::button(QStringLiteral("Settings\u2026"),
                         setStateFlag(state, &AppState::setShowSettings)),
        MenuItem::button(QStringLiteral("Check for updates\u2026"),
                         [] { checkForUpdatesAction(); }),
    };
}

} // namespace

// "All time", with no year, always comes first, at index 0. After it comes each year in the order
// r.availableYears holds them. For example, years 2024 and 2023 give "All time", "2024", "2023".
std::vector<YearOption> yearPickerOptions(const AnalysisResult& r) {
    std::vector<YearOption> options{{QStringLiteral("All time"), std::nullopt}};
    for (int64_t y : r.availableYears)
        options.push_back({QString::number(y), y});
    return options;
}

// The year picker is built only when there is a result with at least one year; otherwise an empty
// view holds its place in the row. The spinner and the "Refreshing…" text both depend on the same
// flag, so they appear and disappear together.
View TopBar::body() const {
    const std::optional<AnalysisResult>& result = state.result();
    const bool refreshing = state.isRefreshing();
    View yearPicker;
    if (result && !result->availableYears.empty())
        yearPicker = yearPickerContent(state, *result)
                         .accessibilityLabel(QStringLiteral("Year"))
                         .tag(QStringLiteral("topBar.yearPicker"));

    // The row's items sit 12 points apart. The Spacer after the refreshing text pushes the year
    // picker and the menu to the trailing edge.
    return HStack(VAlign::center, 12,
                  {
                      // The title bar is hidden: this keeps clear of the window's buttons.
                      Spacer().frame(62, std::nullopt),
                      View(AppIconView{26}).tag(QStringLiteral("topBar.icon")),
                      Text(QStringLiteral("Vesklar"))
                          .font(Font::rounded(16, Weight::bold))
                          .foreground(Palette::ink)
                          .tag(QStringLiteral("topBar.title")),
                      refreshing
                          ? ProgressSpinner(ControlSize::mini).tag(QStringLiteral("topBar.spinner"))
                          : View(),
                      refreshing ? Text(QStringLiteral("Refreshing\u2026"))
                                       .font(Font::rounded(11))
                                       .foreground(Palette::faint)
                                       .tag(QStringLiteral("topBar.refreshing"))
                                 : View(),
                      Spacer(),
                      yearPicker,
                      MenuButton(overflowMenuLabel(), overflowMenuContent(state))
                          .accessibilityLabel(QStringLiteral("More options"))
                          .frame(30, std::nullopt)
                          .tag(QStringLiteral("topBar.menu")),
                  })
        .padding(EdgeInsets{10, 20, 10, 20});
}

} // namespace vesklar
