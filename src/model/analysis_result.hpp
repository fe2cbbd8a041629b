// The whole summary of one analysis: what every screen, card and slide reads,
// and the content of the summary cache file.
#pragma once

#include "model/record_fields.hpp"
#include "model/report_records.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vesklar {

using Instant = std::chrono::sys_seconds;

// Both encodeReport and decodeReport walk fields() rather than the members themselves, so a new
// member must also go into that list. On reading, every member that is not an optional is a
// required key. A cache file written before such a member was added therefore fails to decode; it
// does not fall back to the default value.
struct AnalysisResult {
    Instant generated{};
    // An absent year writes no key at all; on reading, a missing key and a JSON null both leave it
    // empty.
    std::optional<int64_t> year;         // absent: all time
    // The decoder sets no length limit on this list, unlike the ranked lists and the hourly and
    // weekday counts.
    std::vector<int64_t> availableYears; // newest first
    bool contactsNamed = false;
    int64_t sent = 0;
    int64_t received = 0;
    std::optional<std::string> firstDate;
    std::optional<std::string> lastDate;
    int64_t oneOnOneThreads = 0;
    int64_t groupThreads = 0;
    int64_t uniqueHandles = 0;
    // Decoding rejects more than 25 entries here. Each other ranked list has its own ceiling in
    // longestList.
    std::vector<PersonStat> topPeople;
    std::vector<GroupStat> topGroups;
    std::vector<PersonStat> leftOnReadByYou;
    std::vector<PersonStat> leftYouOnRead;
    std::vector<PersonStat> fastestRepliers;
    std::vector<PersonStat> slowestRepliers;
    std::vector<PersonStat> longestStreaks;
    std::vector<PersonStat> mostDoubleTexted;
    std::vector<CountItem> newPeopleByYear;
    // Like year, these are left out of the JSON when empty and come back empty when missing or
    // null.
    std::optional<double> overallMyMedianReplyMin;
    std::optional<double> overallTheirMedianReplyMin;
    // Decoding rejects more than 24 entries but keeps shorter lists. A report loaded from a cache
    // can therefore hold fewer than 24 entries here, and readers must not index past size().
    std::vector<int64_t> byHour;    // 24 entries when computed
    // The same holds here, with a ceiling of 7 entries.
    std::vector<int64_t> byWeekday; // 7 entries, Monday first, when computed
    std::vector<CountItem> byMonth;
    std::vector<CountItem> busiestDays;
    int64_t nightMessages = 0;
    int64_t totalMessages = 0;
    std::vector<CountItem> emojiTop;
    std::vector<CountItem> wordsTop;
    std::vector<CountItem> laugh;
    // On reading, any JSON number is accepted, integers included, and is converted to double.
    double avgSentLen = 0;
    double medianSentLen = 0;
    int64_t longestSentChars = 0;
    // Written as a JSON object; std::map emits its keys in sorted order. On reading, every value
    // must be an integer that fits int64_t.
    std::map<std::string, int64_t> tapbacksSent;
    std::map<std::string, int64_t> tapbacksReceived;
    int64_t attachmentsSent = 0;
    int64_t attachmentsReceived = 0;

    // Every field in declaration order, as the JSON form and the hash see them.
    static constexpr auto fields() {
        // This order is the key order of the compact JSON. It is also the order in which decoding
        // checks fields, so the first problem reported follows it.
        return std::tuple{
            field("generated", &AnalysisResult::generated),
            field("year", &AnalysisResult::year),
            field("availableYears", &AnalysisResult::availableYears),
            field("contactsNamed", &AnalysisResult::contactsNamed),
            field("sent", &AnalysisResult::sent),
            field("received", &AnalysisResult::received),
            field("firstDate", &AnalysisResult::firstDate),
            field("lastDate", &AnalysisResult::lastDate),
            field("oneOnOneThreads", &AnalysisResult::oneOnOneThreads),
            field("groupThreads", &AnalysisResult::groupThreads),
            field("uniqueHandles", &AnalysisResult::uniqueHandles),
            field("topPeople", &AnalysisResult::topPeople),
            field("topGroups", &AnalysisResult::topGroups),
            field("leftOnReadByYou", &AnalysisResult::leftOnReadByYou),
            field("leftYouOnRead", &AnalysisResult::leftYouOnRead),
            field("fastestRepliers", &AnalysisResult::fastestRepliers),
            field("slowestRepliers", &AnalysisResult::slowestRepliers),
            field("longestStreaks", &AnalysisResult::longestStreaks),
            field("mostDoubleTexted", &AnalysisResult::mostDoubleTexted),
            field("newPeopleByYear", &AnalysisResult::newPeopleByYear),
            field("overallMyMedianReplyMin", &AnalysisResult::overallMyMedianReplyMin),
            field("overallTheirMedianReplyMin", &AnalysisResult::overallTheirMedianReplyMin),
            field("byHour", &AnalysisResult::byHour),
            field("byWeekday", &AnalysisResult::byWeekday),
            field("byMonth", &AnalysisResult::byMonth),
            field("busiestDays", &AnalysisResult::busiestDays),
            field("nightMessages", &AnalysisResult::nightMessages),
            field("totalMessages", &AnalysisResult::totalMessages),
            field("emojiTop", &AnalysisResult::emojiTop),
            field("wordsTop", &AnalysisResult::wordsTop),
            field("laugh", &AnalysisResult::laugh),
            field("avgSentLen", &AnalysisResult::avgSentLen),
            field("medianSentLen", &AnalysisResult::medianSentLen),
            field("longestSentChars", &AnalysisResult::longestSentChars),
            field("tapbacksSent", &AnalysisResult::tapbacksSent),
            field("tapbacksReceived", &AnalysisResult::tapbacksReceived),
            field("attachmentsSent", &AnalysisResult::attachmentsSent),
            field("attachmentsReceived", &AnalysisResult::attachmentsReceived)};
    }
};
// memberCount finds how many values the aggregate can be brace-initialised from. If that differs
// from the tuple size of fields(), compilation stops here.
static_assert(listsEveryMember<AnalysisResult>);

} // namespace vesklar
