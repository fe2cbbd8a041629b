// The root view.
#include "ui/screens/root_view.hpp"

#include "ui/share/share_sheet.hpp"
#include "state/app_state.hpp"
#include "ui/story/story_player.hpp"
#include "ui/report/backdrop.hpp"
#include "ui/report/report_view.hpp"
#include "ui/screens/analyzing_view.hpp"
#include "ui/screens/failed_view.hpp"
#include "ui/screens/permission_view.hpp"
#include "ui/screens/privacy_sheet.hpp"
#include "ui/screens/settings_sheet.hpp"

namespace vesklar {

using namespace platform;

View RootView::phaseScreen() const {
    using Kind = AppState::Phase::Kind;
    const AppState::Phase& phase = state.phase();
    switch (phase.kind()) {
    case Kind::permission:
        return PermissionView{state};
    case Kind::analyzing:
        return AnalyzingView{state.progress()};
    case Kind::report:
        // A report without a result (just after "Delete and rerun") waits on the analysis.
        if (state.result())
            return ReportView{state};
        return AnalyzingView{state.progress()};
    case Kind::failed:
        return FailedView{state, QString::fromStdString(phase.message())};
    }
    return View();
}

View RootView::body() const {
    AppState* s = &state;
    // Without a result the story waits: it fades in once one is published.
    const bool storyShown = s->showStory() && s->result().has_value();
    View story = Transition(
                     QString::fromLatin1(storyFadeKey), storyShown,
                     [s]() -> View {
                         if (!s->result())
                             return View();
                         return StoryPlayer(*s, *s->result());
                     },
                     0.25)
                     .zIndex(10);

    View root = ZStack(Alignment::center(), {Backdrop(), phaseScreen(), story});

    root = root.sheet(
        s->showSettings(),
        [s](std::function<void()> dismiss) {
            return View(SettingsSheet{*s, std::move(dismiss)});
        },
        [s] { s->setShowSettings(false); });
    root = root.sheet(
        s->showPrivacy(),
        [](std::function<void()> dismiss) { return View(PrivacySheet{std::move(dismiss)}); },
        [s] { s->setShowPrivacy(false); });
    if (const std::optional<ShareCard> card = s->shareCard()) {
        // Opened with first names; the sheet itself turns them into initials when those are the
        // stored choice.
        root = root.sheet(
            true,
            [s, c = *card](std::function<void()> dismiss) {
                return View(ShareSheet{c, s->result(), s->nameStyleRaw(), std::move(dismiss)});
            },
            [s] { s->setShareCard(std::nullopt); });
    }
    return root;
}

} // namespace vesklar
