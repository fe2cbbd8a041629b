// The twelve section slots: which show, in what order and arrangement, their share cards, the
// limits of every list, the empty notes and the name style in the rows.
#include "fixtures/sample_results.hpp"
#include "report_test_support.hpp"
#include "ui/kit/dual_bars.hpp"
#include "ui/kit/labels.hpp"
#include "ui/report/report_sections.hpp"
#include "ui/report/section_contents.hpp"

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

// The sixteen section tags, in the order the report stacks them; shownSections and allBut both
// walk this array, so every expected list in the presence test keeps this order.
const char* const allSections[] = {
    "topPeople",       "groupChats",     "whenYouText",     "monthByMonth",
    "busiestDays",     "longestStreaks", "fastestRepliers", "slowestRepliers",
    "leftOnReadByYou", "leftYouOnRead",  "doubleTexted",    "emoji",
    "laugh",           "reactions",      "newPeople",       "words"};

// Wraps the sections in a leading-aligned column with 34 between items, passes no share handler,
// lays it out 880 wide in 20000 of height and returns the rect of every tagged view.
Rects sectionRects(const AnalysisResult& r, NameStyle names = NameStyle::first) {
    return tagRects(VStack(HAlign::leading, 34, {ReportSections{r, names, {}}}), {880, 20000});
}

// A section counts as shown when its "section.<name>" tag received a rect; because the loop
// follows allSections, the result tells which sections are present, not where they sit.
std::vector<std::string> shownSections(const AnalysisResult& r) {
    const Rects rects = sectionRects(r);
    std::vector<std::string> out;
    for (const char* name : allSections)
        if (rects.count(QStringLiteral("section.") + name))
            out.push_back(name);
    return out;
}

// Builds the expected list as allSections without the hidden names, keeping allSections' order so
// it compares directly with shownSections; a hidden name that is not in allSections has no effect.
std::vector<std::string> allBut(std::initializer_list<std::string> hidden) {
    std::vector<std::string> out;
    for (const char* name : allSections)
        if (std::find(hidden.begin(), hidden.end(), name) == hidden.end())
            out.push_back(name);
    return out;
}

// Each case changes one field of the rich result and expects only the slot that depends on it to
// disappear: monthByMonth needs at least two months (one hides it, two show it), groupChats needs
// a group, and newPeople needs more than one year of counts. The empty result loses exactly these
// three, while the other thirteen stay and fall back to notes or zero content.
TEST(ReportSectionsTest, ConditionalSlotsFollowTheSummary) {
    AnalysisResult oneMonth = richResult();
    // One month of counts, from the same helper the two-month case calls with a count of 2.
    oneMonth.byMonth = months(2024, 3, 1);
    AnalysisResult noGroups = richResult();
    noGroups.topGroups.clear();
    AnalysisResult oneNewYear = richResult();
    // resize(1) keeps only the first year's entry, so the list is no longer empty, but it still
    // has too few years to show.
    oneNewYear.newPeopleByYear.resize(1);
    AnalysisResult twoMonths = richResult();
    twoMonths.byMonth = months(2024, 3, 2);

    const struct {
        const char* name;
        AnalysisResult result;
        std::vector<std::string> shown;
    } cases[] = {
        {"rich", richResult(), allBut({})},
        // Several years of new people, but a single year never shows them.
        {"one year", yearResult(2024), allBut({"newPeople"})},
        {"one month", oneMonth, allBut({"monthByMonth"})},
        {"two months", twoMonths, allBut({})},
        {"no groups", noGroups, allBut({"groupChats"})},
        {"one year of new people", oneNewYear, allBut({"newPeople"})},
        {"empty", emptyResult(), allBut({"groupChats", "monthByMonth", "newPeople"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownSections(c.result), c.shown) << c.name;
}

// Geometry of the rich report: each row starts 34 below the lowest edge of the row above and at x
// 0. A single slot spans the full 880, while a pair splits it into two 430-wide slots 20 apart
// (430 + 20 + 430 = 880), with their tops aligned.
TEST(ReportSectionsTest, SlotsStackInOrderWithPairsSideBySide) {
    const Rects r = sectionRects(richResult());
    auto rect = [&](const char* name) { return rectOf(r, QStringLiteral("section.") + name); };
    const std::vector<std::vector<const char*>> rows = {{"topPeople"},
                                                        {"groupChats"},
                                                        {"whenYouText"},
                                                        {"monthByMonth"},
                                                        {"busiestDays", "longestStreaks"},
                                                        {"fastestRepliers", "slowestRepliers"},
                                                        {"leftOnReadByYou", "leftYouOnRead"},
                                                        {"doubleTexted"},
                                                        {"emoji"},
                                                        {"laugh", "reactions"},
                                                        {"newPeople"},
                                                        {"words"}};
    // Starting one spacing above the first slot makes the first row's check hold whatever the
    // vertical offset, so centring the root in its 20000-high bounds does not move the expected
    // positions.
    qreal bottom = rect("topPeople").top() - 34; // the root is centred in its bounds
    for (const auto& row : rows) {
        const QRectF first = rect(row.front());
        qreal rowBottom = first.bottom();
        EXPECT_NEAR(first.top(), bottom + 34, 0.01) << row.front(); // the column's spacing
        EXPECT_NEAR(first.left(), 0, 0.01) << row.front();
        if (row.size() == 1) {
            EXPECT_NEAR(first.width(), 880, 0.01) << row.front();
        } else {
            const QRectF second = rect(row.back());
            EXPECT_NEAR(second.top(), first.top(), 0.01) << row.back(); // aligned at the top
            EXPECT_NEAR(first.width(), 430, 0.01) << row.front();
            EXPECT_NEAR(second.width(), 430, 0.01) << row.back();
            EXPECT_NEAR(second.left(), first.right() + 20, 0.01) << row.back();
            // A paired row advances by the taller of its two slots, because the next item in the
            // column starts below the whole row.
            rowBottom = std::max(rowBottom, second.bottom());
        }
        bottom = rowBottom;
    }
}

// Lays out the rich report and taps every node that has a tap action, in placement order; the
// callback records each card, so the expected list gives both the set of share buttons and their
// order on screen, eight in all.
TEST(ReportSectionsTest, ShareButtonsOpenTheirCards) {
    std::vector<ShareCard> opened;
    const View sections = VStack(HAlign::leading, 34,
                                 {ReportSections{richResult(), NameStyle::first,
                                                 [&](ShareCard c) { opened.push_back(c); }}});
    // The check skips nodes whose action pointer is null and nodes that hold an empty function.
    for (const PlacedNode& n : placedNodes(sections, {880, 20000}))
        if (const auto* action = n.node->tapAction(); action && *action)
            (*action)();
    const std::vector<ShareCard> want = {
        ShareCard::topPeople, ShareCard::peakHour,   ShareCard::sentCount, ShareCard::streak,
        ShareCard::replyTime, ShareCard::doubleText, ShareCard::emoji,     ShareCard::laugh};
    EXPECT_EQ(opened, want);
}

// How many rows a content shows: tags "<prefix>.<i>" from 0 up.
size_t rowsShown(const View& content, const QString& prefix) {
    // Rows are counted from "<prefix>.0" upward and the count stops at the first missing index, so
    // a gap in the tags would hide every row after it.
    const Rects r = tagRects(content, {880, 4000});
    size_t n = 0;
    while (r.count(prefix + "." + QString::number(n)))
        ++n;
    return n;
}

TEST(ReportSectionsTest, ListsKeepTheirLimits) {
    AnalysisResult r = richResult();
    // Longer lists than any limit, so every cut shows.
    r.leftYouOnRead = r.topPeople;
    r.laugh.push_back({"hah", 3});
    const NameStyle n = NameStyle::first;
    // Each widget tags its rows differently: split bars by their area, ranked bars by their track,
    // people lists by their name, and the emoji grid by its cell. Each case therefore names the
    // prefix it counts.
    const struct {
        const char* name;
        View content;
        QString prefix;
        size_t rows;
    } cases[] = {
        {"top people: first 15 of 20", topPeopleContent(r, n), "dualBars.area", 15},
        {"groups: first 8 of 10", groupChatsContent(r, n), "rankedBars.track", 8},
        {"busiest days: all 5", busiestDaysContent(r), "rankedBars.track", 5},
        {"streaks: 5 of the 6 longer than a day", longestStreaksContent(r, n), "rankedBars.track",
         5},
        {"fastest: first 6 of 8", fastestRepliersContent(r, n), "peopleList.name", 6},
        {"slowest: first 6 of 8", slowestRepliersContent(r, n), "peopleList.name", 6},
        {"left on read by you: 6 of 8", leftOnReadByYouContent(r, n), "peopleList.name", 6},
        {"left you on read: 6 of 20", leftYouOnReadContent(r, n), "peopleList.name", 6},
        {"double texts: first 6 of 8", doubleTextedContent(r, n), "rankedBars.track", 6},
        {"emoji: first 12 of 14", emojiContent(r), "emojiGrid.cell", 12},
        {"laughs: all 6", laughContent(r), "rankedBars.track", 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowsShown(c.content, c.prefix), c.rows) << c.name;

    // Streaks of a single day are left out, the rest keep their order.
    AnalysisResult s = emptyResult();
    // Entries k0 and k2 have one-day streaks and are dropped. k1, k3 and k4 remain in input order,
    // giving three rows with "9 days" first and "2 days" last.
    const int64_t days[] = {1, 9, 1, 4, 2};
    for (size_t i = 0; i < std::size(days); ++i) {
        PersonStat p = person("k" + std::to_string(i), "Person", 1, 1);
        p.longestStreakDays = days[i];
        s.longestStreaks.push_back(p);
    }
    const std::vector<RankedBars::Row> rows = streakRows(s, n);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, QString("k1"));
    EXPECT_EQ(rows[0].text, QString("9 days"));
    EXPECT_EQ(rows[2].text, QString("2 days"));
}

// Without Contacts nobody has a name: every section of named people whose list is empty says
// so, instead of stating an empty list as a fact about the user.
TEST(ReportSectionsTest, WithoutContactsEmptyPeopleSectionsShowTheContactsNote) {
    // Names are unavailable, but the thread and message counts are nonzero. The empty people lists
    // must therefore be blamed on the missing names, and each people section shows the contacts
    // note instead of its own empty note.
    AnalysisResult r = emptyResult();
    r.contactsNamed = false;
    r.oneOnOneThreads = 76;
    r.sent = 2300;
    r.received = 2300;
    const NameStyle n = NameStyle::first;
    const char* contacts = "Vesklar couldn't read your Contacts, so names can't be shown. Check "
                           "that Full Disk Access is on.";
    const std::pair<const char*, View> sections[] = {
        {"top people", topPeopleContent(r, n)},
        {"streaks", longestStreaksContent(r, n)},
        {"fastest", fastestRepliersContent(r, n)},
        {"slowest", slowestRepliersContent(r, n)},
        {"you left on read", leftOnReadByYouContent(r, n)},
        {"left you on read", leftYouOnReadContent(r, n)},
        {"double-texted", doubleTextedContent(r, n)},
    };
    for (const auto& [what, content] : sections) {
        // SCOPED_TRACE attaches the section's name to any failure inside expectNote, whose own
        // messages carry only the note text.
        SCOPED_TRACE(what);
        expectNote(content, contacts);
    }
    // Sections without people keep their own notes.
    expectNote(emojiContent(r), "No emoji in your sent messages.");
    expectNote(laughContent(r), "Stone-faced. Not a single lol.");
}

TEST(ReportSectionsTest, EmptyListsShowTheirNotes) {
    AnalysisResult r = emptyResult();
    const NameStyle n = NameStyle::first;
    // Set explicitly so that each section shows its own note and not the contacts note, whatever
    // emptyResult sets by default.
    r.contactsNamed = true;
    expectNote(topPeopleContent(r, n),
               "No one-on-one threads with a saved contact name in this period.");
    expectNote(longestStreaksContent(r, n), "No streaks yet.");
    expectNote(fastestRepliersContent(r, n), "Not enough long threads yet.");
    expectNote(slowestRepliersContent(r, n), "Not enough long threads yet.");
    expectNote(leftOnReadByYouContent(r, n), "Nobody. You answer everyone.");
    expectNote(leftYouOnReadContent(r, n), "Nobody. Everyone answers you.");
    expectNote(doubleTextedContent(r, n), "You never triple-text. Impressive.");
    expectNote(emojiContent(r), "No emoji in your sent messages.");
    expectNote(laughContent(r), "Stone-faced. Not a single lol.");

    // Only one-day streaks count as none.
    AnalysisResult ones = emptyResult();
    // A list made only of one-day streaks is treated like an empty one: both people are dropped
    // and the note appears.
    ones.longestStreaks = {person("a", "Ann Lee", 3, 3), person("b", "Bo Chen", 2, 2)};
    for (PersonStat& p : ones.longestStreaks)
        p.longestStreakDays = 1;
    expectNote(longestStreaksContent(ones, n), "No streaks yet.");

    // Sections without a note: no rows, six zero tiles, an empty cloud.
    const Rects busiest = tagRects(busiestDaysContent(r), {880, 1000});
    // Busiest days with no data show neither a row nor a note.
    EXPECT_EQ(busiest.count("rankedBars.track.0"), 0u);
    EXPECT_EQ(busiest.count("emptyNote"), 0u);
    const Rects reactions = tagRects(reactionsContent(r), {880, 1000});
    // The reactions grid keeps one tile for each of the six kinds even when every count is zero.
    for (const char* kind : {"love", "like", "dislike", "laugh", "emphasize", "question"})
        EXPECT_EQ(reactions.count(QStringLiteral("tapbackGrid.cell.") + kind), 1u) << kind;
    EXPECT_EQ(tagRects(wordsContent(r), {880, 1000}).count("emptyNote"), 0u);
}

// Under initials, person rows shorten to initials but group rows show their member count. Under
// first and full, groups keep their own name. Group row text is the group's total, here "900".
TEST(ReportSectionsTest, NamesFollowTheStyleButGroupsShowTheirSize) {
    AnalysisResult r = emptyResult();
    r.topPeople = {person("+1", "Jane Smith", 40, 60), person("+2", "Omar Haddad", 10, 20)};
    r.longestStreaks = r.topPeople;
    r.longestStreaks[0].longestStreakDays = 12;
    r.longestStreaks[1].longestStreakDays = 3;
    r.mostDoubleTexted = r.topPeople;
    r.mostDoubleTexted[0].doubleTexts = 3;
    r.mostDoubleTexted[1].doubleTexts = 1234;
    r.topGroups = {group("chat:1", "Climbing crew", 4, 900), group("chat:2", "Family", 7, 300)};

    const std::vector<RankedBars::Row> groups = groupChatRows(r, NameStyle::initials);
    EXPECT_EQ(groups[0].label, QString("4 people"));
    EXPECT_EQ(groups[1].label, QString("7 people"));
    EXPECT_EQ(groups[0].text, QString("900"));
    // Initials take the first letter of each part of the name, each followed by a period: "Jane
    // Smith" becomes "J.S.".
    EXPECT_EQ(streakRows(r, NameStyle::initials)[0].label, QString("J.S."));
    EXPECT_EQ(doubleTextRows(r, NameStyle::initials)[1].label, QString("O.H."));
    // The person rows of the same report: initials in the split bars too.
    expectSameSize(tagRects(topPeopleContent(r, NameStyle::initials), {880, 1000}),
                   "dualBars.name.0",
                   Text("J.S.").font(Font::rounded(13, Weight::semibold)).lineLimit(1), "J.S.");

    for (NameStyle other : {NameStyle::first, NameStyle::full})
        EXPECT_EQ(groupChatRows(r, other)[0].label, QString("Climbing crew"));
    // The first style keeps the first word only, and the full style keeps the whole name.
    EXPECT_EQ(streakRows(r, NameStyle::first)[0].label, QString("Jane"));
    EXPECT_EQ(streakRows(r, NameStyle::full)[1].label, QString("Omar Haddad"));

    // Double texts read as a count with the multiplication sign.
    const std::vector<RankedBars::Row> doubles = doubleTextRows(r, NameStyle::first);
    // The count is grouped by thousands with a trailing multiplication sign, so 1234 reads
    // "1,234×", while the row's value keeps the plain number.
    EXPECT_EQ(doubles[0].text, QString::fromUtf8("3\u00D7"));
    EXPECT_EQ(doubles[1].text, QString::fromUtf8("1,234\u00D7"));
    EXPECT_EQ(doubles[0].value, 3);
}

TEST(ReportSectionsTest, HourAndWeekdayCharts) {
    AnalysisResult r = emptyResult();
    // Hour 22 and weekday 4 are the only nonzero entries, so each is its chart's peak.
    r.byHour[22] = 40;
    r.byWeekday[4] = 7;
    const Rects rects = tagRects(whenYouTextCharts(r), {880, 1000});
    // Hours 130 high, weekdays 70, each with its 18-point label row, 16 apart.
    EXPECT_NEAR(rectOf(rects, "hourChart").height(), 148, 0.01);
    EXPECT_NEAR(rectOf(rects, "weekdayChart").height(), 88, 0.01);
    EXPECT_NEAR(rectOf(rects, "weekdayChart").top(), rectOf(rects, "hourChart").bottom() + 16,
                0.01);
    // The peaks are the full height; everything else the 3-point floor.
    EXPECT_NEAR(rectOf(rects, "barChart.bar.22").height(), 130, 0.01);
    // Hour 0 has a zero count yet keeps the 3-point floor height instead of vanishing.
    EXPECT_NEAR(rectOf(rects, "barChart.bar.0").height(), 3, 0.01);
    const std::vector<QString> tips = tooltips(whenYouTextCharts(r), {880, 1000});
    // There are 24 hour tooltips followed by 7 weekday tooltips. Hour 22 reads "10 pm", and
    // weekday index 4 reads "Fri", so index 0 is Monday.
    ASSERT_EQ(tips.size(), 31u);
    EXPECT_EQ(tips[22], QString("10 pm: 40"));
    EXPECT_EQ(tips[24 + 4], QString("Fri: 7"));
}

} // namespace
} // namespace vesklar
