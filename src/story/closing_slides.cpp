// Slides left on read and outro.
#include "story/closing_slides.hpp"

#include "engine/formatters.hpp"
#include "engine/name_style.hpp"
#include "story/confetti.hpp"
#include "story/story_style.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/palette.hpp"

#include <limits>

namespace vesklar {

using namespace platform;

namespace {

// Converts std::string to QString.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A damaged cache could hold counts whose sum does not fit; show the largest value instead.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    // __builtin_add_overflow stores the wrapped sum and returns true on overflow. Signed addition
    // overflows only when both operands share a sign, so a's sign picks the bound: max + 1 gives
    // max, and min + (-1) gives min.
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return a > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

View groupLabel(const char* text, QColor color) {
    return Text(text).font(Font::rounded(12, Weight::bold)).tracking(2).foreground(color);
}

// A label, then one waitingRow per person, each shown 0.4 later than the one before. With
// firstStart 0.6 and three people, the rows appear at 0.6, 1.0 and 1.4.
View group(const char* label, QColor color, std::span<const PersonStat> people, double firstStart,
           const StoryCanvas& c) {
    Views rows{groupLabel(label, color)};
    for (std::size_t i = 0; i < people.size(); ++i)
        rows.push_back(waitingRow(people[i], firstStart + 0.4 * double(i), c));
    return VStack(HAlign::leading, 8, std::move(rows));
}

} // namespace

// The headline appears at 0.1, then each group whose span is not empty, then the closing line at
// 4.2. With three people in each group (0.6 to 1.4 and 2.4 to 3.2), that closing line still comes
// last. An empty span drops its whole group, label included.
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

// Accent colour; its rows start at 0.6.
View waitingOnGroup(std::span<const PersonStat> people, const StoryCanvas& c) {
    return group("STILL WAITING ON", slideAccent(c.dark()), people, 0.6, c);
}

// Green; its rows start at 2.4, after the first group's three rows have appeared.
View waitingOnYouGroup(std::span<const PersonStat> people, const StoryCanvas& c) {
    return group("STILL WAITING ON YOU", Palette::green, people, 2.4, c);
}

// The name is held to one line, so a long name is cut short instead of pushing the day count. The
// Spacer keeps the days at the trailing edge.
View waitingRow(const PersonStat& person, double start, const StoryCanvas& c) {
    const bool dark = c.dark();
    const View name = Text(qs(nameStyle::display(c.names, person.name)))
                          .font(Font::rounded(28, Weight::bold))
                          .foreground(storyTextColor(dark))
                          .lineLimit(1);
    const View days = Text(plainDigits(person.daysSinceLast) + " days")
                          .font(Font::rounded(20, Weight::semibold))
                          .foreground(storySecondaryColor(dark));
    return reveal(HStack(VAlign::center, {name, Spacer(), days}), c.t, start);
}

// The confetti's darkness comes from the outro kind through isDarkSlide, not from c.dark(). It is
// returned as a separate layer, and slideContent stacks it behind the body.
std::pair<View, View> outroLayers(const StoryCanvas& c, const PersonalityProfile& profile) {
    return {Confetti{c.t, isDarkSlide(StorySlide::Kind::outro)}.view(), outroSlide(c, profile)};
}

View outroSlide(const StoryCanvas& c, const PersonalityProfile& profile) {
    const bool dark = c.dark();
    const double t = c.t;
    // With a year set, the title reads "That was your <year>."; without one, it uses the all-time
    // wording.
    const QString title = c.r.year ? "That was your " + plainDigits(*c.r.year) + "."
                                   : QString("That's your texting life.");
    return VStack(HAlign::leading, 14,
                  {
                      popInEffect(Text(qs(profile.emoji)).font(Font::system(64)), t, 0.2, 0.6),
                      reveal(headline(title, 44, dark), t, 0.5),
                      outroSummary(c, profile).padding(Edge::top, 8),
                      reveal(bodyLine("Made with Vesklar. Runs on your Mac. Nothing leaves it.", 19,
                                      dark),
                             t, 3.6),
                  })
        .maxWidth(infinity, Alignment::leading());
}

View outroSummary(const StoryCanvas& c, const PersonalityProfile& profile) {
    const auto& r = c.r;
    // Each row keeps a fixed start time, from 1.2 to 2.7 in steps of 0.3, whether or not the rows
    // before it were added. A skipped optional row therefore leaves a pause in the reveal timing,
    // but no gap in the layout.
    Views lines{summaryRow(formattedCount(saturatingSum(r.sent, r.received)) + " messages", 1.2, c)};
    if (!r.topPeople.empty())
        lines.push_back(summaryRow(
            "Top person: " + qs(nameStyle::display(c.names, r.topPeople.front().name)), 1.5, c));
    lines.push_back(summaryRow("Peak hour: " + hourLabel(peakHour(r)), 1.8, c));
    if (!r.emojiTop.empty())
        lines.push_back(summaryRow("Favorite emoji: " + qs(r.emojiTop.front().label), 2.1, c));
    if (r.overallMyMedianReplyMin)
        lines.push_back(
            summaryRow("Median reply: " + qs(formatMinutes(r.overallMyMedianReplyMin)), 2.4, c));
    lines.push_back(summaryRow("Personality: " + qs(profile.title), 2.7, c));
    return VStack(HAlign::leading, 8, std::move(lines));
}

View summaryRow(const QString& text, double start, const StoryCanvas& c) {
    const bool dark = c.dark();
    const View dot = Circle().fill(slideAccent(dark)).frame(8, 8);
    const View label = Text(text)
                           .font(Font::rounded(22, Weight::semibold))
                           .foreground(storyTextColor(dark))
                           .lineLimit(1);
    return reveal(HStack(VAlign::center, 10, {dot, label}), c.t, start, 0.7, 14);
}

} // namespace vesklar
