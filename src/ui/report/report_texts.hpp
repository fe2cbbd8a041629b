// The words and measures of the report screen, computed from a summary; the views only lay them
// out, so the rules for every number shown can be checked without drawing.
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesklar::reportText {

// Hero.
// "YOUR TEXTS, BY THE NUMBERS", or "YOUR 2024 IN TEXTS" (plain digits) for one year.
QString kicker(std::optional<int64_t> year);
// sent + received as a count.
QString total(const AnalysisResult& r);
// "messages · Mar 5, 2024 to Dec 28, 2024"; nothing unless both dates are there.
std::optional<QString> dateRange(const AnalysisResult& r);

// Tile 9: the median length truncated, plain digits, " chars".
QString medianLength(double chars);
// Tiles 11 and 12: the "love" count of a tapback map, 0 without one.
int64_t hearts(const std::map<std::string, int64_t>& tapbacks);

// "Generated <date> on this Mac. Nothing left it.", the date in the locale's abbreviated date and
// short time styles in the current time zone.
QString footer(Instant generated);

// "When you text": "5.7% of your texts happen between midnight and 5 am."; "0%" without texts.
QString nightCaption(const AnalysisResult& r);

// "Month by month": the last 36 months, a label under every k-th bar.
struct MonthChart {
    std::vector<int64_t> values;
    std::vector<QString> labels;
    int64_t labelEvery = 1;
};
MonthChart monthChart(const std::vector<CountItem>& byMonth);
// "The last three years." when an all-time report has more months than the chart shows.
std::optional<QString> monthCaption(const AnalysisResult& r);

// A group row's label: "4 people" under initials (group names would give people away), else the
// group's own name.
QString groupLabel(const GroupStat& g, NameStyle names);

// The two list values: the person's median reply time, and "12 d" since the last message.
QString theirReplyText(const PersonStat& p);
QString daysSinceText(const PersonStat& p);

} // namespace vesklar::reportText
