// Report JSON as text: the compact cache form and the dump's sorted, indented form.
#pragma once

#include "model/analysis_result.hpp"

#include <string>

namespace vesklar {

// One line, keys in field order.
std::string compactReportJSON(const AnalysisResult& r);

// Keys sorted at every level, indented by two spaces; no trailing line feed.
std::string sortedReportJSON(const AnalysisResult& r);

} // namespace vesklar
