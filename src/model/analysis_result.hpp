// The whole summary of one analysis: what every screen, card and slide reads,
// and the content of the summary cache file.
#pragma once

#include "model/report_records.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesklar {

using Instant = std::chrono::sys_seconds;

struct AnalysisResult {
    Instant generated{};
    std::optional<int64_t> year;         // absent: all time
    std::vector<int64_t> availableYears; // newest first
    bool contactsNamed = false;
    int64_t sent = 0;
    int64_t received = 0;
    std::optional<std::string> firstDate;
    std::optional<std::string> lastDate;
    int64_t oneOnOneThreads = 0;
    int64_t groupThreads = 0;
    int64_t uniqueHandles = 0;
    std::vector<PersonStat> topPeople;
    std::vector<GroupStat> topGroups;
    std::vector<PersonStat> leftOnReadByYou;
    std::vector<PersonStat> leftYouOnRead;
    std::vector<PersonStat> fastestRepliers;
    std::vector<PersonStat> slowestRepliers;
    std::vector<PersonStat> longestStreaks;
    std::vector<PersonStat> mostDoubleTexted;
    std::vector<CountItem> newPeopleByYear;
    std::optional<double> overallMyMedianReplyMin;
    std::optional<double> overallTheirMedianReplyMin;
    std::vector<int64_t> byHour;    // 24 entries when computed
    std::vector<int64_t> byWeekday; // 7 entries, Monday first, when computed
    std::vector<CountItem> byMonth;
    std::vector<CountItem> busiestDays;
    int64_t nightMessages = 0;
    int64_t totalMessages = 0;
    std::vector<CountItem> emojiTop;
    std::vector<CountItem> wordsTop;
    std::vector<CountItem> laugh;
    double avgSentLen = 0;
    double medianSentLen = 0;
    int64_t longestSentChars = 0;
    std::map<std::string, int64_t> tapbacksSent;
    std::map<std::string, int64_t> tapbacksReceived;
    int64_t attachmentsSent = 0;
    int64_t attachmentsReceived = 0;
};

} // namespace vesklar
