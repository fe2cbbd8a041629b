// Slides left on read and outro.
#include "ui/story/closing_slides.hpp"

#include "ui/story/confetti.hpp"
#include "ui/story/story_style.hpp"
#include "ui/story/story_texts.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_text.hpp"

namespace vesklar {

using namespace platform;

namespace {

// Group headings are bold 12-point text with letter tracking 2, in the colour of their group.
View groupLabel(const char* text, QColor color) {
    return Text(text).font(Font::rounded(12, Weight::bold)).tracking(2).foreground(color);
}

// Rows are staggered by 0.4 per index from `firstStart`, so three rows starting from 0.6 begin at
// 0.6, 1.0 and 1.4.
View group(const char* label, QColor color, std::span<const PersonStat> people, double firstStart,
           const StoryCanvas& c) {
    Views rows{groupLabel(label, color)};
    for (std::size_t i = 0; i < people.size(); ++i)
        rows.push_back(waitingRow(people[i], firstStart + 0.4 * double(i), c));
    return VStack(HAlign::leading, 8, std::move(rows));
}

} // namespace

// An empty list drops its whole group, heading included. The closing line always comes last, at
// 4.2, after the last row of the second group: with three entries starting from 2.4, that row
// begins at 3.2.
Views leftOnReadSlide(const StoryCanvas& c, std::span<const PersonStat> leftYouOnRead,
                      std::span<const PersonStat> leftOnReadByYou) {
    const bool dark = c.dark();
    Views v{reveal(headline("Left on read", 34, dark), c.t, 0.1)};
    if (!leftYouOnRead.empty())
        v.push_back(waitingOnGroup(leftYouOnRead, c));
    if (!leftOnReadByYou.empty())
        v.push_back(waitingOnYouGroup(leftOnReadByYou, c));
    v.push_back(reveal(bodyLine("Maybe text them back.", 19, dark), c.t, 4.2));
    return v;
}

// The heading colour follows the slide's accent for dark or light, while the other group is always
// green.
View waitingOnGroup(std::span<const PersonStat> people, const StoryCanvas& c) {
    return group("STILL WAITING ON", slideAccent(c.dark()), people, 0.6, c);
}

View waitingOnYouGroup(std::span<const PersonStat> people, const StoryCanvas& c) {
    return group("STILL WAITING ON YOU", Palette::green, people, 2.4, c);
}

// The name is capped at one line and the spacer pushes the day count to the trailing edge. The tag
// uses the person's key rather than the styled name, so the row keeps the same tag whichever name
// style is chosen.
View waitingRow(const PersonStat& person, double start, const StoryCanvas& c) {
    const bool dark = c.dark();
    const View name = Text(styledName(c.names, person.name))
                          .font(Font::rounded(28, Weight::bold))
                          .foreground(storyTextColor(dark))
                          .lineLimit(1);
    const View days = oneLine(Text(storyText::daysText(person.daysSinceLast))
                                  .font(Font::rounded(20, Weight::semibold))
                                  .foreground(storySecondaryColor(dark)));
    return reveal(HStack(VAlign::center, {name, Spacer(), days}), c.t, start)
        .tag("row:" + uiText(person.key));
}

// The confetti's dark flag comes from the outro slide kind, not from `c.dark()`. The pair is
// ordered back to front, so the column is drawn over the confetti.
std::pair<View, View> outroLayers(const StoryCanvas& c, const PersonalityProfile& profile) {
    return {Confetti{c.t, isDarkSlide(StorySlide::Kind::outro)}.view(), outroSlide(c, profile)};
}

// The emoji pops in first at 0.2, then the title at 0.5, then the summary rows at their own start
// times, and the closing credit last at 3.6.
View outroSlide(const StoryCanvas& c, const PersonalityProfile& profile) {
    const bool dark = c.dark();
    const double t = c.t;
    Views elements{
        popInEffect(Text(uiText(profile.emoji)).font(Font::system(64)), t, 0.2, 0.6),
        reveal(headline(storyText::outroTitle(c.r), 44, dark), t, 0.5),
        outroSummary(c, profile).padding(Edge::top, 8),
        reveal(bodyLine("Made with Vesklar. Runs on your Mac. Nothing leaves it.", 19, dark), t,
               3.6),
    };
    return slideColumn(14, std::move(elements));
}

// Each row keeps the start time that `outroSummaryLines` gives its line, in the order the lines
// are returned.
View outroSummary(const StoryCanvas& c, const PersonalityProfile& profile) {
    Views rows;
    for (const auto& line : storyText::outroSummaryLines(c.r, c.names, profile))
        rows.push_back(summaryRow(line.text, line.start, c));
    return VStack(HAlign::leading, 8, std::move(rows));
}

// The tag carries the start time to one decimal, so a row starting at 1.8 is tagged "summary1.8".
View summaryRow(const QString& text, double start, const StoryCanvas& c) {
    const bool dark = c.dark();
    const View dot = Circle().fill(slideAccent(dark)).frame(8, 8);
    const View label = Text(text)
                           .font(Font::rounded(22, Weight::semibold))
                           .foreground(storyTextColor(dark))
                           .lineLimit(1);
    const View row =
        HStack(VAlign::center, 10, {dot, label}).tag("summary" + QString::number(start, 'f', 1));
    return reveal(row, c.t, start, 0.7, 14);
}

} // namespace vesklar
