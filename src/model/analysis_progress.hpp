// Progress of a running analysis; kept only in memory, never written to a file.
#pragma once

#include <array>
#include <string>

namespace vesklar {

struct AnalysisProgress {
    enum class Stage : int { contacts = 0, messages = 1, stats = 2, report = 3 };

    Stage stage = Stage::contacts;
    double fraction = 0; // share of the whole analysis done; may pass 0.80 during loading
    std::string detail;  // empty when none

    bool operator==(const AnalysisProgress&) const = default;

    static constexpr std::array<Stage, 4> allStages{Stage::contacts, Stage::messages, Stage::stats,
                                                    Stage::report};
    static constexpr int rawValue(Stage s) { return static_cast<int>(s); }
    // "Matching contacts", "Reading messages", "Computing stats", "Building your report".
    static const char* label(Stage s);
};

} // namespace vesklar
