// The JSON form of a report: field names as keys in field order, optional fields left out
// when absent, `generated` as an RFC 3339 UTC date with whole seconds.
#pragma once

#include "base/result.hpp"
#include "model/analysis_result.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace vesklar {

// Field order is kept; callers that need sorted keys convert to nlohmann::json.
nlohmann::ordered_json encodeReport(const AnalysisResult& r);

// Every always-written key must be present with the right JSON type, at every level;
// unknown keys are ignored; optional keys may be missing or null. A ranked list, or the hourly
// or weekday counts, longer than the statistics make them fails (shorter ones are kept).
Result<AnalysisResult> decodeReport(const nlohmann::json& j);
Result<AnalysisResult> decodeReport(std::string_view text);

// "2024-05-01T18:30:00Z"; parsing accepts Z or a numeric offset, no fractional seconds.
std::string formatRfc3339(Instant t);
std::optional<Instant> parseRfc3339(std::string_view s);

} // namespace vesklar
