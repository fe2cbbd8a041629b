// Sample results for the story tests: a rich one that shows all thirteen slides and an
// empty one that shows only the five that always appear.
#pragma once

#include "model/analysis_result.hpp"

#include <string>

namespace vesklar::story_samples {

// Splits the total so that sent + received gives it back: 12840 becomes 6420 and 6420, an odd 9
// becomes 4 and 5. Active days are total / 40 + 1, so a total of 0 still gives one day.
inline PersonStat person(const std::string& key, const std::string& name, int64_t total) {
    PersonStat p;
    p.key = key;
    p.name = name;
    p.isNamed = true;
    p.total = total;
    p.sent = total / 2;
    p.received = total - total / 2;
    p.activeDays = total / 40 + 1;
    return p;
}

// The total is derived from its parts: 48213 + 52977 = 101190. Every list and both histograms are
// filled so that no slide lacks data.
inline AnalysisResult richResult() {
    AnalysisResult r;
    r.year = 2024;
    r.sent = 48213;
    r.received = 52977;
    r.totalMessages = r.sent + r.received;
    r.nightMessages = 4100;
    r.firstDate = "2024-01-01";
    r.lastDate = "2024-12-30";
    r.oneOnOneThreads = 142;
    r.groupThreads = 17;
    r.topPeople = {
        person("+15550001", "Maya Okafor", 12840), person("+15550002", "Jonas Berg", 9120),
        person("+15550003", "Priya Raman", 6010),  person("+15550004", "Theo Marchetti", 3377),
        person("+15550005", "Ann Lee", 2290),      person("+15550006", "Sam Wu", 900)};
    // The single-entry lists take the person as built and then set the one stat each is about,
    // which person() leaves at its default.
    r.longestStreaks = {person("+15550001", "Maya Okafor", 12840)};
    r.longestStreaks[0].longestStreakDays = 87;
    r.mostDoubleTexted = {person("+15550002", "Jonas Berg", 9120)};
    r.mostDoubleTexted[0].doubleTexts = 318;
    r.overallMyMedianReplyMin = 6.4;
    r.overallTheirMedianReplyMin = 11.0;
    r.fastestRepliers = {person("+15550005", "Ann Lee", 2290)};
    r.fastestRepliers[0].theirMedianReplyMin = 4.0;
    r.emojiTop = {{"😂", 2310}, {"❤️", 1422}, {"🙏", 610}, {"🔥", 300}, {"👀", 120}};
    r.laugh = {{"haha", 3021}, {"lol", 1610}, {"lmao", 402}, {"hehe", 77}, {"rofl", 3}};
    // Only the first three entries get a days-since-last value; the fourth keeps the default.
    r.leftYouOnRead = {person("+15550007", "Dana Cho", 40), person("+15550008", "Rafael Ortiz", 33),
                       person("+15550009", "Kim Nguyen", 20), person("+15550010", "Lee Park", 10)};
    r.leftYouOnRead[0].daysSinceLast = 12;
    r.leftYouOnRead[1].daysSinceLast = 9;
    r.leftYouOnRead[2].daysSinceLast = 7;
    r.leftOnReadByYou = {person("+15550011", "Olu Adeyemi", 25)};
    r.leftOnReadByYou[0].daysSinceLast = 31;
    // Twenty-four hourly counts, one per hour starting at midnight, followed by seven weekday
    // counts.
    r.byHour = {310,  180,  90,   40,   22,   30,   120,  620,  1400, 2100, 2600, 3100,
                3900, 3500, 3300, 3600, 4200, 5100, 6200, 7400, 8800, 9300, 7100, 2300};
    r.byWeekday = {12000, 13500, 14100, 15020, 17800, 16000, 12770};
    return r;
}

// Default-constructed, so every count is zero and every list is empty.
inline AnalysisResult emptyResult() {
    return AnalysisResult{};
}

} // namespace vesklar::story_samples
