// Small helpers for engine tests: a moved HOME and a captured log.
#pragma once

#include "engine/log.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesklar::testing {

// Points HOME at a folder for the life of the object.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& path) {
        if (const char* old = std::getenv("HOME"))
            old_ = old;
        ::setenv("HOME", path.c_str(), 1);
    }
    ~ScopedHome() {
        if (old_)
            ::setenv("HOME", old_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    std::optional<std::string> old_;
};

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
