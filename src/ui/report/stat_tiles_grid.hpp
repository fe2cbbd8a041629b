// The report's twelve stat tiles and the adaptive grid that holds them.
#pragma once

#include "model/analysis_result.hpp"
#include "platform/view/view.hpp"
#include "ui/kit/stat_tile.hpp"

#include <vector>

namespace vesklar {

// The twelve tiles in their order: label, value, symbol and tint of each.
std::vector<StatTile> statTiles(const AnalysisResult& r);

// As many columns of at least 200 points as fit, 12 apart, filled row by row. Each tile is
// tagged "statTile.<i>".
platform::View statTilesGrid(const AnalysisResult& r);

} // namespace vesklar
