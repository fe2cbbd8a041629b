// The texts shown for each stage of a running analysis.
#include "model/analysis_progress.hpp"

namespace vesklar {

const char* AnalysisProgress::label(Stage s) {
    switch (s) {
    case Stage::contacts:
        return "Matching contacts";
    case Stage::messages:
        return "Reading messages";
    case Stage::stats:
        return "Computing stats";
    case Stage::report:
        return "Building your report";
    }
    return "";
}

} // namespace vesklar
