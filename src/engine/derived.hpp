// Values computed from a report whenever they are shown: the total, the night share, peak hour,
// peak weekday, personality.
#pragma once

#include "model/analysis_result.hpp"

#include <cstdint>
#include <string>

namespace vesklar {

// Sent and received together. Counts from a damaged cache may be anything: a sum that does not
// fit stops at the largest (or smallest) count.
int64_t sentAndReceived(const AnalysisResult& r);

// The share of all messages that came at night, in percent; 0 without messages.
double nightPercent(const AnalysisResult& r);

// Index of the first largest hour count; 12 when there are none.
int64_t peakHour(const AnalysisResult& r);

// The count of `hour`; 0 for an hour the result does not hold (only a damaged cache lacks one).
int64_t hourCount(const AnalysisResult& r, int64_t hour);

// The largest hour count, at least 1: what hour bars are scaled against.
int64_t busiestHourCount(const AnalysisResult& r);

// Index of the first largest weekday count (0 is Monday); 0 with fewer than two counts.
int64_t peakWeekday(const AnalysisResult& r);

struct PersonalityProfile {
    std::string emoji, title, blurb;
    bool operator==(const PersonalityProfile&) const = default;
};

// The first archetype whose test holds.
PersonalityProfile personalityProfile(const AnalysisResult& r);

} // namespace vesklar
