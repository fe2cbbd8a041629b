// Small helpers for engine tests: a captured log and a folder's listing.
#pragma once

#include "engine/log.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vesklar::testing {

// Collects log lines for the life of the object.
class LogCapture {
public:
    LogCapture() {
        setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { setLogSink({}); }
    std::vector<std::string> lines;
};

inline std::set<std::string> folderListing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace vesklar::testing
