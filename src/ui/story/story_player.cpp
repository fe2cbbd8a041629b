// Story player: layout, navigation actions and keys.
#include "ui/story/story_player.hpp"

#include "engine/name_style.hpp"
#include "platform/view/containers.hpp"
#include "platform/view/controls.hpp"
#include "platform/view/state.hpp"
#include "platform/view/text_fonts.hpp"
#include "state/app_state.hpp"
#include "state/story_export_service.hpp"
#include "ui/kit/icon_badge.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_text.hpp"
#include "ui/story/story_canvas.hpp"
#include "ui/story/story_keys.hpp"

#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>

namespace vesklar {

using namespace platform;

namespace {

struct PlayerModel {
    QPointer<AppState> state;
    std::shared_ptr<const AnalysisResult> result;
    StoryTimeline timeline;
    StoryClock clock;
};

// The operations of the player on its live state. The state is shared with the store, so
// several actions between two rebuilds (key repeats) each see the previous one's result.
class PlayerActions {
public:
    PlayerActions(std::shared_ptr<const PlayerModel> model, Owned<StoryPlayback> playback)
        : model_(std::move(model)), playback_(std::move(playback)) {}

    int slideCount() const { return int(model_->timeline.slides.size()); }
    double now() const { return model_->clock(); }

    void next(bool wrap) const {
        change([&](StoryPlayback& p) { p.next(wrap, slideCount(), now()); });
    }
    void previous() const {
        change([&](StoryPlayback& p) { p.previous(now()); });
    }
    void togglePause() const {
        change([&](StoryPlayback& p) { p.togglePause(now()); });
    }

    void close() const {
        if (model_->state)
            model_->state->setShowStory(false);
    }
    void exportVideo() const {
        if (model_->state)
            model_->state->exportStory();
    }

    // Only the key counts, never the modifiers; a handled key is consumed even when its
    // action changes nothing.
    bool handleKey(const QKeyEvent& event) const {
        switch (storyKeyAction(event.key())) {
        case StoryKeyAction::next:
            next(false);
            return true;
        case StoryKeyAction::previous:
            previous();
            return true;
        case StoryKeyAction::togglePause:
            togglePause();
            return true;
        case StoryKeyAction::close:
            close();
            return true;
        case StoryKeyAction::none:
            break;
        }
        return false;
    }

private:
    template <typename F> void change(F&& f) const {
        StoryPlayback* p = playback_.get();
        if (!p)
            return;
        p->keepIndexIn(slideCount());
        f(*p);
        playback_.changed();
    }

    std::shared_ptr<const PlayerModel> model_;
    Owned<StoryPlayback> playback_;
};

constexpr double slideWidth = StoryCanvas::width;
constexpr double slideHeight = StoryCanvas::height;

View iconLabel(const char* symbol) {
    return iconBadge(symbol, QColor(Qt::white), 12, 32, 0.18);
}

View exportButtonLabel(std::optional<double> progress) {
    const Font font = Font::rounded(12, Weight::semibold);
    Views items;
    if (progress) {
        items = {ProgressBar(*progress, Qt::white).frame(70, std::nullopt).tag("exportProgress"),
                 Text(QStringLiteral("Exporting\u2026")).font(font)};
    } else {
        items = {SymbolImage("film").font(Font::system(12, Weight::semibold)),
                 Text("Save as video").font(font)};
    }
    return HStack(VAlign::center, 6, std::move(items))
        .foreground(QColor(Qt::white))
        .padding(EdgeInsets{8, 14, 8, 14})
        .background(Capsule().fill(Palette::accent));
}

// The progress row's inset from the slide's top and sides, and the gap between its segments.
constexpr double rowTop = 14;
constexpr double rowSide = 16;
constexpr double segmentGap = 4;

View progressRow(const StoryPlayback& p, const StoryTimeline& timeline, double now) {
    const int n = int(timeline.slides.size());
    const double duration = timeline.slides[std::size_t(p.index)].duration;
    // Segments share the row after the gaps.
    const double segment = n > 0 ? (slideWidth - 2 * rowSide - segmentGap * (n - 1)) / n : 0;
    Views segments;
    for (int i = 0; i < n; ++i) {
        const double fill = p.segmentFill(i, duration, now);
        segments.push_back(ZStack(Alignment::leading(),
                                  {Capsule().fill(withOpacity(Qt::white, 0.35)).frame(segment, 4),
                                   Capsule()
                                       .fill(withOpacity(Qt::white, 0.95))
                                       .frame(segment * fill, 4)
                                       .tag("fill" + QString::number(i))})
                               .tag("segment" + QString::number(i)));
    }
    // A faint shadow lets the white marks read on the light slides too.
    return HStack(VAlign::center, segmentGap, std::move(segments))
        .shadow(QColor(0, 0, 0, 90), 1.5, 0, 0.5)
        .padding(EdgeInsets{rowTop, rowSide, 0, rowSide});
}

View controlsBar(const PlayerActions& actions, const StoryPlayback& p, const AppState* state,
                 QSizeF window) {
    const auto progress = state ? state->storyExportProgress() : std::nullopt;
    const auto message = state ? state->storyExportMessage() : std::nullopt;
    const View gap = Spacer().frame(10, std::nullopt);
    Views items{
        Button([actions] { actions.togglePause(); },
               iconLabel(p.paused ? "play.fill" : "pause.fill"))
            .help(p.paused ? "Play (space)" : "Pause (space)")
            .tag("playPause"),
        Button([actions] { actions.previous(); }, iconLabel("backward.end.fill"))
            .help(QStringLiteral("Previous (\u2190)"))
            .tag("previous"),
        Button([actions] { actions.next(false); }, iconLabel("forward.end.fill"))
            .help(QStringLiteral("Next (\u2192)"))
            .tag("next"),
        gap,
        Text(QString("%1 / %2").arg(p.index + 1).arg(actions.slideCount()))
            .font(Font::rounded(12, Weight::semibold))
            .foreground(withOpacity(Qt::white, 0.7))
            .tag("counter"),
        gap,
        Button([actions] { actions.exportVideo(); }, exportButtonLabel(progress))
            .disabled(progress.has_value())
            .help(QStringLiteral(
                "Writes a 1080\u00d71920 MP4 of this story to your Desktop, entirely on this Mac"))
            .tag("export"),
        gap,
        Button([actions] { actions.close(); }, iconLabel("xmark")).help("Close (esc)").tag("close"),
    };
    View bar = HStack(VAlign::center, 10, std::move(items));
    if (!message)
        return bar;
    // The export's message has a line of its own just under the bar, so the buttons never
    // move for it. One line as wide as the window allows; a longer one (a failure naming a
    // long path) loses the middle, so that the reason at its end stays visible.
    const qreal width = std::max<qreal>(0, window.width() - 40);
    const Text line = Text(QString()).font(Font::rounded(12));
    const QString text = QFontMetricsF(platform::detail::textFont(line.style(), 1))
                             .elidedText(uiText(*message), Qt::ElideMiddle, width);
    return bar.overlay(Text(text)
                           .font(Font::rounded(12))
                           .foreground(withOpacity(Qt::white, 0.85))
                           .lineLimit(1)
                           .tag("exportMessage")
                           .accessibilityAnnounced(uiText(*message))
                           .padding(Edge::top, 4)
                           .frame(width, 0, Alignment::top()),
                       Alignment::bottom());
}

View playerFrame(const PlayerModel& model, const PlayerActions& actions, StoryPlayback& p,
                 QSizeF window) {
    // The clock runs on; the slide ends when its time is up (the last one loops to the first).
    double now = model.clock();
    p.keepIndexIn(actions.slideCount());
    {
        const double duration = model.timeline.slides[std::size_t(p.index)].duration;
        p.checkAdvance(p.elapsed(now), duration, actions.slideCount(), now);
    }
    const StorySlide& slide = model.timeline.slides[std::size_t(p.index)];
    const double elapsed = p.elapsed(now);
    const AppState* state = model.state.data();
    const NameStyle names =
        state ? nameStyle::fromPreference(state->nameStyleRaw()) : NameStyle::first;

    const double s = StoryPlayer::stageScale(window);
    // Read as the slide stands once its numbers have counted up, and read out when it comes.
    const View canvas =
        StoryCanvas{slide, std::min(elapsed, slide.duration), *model.result, names}
            .body()
            .accessibilityReadAs([slide, result = model.result, names] {
                // Just before the slide fades out: every number counted up, fully shown.
                return StoryCanvas{slide, std::max(0.0, slide.duration - 0.3), *result, names}
                    .body();
            })
            .accessibilityAnnounced(QString::number(p.index));
    const View tapZones = HStack(
        VAlign::center, 0,
        {Color(Qt::transparent).onTapGesture([actions] { actions.previous(); }).tag("tapLeft"),
         Color(Qt::transparent).onTapGesture([actions] { actions.next(true); }).tag("tapRight")});
    const View stage = canvas.overlay(progressRow(p, model.timeline, now), Alignment::top())
                           .clipShape(RoundedRectangle(26))
                           .frame(slideWidth, slideHeight)
                           .scaleEffect(s)
                           .frame(slideWidth * s, slideHeight * s)
                           .tag("stage")
                           .overlay(tapZones);
    return VStack(HAlign::center, 10,
                  {stage, controlsBar(actions, p, state, window).padding(Edge::top, 4)})
        .frame(window.width(), window.height());
}

} // namespace

StoryPlayer::StoryPlayer(AppState& state, const AnalysisResult& result, StoryClock clock)
    : state(state), result(std::make_shared<const AnalysisResult>(result)), timeline(result),
      clock(clock ? std::move(clock) : steadyStoryClock()) {}

double StoryPlayer::stageScale(QSizeF window) {
    const double s =
        std::min((window.width() - 40) / slideWidth, (window.height() - 90) / slideHeight);
    // A window too small for any stage still draws a (tiny) upright one.
    return std::max(s, 0.05);
}

View StoryPlayer::body() const {
    auto model = std::make_shared<const PlayerModel>(PlayerModel{&state, result, timeline, clock});
    return ObjectView<StoryPlayback>(
        stateKey,
        [clock = clock](const Owned<StoryPlayback>&) {
            return std::make_unique<StoryPlayback>(StoryPlayback::startingAt(clock()));
        },
        [model](StoryPlayback& playback, const Owned<StoryPlayback>& owned) {
            const PlayerActions actions(model, owned);
            const View timelineView =
                // Drawn at the rate of the story's video: every frame it holds is one shown
                // here, and the window's work stays that of a 30 frame-per-second picture.
                TimelineView(
                    playback.paused,
                    [model, actions, owned](double) {
                        return GeometryReader([model, actions, owned](QSizeF size) {
                            StoryPlayback* p = owned.get();
                            return p ? playerFrame(*model, actions, *p, size) : View();
                        });
                    },
                    1.0 / storyFramesPerSecond);
            return KeyCatcher(ZStack({Color(withOpacity(Qt::black, 0.92)), timelineView}),
                              [actions](const QKeyEvent& e) { return actions.handleKey(e); });
        });
}

} // namespace vesklar
