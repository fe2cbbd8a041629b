// Section slots: titles, symbols, tints, captions and share cards; the conditions of the
// conditional slots are checked on every build, so a year change can show or hide them.
#include "ui/report/report_sections.hpp"

#include "ui/kit/palette.hpp"
#include "ui/kit/section.hpp"
#include "ui/kit/ui_text.hpp"
#include "ui/report/report_texts.hpp"
#include "ui/report/section_contents.hpp"

namespace vesklar {

using namespace platform;

namespace {

// Slots are brace-initialised with as few members as they need. Trailing members that are left out
// are value-initialised, so a slot without a caption or share card gets empty optionals, and its
// section then shows neither.
struct Slot {
    const char* tag;
    const char* title;
    const char* icon;
    QColor tint;
    std::optional<QString> caption;
    std::optional<ShareCard> share;
};

// Used for every fixed literal: titles, symbol names, tags and captions, all converted from UTF-8
// the same way.
QString words(const char* s) {
    return uiText(s);
}

// Two sections side by side, sharing the row's width.
View pair(View leading, View trailing) {
    // Top alignment keeps two sections of different heights level at their headers, with a
    // 20-point gap between them.
    return HStack(VAlign::top, 20, {std::move(leading), std::move(trailing)});
}

} // namespace

View ReportSections::body() const {
    const AnalysisResult& r = result;
    // Each section's tag comes from the slot's tag field, not its title. For example, "Busiest
    // days" is tagged "section.busiestDays". The lambda captures this so every section reaches the
    // same onShare.
    auto section = [this](const Slot& s, View content) {
        return View(Section{words(s.title), words(s.icon), s.tint, s.caption, s.share,
                            std::move(content), onShare})
            .tag(QStringLiteral("section.") + words(s.tag));
    };

    // A default View is empty. A conditional slot that fails its test stays empty and still takes
    // its place in the Group, so the order of the others doesn't move.
    View groupChats;
    if (!r.topGroups.empty())
        groupChats = section({"groupChats", "Group chats", "person.3.fill", Palette::orange},
                             groupChatsContent(r, names));
    View monthByMonth;
    // A single month makes no chart. The caption is empty unless an all-time report has more
    // months than the chart keeps.
    if (r.byMonth.size() >= 2)
        monthByMonth = section({"monthByMonth", "Month by month", "chart.bar.fill", Palette::green,
                                reportText::monthCaption(r)},
                               monthByMonthChart(r));
    View newPeople;
    // Only an all-time report, with no year set, can span years, and at least two years are needed
    // to compare.
    if (!r.year && r.newPeopleByYear.size() >= 2)
        newPeople =
            section({"newPeople", "New people each year", "person.badge.plus", Palette::green},
                    newPeopleContent(r));

    // The order of this list is the order on screen. Five single sections always appear, three are
    // conditional and four are pairs.
    return Group({
        section({"topPeople", "Who you talk to most", "person.2.fill", Palette::accent,
                 std::nullopt, ShareCard::topPeople},
                topPeopleContent(r, names)),
        groupChats,
        section({"whenYouText", "When you text", "clock.fill", Palette::orange,
                 reportText::nightCaption(r), ShareCard::peakHour},
                whenYouTextCharts(r)),
        monthByMonth,
        pair(section({"busiestDays", "Busiest days", "flame.fill", Palette::accent, std::nullopt,
                      ShareCard::sentCount},
                     busiestDaysContent(r)),
             section({"longestStreaks", "Longest streaks", "bolt.fill", Palette::orange,
                      words("Consecutive days with a text either way."), ShareCard::streak},
                     longestStreaksContent(r, names))),
        pair(section({"fastestRepliers", "Fastest to reply to you", "hare.fill", Palette::green,
                      words("Median, threads with 50+ messages."), ShareCard::replyTime},
                     fastestRepliersContent(r, names)),
             section({"slowestRepliers", "Slowest to reply to you", "tortoise.fill",
                      Palette::accent, words("Replies over a day are ignored.")},
                     slowestRepliersContent(r, names))),
        pair(section({"leftOnReadByYou", "You left on read", "eye.slash.fill", Palette::accent,
                      words("Unanswered for a week or more.")},
                     leftOnReadByYouContent(r, names)),
             section({"leftYouOnRead", "Left you on read", "eye.fill", Palette::orange,
                      words("Their turn, for a week or more.")},
                     leftYouOnReadContent(r, names))),
        section({"doubleTexted", "Most double-texted", "text.bubble.fill", Palette::orange,
                 words("Three or more in a row before they replied."), ShareCard::doubleText},
                doubleTextedContent(r, names)),
        section({"emoji", "Your emoji", "face.smiling.fill", Palette::orange, std::nullopt,
                 ShareCard::emoji},
                emojiContent(r)),
        pair(section({"laugh", "How you laugh", "sparkles", Palette::accent, std::nullopt,
                      ShareCard::laugh},
                     laughContent(r)),
             section({"reactions", "Reactions", "heart.fill", Palette::accent,
                      words("Tapbacks sent \u00B7 received")},
                     reactionsContent(r))),
        newPeople,
        section({"words", "Words you use most", "textformat", Palette::orange}, wordsContent(r)),
    });
}

} // namespace vesklar
