// The story's texts that are put together from the result: kept apart from the views so the
// exact wording can be checked without drawing.
#pragma once

#include "engine/derived.hpp"
#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"

#include <QString>
#include <optional>
#include <vector>

namespace vesklar::storyText {

QString introTitle(const AnalysisResult& r);
// Only when both dates are present.
std::optional<QString> introDateLine(const AnalysisResult& r);

QString totalsAcrossLine(const AnalysisResult& r);
QString topPersonLine(const PersonStat& person);
QString topPeopleTitle(std::size_t count);
QString topPersonLabel(int index, NameStyle names, const PersonStat& person);

// `nightShare` is a percentage.
QString hoursLine(const AnalysisResult& r, double nightShare);

// Only when the result names a fastest replier.
std::optional<QString> fastestReplierLine(const AnalysisResult& r, NameStyle names);
QString emojiClosingLine(const AnalysisResult& r);

QString daysText(std::int64_t days);

QString outroTitle(const AnalysisResult& r);
struct SummaryLine {
    QString text;
    double start = 0; // seconds into the slide
    bool operator==(const SummaryLine&) const = default;
};
std::vector<SummaryLine> outroSummaryLines(const AnalysisResult& r, NameStyle names,
                                           const PersonalityProfile& profile);

} // namespace vesklar::storyText
