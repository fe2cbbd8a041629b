// Slides intro, totals, personality, top person, top people, hours and streak.
#include "ui/story/opening_slides.hpp"

#include "engine/derived.hpp"
#include "ui/story/story_effects.hpp"
#include "ui/story/story_style.hpp"
#include "ui/story/story_texts.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/ui_text.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar {

using namespace platform;

namespace {

// The hour chart's height: the busiest hour's bar.
constexpr double hourChartHeight = 170;

// 1 − (1 − clamp01(x))³: how far a bar has grown.
double grown(double x) {
    // A cubic ease-out of the bar's progress: x = 0.5 gives 1 − 0.5³ = 0.875, so a bar is
    // seven-eighths grown halfway through; x at or below 0 (or NaN) gives 0, and x at or above 1
    // gives 1.
    return 1 - std::pow(1 - clamp01(x), 3);
}

} // namespace

Views introSlide(const StoryCanvas& c) {
    const bool dark = c.dark();
    Views v{
        popIn(c.t, 0.1, 0.6, 110),
        reveal(headline(storyText::introTitle(c.r), 52, dark), c.t, 0.6),
    };
    // The date line is added only when introDateLine yields one; otherwise the slide has just the
    // pop-in and the title.
    if (auto line = storyText::introDateLine(c.r))
        v.push_back(reveal(bodyLine(*line, 19, dark), c.t, 1.3));
    return v;
}

Views totalsSlide(const StoryCanvas& c) {
    const bool dark = c.dark();
    const double t = c.t;
    // The sent counter runs from 0.3 s to 2.1 s, so the "and received" block (2.2 s) and its
    // counter (2.4 s to 4.0 s) begin only once it has settled, and the closing line follows at 3.8
    // s.
    return {
        reveal(headline("You sent", 34, dark), t, 0.1),
        reveal(bigNumber(countText(countUp(c.r.sent, t, 0.3, 1.8)), 118, dark), t, 0.2),
        reveal(headline("texts", 34, dark), t, 0.4),
        Spacer().frame(std::nullopt, 26),
        reveal(headline("and received", 34, dark), t, 2.2),
        reveal(bigNumber(countText(countUp(c.r.received, t, 2.4, 1.6)), 96, dark), t, 2.3),
        reveal(bodyLine(storyText::totalsAcrossLine(c.r), 19, dark), t, 3.8),
    };
}

Views personalitySlide(const StoryCanvas& c, const PersonalityProfile& profile) {
    const bool dark = c.dark();
    const double t = c.t;
    return {
        reveal(bodyLine("Your texting personality is", 19, dark), t, 0.1),
        popInEffect(Text(uiText(profile.emoji)).font(Font::system(150)), t, 0.5, 0.8),
        reveal(headline(uiText(profile.title), 48, dark), t, 1.1),
        reveal(bodyLine(uiText(profile.blurb), 19, dark), t, 1.8),
    };
}

Views topPersonSlide(const StoryCanvas& c, const PersonStat& person) {
    const bool dark = c.dark();
    const double t = c.t;
    // The name is revealed at 1.4 s over 0.9 s, and its counter runs from 1.8 s to 3.4 s, just
    // before the body line at 3.2 s.
    return {
        reveal(headline("One person stood out.", 34, dark), t, 0.1),
        Spacer().frame(std::nullopt, 10),
        reveal(headline(styledName(c.names, person.name), 60, dark), t, 1.4, 0.9),
        reveal(bigNumber(countText(countUp(person.total, t, 1.8, 1.6)), 96, dark), t, 1.7),
        reveal(bodyLine(storyText::topPersonLine(person), 19, dark), t, 3.2),
    };
}

Views topPeopleSlide(const StoryCanvas& c, std::span<const PersonStat> people, std::int64_t peak) {
    // One title, then one row per entry in the given order; row i appears at 0.7 + 0.55·i seconds,
    // so five rows finish arriving after 2.9 s.
    Views v{reveal(headline(storyText::topPeopleTitle(people.size()), 34, c.dark()), c.t, 0.1)};
    for (std::size_t i = 0; i < people.size(); ++i)
        v.push_back(topPersonRow(int(i), people[i], c, peak));
    return v;
}

View topPersonRow(int index, const PersonStat& person, const StoryCanvas& c, std::int64_t peak) {
    const bool dark = c.dark();
    // The row's start time: index 2 gives 0.7 + 1.1 = 1.8 s, and its bar and counter start 0.15 s
    // later.
    const double s = 0.7 + 0.55 * index;
    // The row's full width: the canvas less its insets.
    const double rowWidth = StoryCanvas::width - 2 * c.pad;
    // The bar's final length scales with the share of the peak: with pad 44 the row is 452 points,
    // so a total of half the peak ends at 226. The max with 1 keeps a zero peak from dividing by
    // zero.
    const double full = double(person.total) * rowWidth / double(std::max<std::int64_t>(peak, 1));
    // The bar grows over 0.8 s from s + 0.15 and is never shorter than 12 points, so a row still
    // shows a stub before it grows and when its total is zero.
    const double barWidth = std::max(grown((c.t - (s + 0.15)) / 0.8) * full, 12.0);
    const QColor accent = slideAccent(dark);
    const View label = Text(storyText::topPersonLabel(index, c.names, person))
                           .font(Font::rounded(24, Weight::bold))
                           .foreground(storyTextColor(dark))
                           .lineLimit(1);
    const View counter = oneLine(Text(countText(countUp(person.total, c.t, s + 0.15, 0.9)))
                                     .font(Font::rounded(20, Weight::semibold))
                                     .foreground(storySecondaryColor(dark)));
    const View bar = Capsule()
                         .fill(index == 0 ? accent : withOpacity(accent, 0.65))
                         .frame(barWidth, 16)
                         .tag("bar" + QString::number(index));
    return reveal(
        VStack(HAlign::leading, 7, {HStack(VAlign::center, {label, Spacer(), counter}), bar}), c.t,
        s);
}

Views hoursSlide(const StoryCanvas& c, std::int64_t peak, double nightShare) {
    const bool dark = c.dark();
    const double t = c.t;
    Views bars;
    bars.reserve(24);
    // One bar per hour, 0 to 23, in a bottom-aligned row.
    for (int h = 0; h < 24; ++h)
        bars.push_back(storyHourBar(h, c, peak));
    return {
        reveal(headline("Your peak hour", 34, dark), t, 0.1),
        reveal(bigNumber(hourLabel(peakHour(c.r)), 104, dark), t, 0.5),
        HStack(VAlign::bottom, 5, std::move(bars))
            .frame(std::nullopt, hourChartHeight, Alignment::bottom()),
        reveal(hourAxisLabels(c), t, 1.4),
        reveal(bodyLine(storyText::hoursLine(c.r, nightShare), 19, dark), t, 3.0),
    };
}

View storyHourBar(int hour, const StoryCanvas& c, std::int64_t peak) {
    const QColor accent = slideAccent(c.dark());
    // An hour's bar reaches its count's share of 170 points; an hour whose count equals the peak
    // fills the chart.
    const double full =
        double(hourCount(c.r, hour)) * hourChartHeight / double(std::max<std::int64_t>(peak, 1));
    // Bars start one after another, hour h at 1.0 + 0.05·h s (hour 23 at 2.15 s), each growing
    // over 0.6 s and never lower than 4 points.
    const double height = std::max(grown((c.t - (1.0 + 0.05 * hour)) / 0.6) * full, 4.0);
    return RoundedRectangle(3)
        .fill(hour == peakHour(c.r) ? accent : withOpacity(accent, 0.4))
        .frame(std::nullopt, height)
        .tag("hour" + QString::number(hour));
}

View hourAxisLabels(const StoryCanvas& c) {
    const auto label = [&](const char* s) {
        return Text(s).font(Font::rounded(11)).foreground(storySecondaryColor(c.dark()));
    };
    // The spacers push the labels to the left edge, the centre and the right edge, under the
    // first, middle and last bars.
    return HStack(VAlign::center,
                  {label("12 am"), Spacer(), label("noon"), Spacer(), label("11 pm")});
}

Views streakSlide(const StoryCanvas& c, const PersonStat& person) {
    const bool dark = c.dark();
    const double t = c.t;
    return {
        reveal(headline("Longest streak", 34, dark), t, 0.1),
        reveal(bigNumber(plainDigits(countUp(person.longestStreakDays, t, 0.5, 1.5)), 170, dark), t,
               0.4),
        reveal(headline("days in a row with " + styledName(c.names, person.name), 32, dark), t,
               1.6),
        reveal(bodyLine("Not a single day without a text either way.", 19, dark), t, 2.6),
    };
}

} // namespace vesklar
