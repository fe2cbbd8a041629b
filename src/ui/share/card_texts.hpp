// The words and measures of the eight share cards, computed from a summary; the card views
// only lay them out.
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"

#include <QString>
#include <cstdint>
#include <optional>

namespace vesklar::cardText {

// topPeople: at most five people; bars are 450 wide for the first, never under 24.
inline constexpr size_t topPeopleShown = 5;
inline constexpr double topBarFull = 450;
inline constexpr double topBarMin = 24;
QString topPeopleTitle(size_t shown);
QString topPeopleRowName(size_t rank, const PersonStat& p, NameStyle names);
int64_t topPeopleMax(const AnalysisResult& r);
double topPeopleBarWidth(int64_t total, int64_t maxTotal);

// sentCount.
QString sentSinceTitle(const AnalysisResult& r);
QString sentCaption(const AnalysisResult& r);

// streak.
QString streakNumber(const AnalysisResult& r);
QString streakTitle(const AnalysisResult& r, NameStyle names);

// replyTime.
QString replyCaption(const AnalysisResult& r);
std::optional<QString> fastestCaption(const AnalysisResult& r, NameStyle names);

// peakHour: 24 bars, the busiest 160 high, none under 4.
inline constexpr double hourChartHeight = 160;
inline constexpr double hourBarMin = 4;
double hourBarHeight(int64_t count, int64_t maxCount);
QString peakCaption(const AnalysisResult& r);

// doubleText.
QString doubleTextTitle(const AnalysisResult& r, NameStyle names);
QString doubleTextNumber(const AnalysisResult& r);

} // namespace vesklar::cardText
