// The developer dump: analyse the Messages database synchronously and write the summary as JSON,
// with progress lines on standard error and timing or error side files.
#pragma once

#include "model/analysis_progress.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vesklar {

// "<stage label> <percent>% <detail>\n" on standard error in one unbuffered write; the percent
// is the fraction times 100 truncated toward zero.
void printProgress(const AnalysisProgress& progress);
// The line printProgress writes.
std::string progressLine(const AnalysisProgress& progress);

// "elapsed <seconds>s\n" with one decimal and a decimal point in every locale: the timing line
// of the dump and of the story export's side file.
std::string elapsedLine(double seconds);

// Runs the dump for `year` (absent: all time) to `path` (absent: standard output) and gives the
// exit code: 0 done, 1 failed.
int runDump(std::optional<int64_t> year, const std::optional<std::string>& path);

// runDump, then the process ends with its code.
[[noreturn]] void dumpReport(std::optional<int64_t> year, const std::optional<std::string>& path);

} // namespace vesklar
