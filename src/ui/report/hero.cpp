// Hero card: a warm gradient with two translucent circles cut off by the rounded clip.
#include "ui/report/hero.hpp"

#include "engine/derived.hpp"
#include "state/app_state.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_text.hpp"
#include "ui/report/report_texts.hpp"

namespace vesklar {

using namespace platform;

namespace {

// The card's fixed height. The text row and its 28 points of padding have to fit inside it,
// because anything that spills over is cut off by the rounded clip in Hero::body.
constexpr qreal cardHeight = 236;

// The capsule belongs to the inner padding only. The later 6-point top padding is added after the
// background, so it spaces the pill from the dates above without making the capsule taller. The
// blurb is reachable only through the help tooltip, and the combined accessibility element reads
// the emoji and title as one item.
View personalityPill(const PersonalityProfile& p) {
    return HStack(VAlign::center, 8,
                  {
                      Text(uiText(p.emoji)).font(Font::system(18)),
                      Text(uiText(p.title))
                          .font(Font::rounded(13, Weight::bold))
                          .foreground(Palette::cream),
                  })
        .padding(EdgeInsets::symmetric(12, 7))
        .background(Capsule().fill(withOpacity(Qt::white, 0.18)))
        .padding(Edge::top, 6)
        .help(uiText(p.blurb))
        .accessibilityCombined()
        .tag(QStringLiteral("hero.pill"));
}

// With no date range, an empty View takes the dates slot, so the pill sits right under the total.
// The total keeps to one line and shrinks as far as half of 64, which is 32 points, rather than
// wrapping a long count.
View heroTexts(const AnalysisResult& r) {
    const std::optional<QString> dates = reportText::dateRange(r);
    return VStack(HAlign::leading, 8,
                  {
                      Text(reportText::kicker(r.year))
                          .font(Font::rounded(12, Weight::bold))
                          .tracking(1.6)
                          .foreground(withOpacity(Palette::cream, 0.85))
                          .tag(QStringLiteral("hero.kicker"))
                          .accessibilityHeading(),
                      Text(reportText::total(r))
                          .font(Font::rounded(64, Weight::heavy))
                          .foreground(Palette::cream)
                          .lineLimit(1)
                          .minimumScaleFactor(0.5)
                          .tag(QStringLiteral("hero.total")),
                      dates ? Text(*dates)
                                  .font(Font::rounded(14, Weight::medium))
                                  .foreground(withOpacity(Palette::cream, 0.9))
                                  .tag(QStringLiteral("hero.dates"))
                            : View(),
                      personalityPill(personalityProfile(r)),
                  });
}

// The closure keeps a reference to the AppState, so the state has to outlive the button. Pressing
// it only sets the story flag to true and never clears it.
View playStoryButton(AppState& state) {
    return Button([&state] { state.setShowStory(true); },
                  HStack(VAlign::center, 10,
                         {
                             SymbolImage("play.fill").font(Font::system(14, Weight::bold)),
                             Text(QStringLiteral("Play your story"))
                                 .font(Font::rounded(15, Weight::bold)),
                         })
                      .foreground(Palette::accent)
                      .padding(EdgeInsets::symmetric(24, 14))
                      .background(Capsule().fill(Palette::cream))
                      .shadow(withOpacity(Qt::black, 0.12), 12, 0, 6))
        .tag(QStringLiteral("hero.play"));
}

// The Spacer takes all free width, which pushes the play button against the trailing edge and the
// texts against the leading one.
View heroRow(AppState& state, const AnalysisResult& r) {
    return HStack(VAlign::center, 20, {heroTexts(r), Spacer(), playStoryButton(state)});
}

} // namespace

// Without a result the card isn't drawn at all, not even as a placeholder. The circles sit far to
// the right (offsets 520 and 700), so the clip cuts them and they never lie under the texts at the
// leading edge.
View Hero::body() const {
    const std::optional<AnalysisResult>& r = state.result();
    if (!r)
        return View();
    // Only the circles' widths are set: each is inscribed in a box as high as the card.
    return ZStack(Alignment::leading(),
                  {
                      Rectangle().fill(LinearGradient::of({Palette::coral, Palette::accent},
                                                          UnitPoint::topLeading(),
                                                          UnitPoint::bottomTrailing())),
                      Circle()
                          .fill(withOpacity(Qt::white, 0.14))
                          .tag(QStringLiteral("hero.whiteCircle"))
                          .frame(380, std::nullopt)
                          .offset(520, -140),
                      Circle()
                          .fill(withOpacity(Palette::yellow, 0.35))
                          .tag(QStringLiteral("hero.yellowCircle"))
                          .frame(260, std::nullopt)
                          .offset(700, 110),
                      heroRow(state, *r).padding(28),
                  })
        .frame(std::nullopt, cardHeight)
        .clipShape(RoundedRectangle(26, CornerStyle::continuous))
        .shadow(withOpacity(Palette::accent, 0.28), 24, 0, 10)
        .tag(QStringLiteral("hero"));
}

} // namespace vesklar
