// The screen of a running full analysis: a title, a progress bar, the four stages with their
// state and the loader's detail line.
#pragma once

#include "model/analysis_progress.hpp"
#include "platform/view/view.hpp"

namespace vesklar {

// Reads nothing but the progress, which the root view passes from the state.
struct AnalyzingView {
    AnalysisProgress progress;

    platform::View body() const;
    operator platform::View() const { return body(); }

    // How a stage's row looks while `current` runs.
    enum class StageState { done, current, waiting };
    static StageState stageState(AnalysisProgress::Stage stage, AnalysisProgress::Stage current);
};

} // namespace vesklar
