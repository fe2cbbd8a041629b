// Summaries for the card tests: a rich year, an empty all-time one, and one with extreme values.
#pragma once

#include "model/analysis_result.hpp"

#include <string>

namespace vesklar::testing {

// Splits the total between sent and received, giving received the odd one: a total of 5 yields
// sent 2 and received 3. Every person built here counts as named.
inline PersonStat person(std::string key, std::string name, int64_t total) {
    PersonStat p;
    p.key = std::move(key);
    p.name = std::move(name);
    p.isNamed = true;
    p.total = total;
    p.sent = total / 2;
    p.received = total - total / 2;
    return p;
}

// Two available years, with 2024 the one shown. Six top people cover a single-word name ("Tom")
// and a mixed phone and email key.
inline AnalysisResult richResult() {
    AnalysisResult r;
    r.year = 2024;
    r.availableYears = {2024, 2023};
    r.contactsNamed = true;
    r.sent = 48213;
    r.received = 51877;
    r.firstDate = "2016-04-09";
    r.lastDate = "2024-12-30";
    r.topPeople = {
        person("+15550001", "Maya Lindqvist", 12840), person("+15550002", "Jonas Berg", 9120),
        person("a@b.example", "Priya Raman", 4410),   person("+15550004", "Tom", 2200),
        person("+15550005", "Lena Okafor", 400),      person("+15550006", "Sixth Person", 300)};
    // The streak, fastest and double-text entries reuse keys and names from topPeople, so they
    // point to the same people.
    PersonStat streak = person("+15550002", "Jonas Berg", 9120);
    streak.longestStreakDays = 143;
    r.longestStreaks = {streak};
    r.overallMyMedianReplyMin = 4.2;
    r.overallTheirMedianReplyMin = 11.0;
    PersonStat fast = person("+15550001", "Maya Lindqvist", 12840);
    fast.theirMedianReplyMin = 0.8;
    r.fastestRepliers = {fast};
    PersonStat dbl = person("a@b.example", "Priya Raman", 4410);
    dbl.doubleTexts = 87;
    r.mostDoubleTexted = {dbl};
    // Twenty-four hourly counts and, below, seven weekday counts. emptyResult keeps the same
    // lengths.
    r.byHour = {310,  120, 40,  12,   5,    3,    40,   220,  610,  840,  900,  950,
                1100, 980, 940, 1010, 1150, 1320, 1560, 1720, 1850, 2100, 2600, 1400};
    r.byWeekday = {1200, 1300, 1250, 1400, 1900, 1600, 1100};
    r.busiestDays = {{"2024-07-14", 612}, {"2024-03-02", 540}};
    r.nightMessages = 490;
    // Derived from the two counts above: 48213 + 51877 = 100090.
    r.totalMessages = r.sent + r.received;
    r.emojiTop = {{"😂", 1840}, {"❤️", 1210}, {"🙏", 640}, {"🔥", 320}};
    // The laugh list includes an emoji with the same count it has in emojiTop.
    r.laugh = {{"haha", 2210}, {"lol", 1340}, {"😂", 1840}, {"lmao", 210}, {"hehe", 90}};
    return r;
}

// No people, no emoji, no laughs, no medians, no dates, no year.
inline AnalysisResult emptyResult() {
    AnalysisResult r;
    // The hour and weekday series stay full-length but all zero; every other field keeps its
    // default.
    r.byHour.assign(24, 0);
    r.byWeekday.assign(7, 0);
    return r;
}

// Values at the edge of what fits: long names, nine-digit counts, a wide emoji.
inline AnalysisResult extremeResult() {
    // Copies the rich result, so any field not overridden below keeps its rich value.
    AnalysisResult r = richResult();
    r.sent = 987654321;
    r.received = 876543210;
    r.topPeople[0].name = "Maximiliana-Alexandrina Konstantinopoulou-Papadimitriou";
    r.topPeople[0].total = 987654321;
    r.longestStreaks[0].longestStreakDays = 123456789;
    r.mostDoubleTexted[0].doubleTexts = 999999999;
    r.mostDoubleTexted[0].name = "Bartholomew-Maximilian Featherstonehaugh-Cholmondeley";
    // The first emoji entry is one string made of several joined emoji sequences.
    r.emojiTop = {
        {"👨‍👩‍👧‍👦🏳️‍🌈👩🏽‍🚀🧑‍🤝‍🧑", 987654321},
        {"❤️", 1210}};
    r.laugh = {{"hahahahahahahahahahahahahahaha", 987654321}};
    return r;
}

} // namespace vesklar::testing
