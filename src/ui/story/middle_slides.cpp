// Slides reply, emoji, laugh and double text.
#include "ui/story/middle_slides.hpp"

#include "engine/formatters.hpp"
#include "ui/story/story_effects.hpp"
#include "ui/story/story_style.hpp"
#include "ui/story/story_texts.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/ui_text.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

// The second figure is smaller (72 against 92) and is set apart by an 18-point spacer. The
// fastest-replier line is added only when `fastestReplierLine` returns a value.
Views replySlide(const StoryCanvas& c) {
    const bool dark = c.dark();
    const double t = c.t;
    Views v{
        reveal(headline("You reply in a median of", 34, dark), t, 0.1),
        reveal(bigNumber(uiText(formatMinutes(c.r.overallMyMedianReplyMin)), 92, dark), t, 0.5),
        Spacer().frame(std::nullopt, 18),
        reveal(headline("People reply to you in", 28, dark), t, 2.0),
        reveal(bigNumber(uiText(formatMinutes(c.r.overallTheirMedianReplyMin)), 72, dark), t, 2.4),
    };
    if (auto line = storyText::fastestReplierLine(c.r, c.names))
        v.push_back(reveal(bodyLine(*line, 19, dark), t, 3.6));
    return v;
}

// One item per entry, staggered by offset, followed by a closing line revealed at 3.4.
Views emojiSlide(const StoryCanvas& c, std::span<const CountItem> items) {
    const bool dark = c.dark();
    Views v{reveal(headline("Your emoji", 34, dark), c.t, 0.1)};
    for (std::size_t i = 0; i < items.size(); ++i)
        v.push_back(emojiItem(int(i), items[i].label, items[i].count, c));
    v.push_back(reveal(bodyLine(storyText::emojiClosingLine(c.r), 19, dark), c.t, 3.4));
    return v;
}

// The start is `s` = 0.6 + 0.7·offset, so offsets 0, 1 and 2 start at 0.6, 1.3 and 2.0. The first
// item is drawn larger (118 and 56 against 88 and 44). The count and its reveal both use `s` +
// 0.2, so the number follows its emoji.
View emojiItem(int offset, const std::string& label, std::int64_t count, const StoryCanvas& c) {
    const double s = 0.6 + 0.7 * offset;
    const bool first = offset == 0;
    const View emoji = popInEffect(Text(uiText(label))
                                       .font(Font::system(first ? 118 : 88))
                                       .tag("emoji" + QString::number(offset)),
                                   c.t, s, 0.7);
    const View number = oneLine(Text(countText(countUp(count, c.t, s + 0.2, 1.0)))
                                    .font(Font::rounded(first ? 56 : 44, Weight::heavy))
                                    .foreground(slideAccent(c.dark())))
                            .tag("count" + QString::number(offset));
    return HStack(VAlign::center, 22, {emoji, reveal(number, c.t, s + 0.2)});
}

// At most four rows are shown, however many laugh entries the result holds.
Views laughSlide(const StoryCanvas& c) {
    Views v{reveal(headline("How you laugh", 34, c.dark()), c.t, 0.1)};
    const std::size_t rows = std::min<std::size_t>(c.r.laugh.size(), 4);
    for (std::size_t i = 0; i < rows; ++i)
        v.push_back(laughRow(int(i), c.r.laugh[i].label, c.r.laugh[i].count, c));
    return v;
}

// The start is 0.5 + 0.5·index, so rows 0 to 3 start at 0.5, 1.0, 1.5 and 2.0. The row's reveal
// and its count both use this same start.
View laughRow(int index, const std::string& label, std::int64_t count, const StoryCanvas& c) {
    const double s = 0.5 + 0.5 * index;
    const bool dark = c.dark();
    const View text = oneLine(
        Text(uiText(label)).font(Font::rounded(44, Weight::bold)).foreground(storyTextColor(dark)));
    const View number = oneLine(Text(countText(countUp(count, c.t, s, 1.0)))
                                    .font(Font::rounded(40, Weight::heavy))
                                    .foreground(slideAccent(dark)))
                            .tag("laughCount" + QString::number(index));
    return reveal(HStack(VAlign::center, {text, Spacer(), number}), c.t, s)
        .tag("laugh" + QString::number(index));
}

// The number is revealed at 0.6 and counts up from 0.7. The word "times" and the closing line
// follow at 1.6 and 2.5.
Views doubleTextSlide(const StoryCanvas& c, const PersonStat& person) {
    const bool dark = c.dark();
    const double t = c.t;
    return {
        reveal(headline("You double-texted " + styledName(c.names, person.name), 34, dark), t, 0.1),
        reveal(bigNumber(plainDigits(countUp(person.doubleTexts, t, 0.7, 1.5)), 170, dark), t, 0.6),
        reveal(headline("times", 32, dark), t, 1.6),
        reveal(bodyLine("Three or more in a row before they answered. No regrets.", 19, dark), t,
               2.5),
    };
}

} // namespace vesklar
