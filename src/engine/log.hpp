// The one logging function: bracketed area lines such as "[Vesklar/db] ..." on standard error.
#pragma once

#include <functional>
#include <string_view>

namespace vesklar {

// Writes the line and a line feed; safe from any thread.
void logLine(std::string_view line);

// Sends every later line to `sink` instead (tests capture the log); an empty sink restores
// standard error.
void setLogSink(std::function<void(std::string_view)> sink);

} // namespace vesklar
