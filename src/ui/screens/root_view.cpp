// The root view.
#include "ui/screens/root_view.hpp"

#include "state/app_state.hpp"
#include "ui/kit/ui_text.hpp"
#include "ui/report/backdrop.hpp"
#include "ui/report/report_view.hpp"
#include "ui/screens/analyzing_view.hpp"
#include "ui/screens/failed_view.hpp"
#include "ui/screens/permission_view.hpp"
#include "ui/screens/privacy_sheet.hpp"
#include "ui/screens/settings_sheet.hpp"
#include "ui/share/share_sheet.hpp"
#include "ui/story/story_player.hpp"

#include <array>
#include <cstdint>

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
        return FailedView{state, uiText(phase.message())};
    }
    return View();
}

namespace {

// What can lie over the screen, each asked for by a flag of the state.
enum Front { settingsSheet, privacySheet, shareSheet, story, frontCount };

// When each was last opened, in opening order (0: never). A closed one keeps its stamp, so
// that the story fades out where it was.
struct FrontOrder {
    uint64_t last = 0;
    std::array<uint64_t, frontCount> opened{};
    std::array<bool, frontCount> open{};

    void update(const std::array<bool, frontCount>& now) {
        for (int i = 0; i < frontCount; ++i) {
            if (now[size_t(i)] && !open[size_t(i)])
                opened[size_t(i)] = ++last;
            open[size_t(i)] = now[size_t(i)];
        }
    }
    // The newest open sheet, or -1.
    int frontSheet() const {
        int front = -1;
        for (int i = settingsSheet; i <= shareSheet; ++i)
            if (open[size_t(i)] && (front < 0 || opened[size_t(i)] > opened[size_t(front)]))
                front = i;
        return front;
    }
};

} // namespace

View RootView::body() const {
    AppState* s = &state;
    // Without a result the story waits: it fades in once one is published.
    const bool storyShown = s->showStory() && s->result().has_value();
    const std::array<bool, frontCount> open{s->showSettings(), s->showPrivacy(),
                                            s->shareCard().has_value(), storyShown};
    const View screen = ZStack(Alignment::center(), {Backdrop(), phaseScreen()});

    return StateView<std::shared_ptr<FrontOrder>>(
        QString::fromLatin1(frontOrderKey), std::make_shared<FrontOrder>(),
        [s, open, storyShown, screen](const std::shared_ptr<FrontOrder>& order,
                                      const std::function<void(std::shared_ptr<FrontOrder>)>&) {
            order->update(open);
            const int sheet = order->frontSheet();
            const bool storyInFront =
                sheet < 0 || order->opened[story] > order->opened[size_t(sheet)];

            View root = screen;
            auto layStory = [&] {
                root = root.cover([s, storyShown] {
                    return Transition(
                        QString::fromLatin1(storyFadeKey), storyShown,
                        [s]() -> View {
                            if (!s->result())
                                return View();
                            return StoryPlayer(*s, *s->result());
                        },
                        0.25);
                });
            };
            if (!storyInFront)
                layStory();
            switch (sheet) {
            case settingsSheet:
                root = root.sheet(
                    true,
                    [s](std::function<void()> dismiss) {
                        return View(SettingsSheet{*s, std::move(dismiss)});
                    },
                    [s] { s->setShowSettings(false); });
                break;
            case privacySheet:
                root = root.sheet(
                    true,
                    [](std::function<void()> dismiss) {
                        return View(PrivacySheet{std::move(dismiss)});
                    },
                    [s] { s->setShowPrivacy(false); });
                break;
            case shareSheet:
                if (const std::optional<ShareCard> card = s->shareCard()) {
                    // Opened with first names; the sheet itself turns them into initials when
                    // those are the stored choice.
                    root = root.sheet(
                        true,
                        [s, c = *card](std::function<void()> dismiss) {
                            return View(
                                ShareSheet{c, s->result(), s->nameStyleRaw(), std::move(dismiss)});
                        },
                        [s] { s->setShareCard(std::nullopt); });
                }
                break;
            default:
                break;
            }
            if (storyInFront)
                layStory();
            return root;
        });
}

} // namespace vesklar
