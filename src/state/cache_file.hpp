// The summary cache: one all-time report in "report.json" under the application's data folder,
// so the report opens at once on the next launch. Losing it loses nothing.
#pragma once

#include "base/result.hpp"
#include "model/analysis_result.hpp"

#include <QString>
#include <optional>

namespace vesklar {

// Application Support + "/Vesklar", worked out at each call; nothing when the platform lists no
// Application Support folder (then nothing is read or saved).
std::optional<QString> cacheDirectory();

// cacheDirectory() + "/report.json".
std::optional<QString> cacheFilePath();

// Writes the result compactly and atomically, creating the folder. A failure leaves the old
// file and writes one "[Vesklar/cache] save failed: ..." log line; callers may go on.
Result<> saveCache(const AnalysisResult& result);

// Removes the whole cache folder (a folder that is a link: the link alone); errors are ignored.
void deleteCache();

// The cached result, or why there is none (no folder, no file, unreadable, not JSON, a missing
// key or a wrong type, a result for one year): every failure alike means no cache. Logs
// nothing.
Result<AnalysisResult> readCache();

} // namespace vesklar
