// The settings sheet.
#include "ui/screens/settings_sheet.hpp"

#include "state/app_delegate.hpp"
#include "state/app_state.hpp"
#include "state/cache_file.hpp"
#include "state/full_disk_access.hpp"
#include "ui/kit/buttons.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/report/name_style_binding.hpp"
#include "ui/screens/data_folder_text.hpp"
#include "vesklar_config.hpp"

namespace vesklar {

using namespace platform;

namespace {

// The 14-point semibold ink style shared by every section title in the sheet; it takes a C string,
// so callers pass literals.
Text heading(const char* text) {
    return Text(text).font(Font::rounded(14, Weight::semibold)).foreground(Palette::ink);
}

// The 12-point muted style for the explanation under each heading.
Text caption(const QString& text) {
    return Text(text).font(Font::rounded(12)).foreground(Palette::muted);
}

// The toggle's value is read from excludeGroups each time the sheet is built. A change goes
// through three steps in this order: store the choice, recompute the report, then announce the
// change.
View groupSwitch(AppState* s) {
    return Toggle(
               VStack(HAlign::leading, 2,
                      {heading("Hide group chats"),
                       caption(QStringLiteral("Drops the group section from the report."))}),
               s->excludeGroups(),
               [s](bool on) {
                   // The preference is stored before recompute is called, so a recompute that
                   // reads it sees the new value rather than the old one.
                   s->setExcludeGroups(on);
                   s->recompute();
                   // The switch itself reads the preference: redraw it in every phase.
                   s->announceChange();
               },
               Palette::accent)
        .tag("settings.groups");
}

// The binding is copied into the row callback, so reading the selected row and writing a new one
// both go through the same NameStyleBinding over the state. The picker's own label is empty
// because the "Names" heading above stands in for it.
View namesPicker(AppState* s) {
    const NameStyleBinding names{*s};
    return VStack(HAlign::leading, 6,
                  {
                      heading("Names"),
                      RadioGroupPicker(
                          QString(), nameStyleOptionTexts(), names.selectedRow(),
                          [names](int i) { names.selectRow(i); }, Font::rounded(13))
                          .tag("settings.names"),
                      caption(QStringLiteral("Initials are handy for screenshots. Share cards "
                                             "have their own switch.")),
                  });
}

// setConfirm is the local-state setter handed down from body. The delete button only raises the
// confirmation flag; the removal itself happens in the dialog's destructive action. When
// cacheFilePath gives no path, "Show cache file" does nothing.
View yourData(AppState* s, std::function<void(bool)> setConfirm) {
    return VStack(
        HAlign::leading, 6,
        {
            heading("Your data"),
            caption(SettingsSheet::yourDataText()).fixedSize(false, true).tag("settings.yourData"),
            HStack(VAlign::center, 8,
                   {
                       View(SoftButton{"Show cache file", QStringLiteral("folder"),
                                       [s] {
                                           // Revealed whether or not the file is there.
                                           if (const auto file = cacheFilePath())
                                               s->workspace().revealFile(*file);
                                       }})
                           .tag("settings.showCache"),
                       View(SoftButton{"Delete cached results", QStringLiteral("trash"),
                                       [setConfirm] { setConfirm(true); }})
                           .tag("settings.delete"),
                   }),
        });
}

// The caption is fixed text, and fixedSize(false, true) lets it grow downward to as many lines as
// it needs. The button only asks the workspace to open the settings place.
View removingAccess(AppState* s) {
    return VStack(
        HAlign::leading, 6,
        {
            heading("Removing access"),
            caption(QStringLiteral("System Settings \u203A Privacy & Security \u203A Full Disk "
                                   "Access. Switch Vesklar off or remove it with the \u2212 "
                                   "button. Vesklar simply asks again next time."))
                .fixedSize(false, true),
            View(SoftButton{"Open Full Disk Access settings", QStringLiteral("gearshape"),
                            [s] {
                                // Only opens the place; the permission wait is not
                                // touched.
                                openFullDiskAccessPlace(s->workspace());
                            }})
                .tag("settings.fullDiskAccess"),
        });
}

// The version is joined to "Vesklar " at compile time by string-literal concatenation with the
// build's VESKLAR_VERSION macro.
View footer(const std::function<void()>& dismiss) {
    return HStack(VAlign::center, {
                                      Text("Vesklar " VESKLAR_VERSION)
                                          .font(Font::rounded(11))
                                          .foreground(Palette::faint)
                                          .tag("settings.version"),
                                      Spacer(),
                                      View(SoftButton{"Check for updates", std::nullopt,
                                                      [] { checkForUpdatesAction(); }})
                                          .tag("settings.updates"),
                                      View(PrimaryButton{"Done", std::nullopt,
                                                         [dismiss] {
                                                             // Calling an empty std::function throws
                                                             // bad_function_call. This check makes "Done" do
                                                             // nothing when the sheet was built without a dismiss
                                                             // action.
                                                             if (dismiss)
                                                                 dismiss();
                                                         }})
                                          .tag("settings.done"),
                                  });
}

} // namespace

// The platform is chosen at compile time. On macOS the caption names a fixed phrase; elsewhere it
// uses dataFolderText, which gives the same wording the privacy sheet uses. The chosen phrase
// replaces %1 in the sentence.
QString SettingsSheet::yourDataText() {
#if defined(Q_OS_MACOS)
    const QString where = QStringLiteral("your Application Support folder");
#else
    // No Application Support folder here: the real one, as the privacy sheet names it.
    const QString where = dataFolderText();
#endif
    return QStringLiteral("Vesklar keeps one small file of counts and names so the report opens "
                          "instantly. It lives in %1 and never leaves this Mac.")
        .arg(where);
}

// The state pointer and a copy of dismiss are captured instead of this, so the builder closure
// does not depend on the SettingsSheet value outliving it. The confirmation flag lives in local
// state under confirmDeleteKey and starts false.
View SettingsSheet::body() const {
    AppState* s = &state;
    const std::function<void()> close = dismiss;
    return StateView<bool>(
        QString::fromLatin1(confirmDeleteKey), false,
        [s, close](bool confirmDelete, std::function<void(bool)> setConfirm) {
            // The dialog is rebuilt on every pass. "Delete and rerun" calls deleteCacheAndRerun,
            // and "Cancel" has no action of its own. The trailing handler sets the flag back to
            // false, so the delete button can raise the dialog again.
            ConfirmationDialog dialog{
                QStringLiteral("Delete cached results?"),
                QStringLiteral("The summary file is removed and Vesklar reads your messages "
                               "again."),
                {
                    {QStringLiteral("Delete and rerun"), ButtonRole::destructive,
                     [s] { s->deleteCacheAndRerun(); }},
                    {QStringLiteral("Cancel"), ButtonRole::cancel, {}},
                },
                [setConfirm] { setConfirm(false); },
            };
            // The sheet is 520 wide with a free height. The confirmation dialog hangs on the whole
            // stack and is shown for as long as confirmDelete is true.
            return VStack(HAlign::leading, 18,
                          {
                              Text("Settings")
                                  .font(Font::rounded(22, Weight::bold))
                                  .foreground(Palette::ink)
                                  .accessibilityHeading(),
                              groupSwitch(s),
                              namesPicker(s),
                              Divider(),
                              yourData(s, setConfirm),
                              removingAccess(s),
                              Divider(),
                              footer(close),
                          })
                .padding(26)
                .frame(520, std::nullopt)
                .background(Color(Palette::cream))
                .confirmationDialog(confirmDelete, dialog)
                .tag("settings.sheet");
        });
}

} // namespace vesklar
