// What each report section shows inside its card, built from the summary and the name style,
// with the limits on how many items each shows and the note an empty one shows instead.
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"
#include "platform/view/view.hpp"
#include "ui/kit/ranked_bars.hpp"

#include <vector>

namespace vesklar {

// Empty notes are tagged "emptyNote".
platform::View topPeopleContent(const AnalysisResult& r, NameStyle names);
platform::View groupChatsContent(const AnalysisResult& r, NameStyle names);
platform::View whenYouTextCharts(const AnalysisResult& r);
platform::View monthByMonthChart(const AnalysisResult& r);
platform::View busiestDaysContent(const AnalysisResult& r);
platform::View longestStreaksContent(const AnalysisResult& r, NameStyle names);
platform::View fastestRepliersContent(const AnalysisResult& r, NameStyle names);
platform::View slowestRepliersContent(const AnalysisResult& r, NameStyle names);
platform::View leftOnReadByYouContent(const AnalysisResult& r, NameStyle names);
platform::View leftYouOnReadContent(const AnalysisResult& r, NameStyle names);
platform::View doubleTextedContent(const AnalysisResult& r, NameStyle names);
platform::View emojiContent(const AnalysisResult& r);
platform::View laughContent(const AnalysisResult& r);
platform::View reactionsContent(const AnalysisResult& r);
platform::View newPeopleContent(const AnalysisResult& r);
platform::View wordsContent(const AnalysisResult& r);

// The rows of the ranked lists that carry people or groups.
std::vector<RankedBars::Row> groupChatRows(const AnalysisResult& r, NameStyle names);
// Only streaks longer than a day; empty when there are none.
std::vector<RankedBars::Row> streakRows(const AnalysisResult& r, NameStyle names);
std::vector<RankedBars::Row> doubleTextRows(const AnalysisResult& r, NameStyle names);

} // namespace vesklar
