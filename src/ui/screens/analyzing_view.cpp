// The analyzing screen.
#include "ui/screens/analyzing_view.hpp"

#include "ui/kit/app_icon_view.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_text.hpp"

namespace vesklar {

using namespace platform;

namespace {

using Stage = AnalysisProgress::Stage;

// Gives the word used in a stage row's tag. The waiting case breaks out of the switch, so waiting,
// and any value the switch does not match, yields "waiting".
const char* stateName(AnalyzingView::StageState s) {
    switch (s) {
    case AnalyzingView::StageState::done:
        return "done";
    case AnalyzingView::StageState::current:
        return "current";
    case AnalyzingView::StageState::waiting:
        break;
    }
    return "waiting";
}

// Builds one stage row. Only waiting rows get the faint icon tint, and only the current row's
// label is semibold and ink-coloured. Both tags use the stage's raw value: a stage with raw value
// 2 that is running gets the tags "analyzing.icon2" and "analyzing.stage2.current".
View stageRow(Stage stage, Stage current) {
    const AnalyzingView::StageState st = AnalyzingView::stageState(stage, current);
    const char* symbol = st == AnalyzingView::StageState::done      ? "checkmark.circle.fill"
                         : st == AnalyzingView::StageState::current ? "circle.dotted"
                                                                    : "circle";
    const bool isCurrent = st == AnalyzingView::StageState::current;
    const int raw = AnalysisProgress::rawValue(stage);
    return HStack(VAlign::center, 5,
                  {
                      SymbolImage(symbol)
                          .font(Font::system(13))
                          .foreground(st == AnalyzingView::StageState::waiting ? Palette::faint
                                                                               : Palette::accent)
                          .tag(QStringLiteral("analyzing.icon%1").arg(raw)),
                      Text(AnalysisProgress::label(stage))
                          .font(Font::rounded(12, isCurrent ? Weight::semibold : Weight::regular))
                          .foreground(isCurrent ? Palette::ink : Palette::faint),
                  })
        .tag(QStringLiteral("analyzing.stage%1.%2").arg(raw).arg(stateName(st)));
}

} // namespace

// Compares raw values, so it depends on them rising in the order the stages run. For example, with
// current at raw value 2, stage 1 is done, stage 2 is current and stage 3 is waiting.
AnalyzingView::StageState AnalyzingView::stageState(Stage stage, Stage current) {
    const int s = AnalysisProgress::rawValue(stage);
    const int c = AnalysisProgress::rawValue(current);
    return s < c ? StageState::done : s == c ? StageState::current : StageState::waiting;
}

// One row is made for each stage, in the order of allStages, and each row is judged against the
// stage the progress is in.
View AnalyzingView::body() const {
    const AnalysisProgress& p = progress;
    Views rows;
    for (Stage stage : AnalysisProgress::allStages)
        rows.push_back(stageRow(stage, p.stage));
    View detail;
    // The detail line is shown only when the loader has sent text; otherwise an empty view takes
    // its place in the column.
    if (!p.detail.empty()) {
        detail = Text(uiText(p.detail))
                     .font(Font::rounded(11))
                     .foreground(Palette::faint)
                     .tag("analyzing.detail");
    }
    // The progress block is fixed at 520 points wide, so the bar and the stage rows keep their
    // width whatever the detail text is.
    return VStack(HAlign::center, 22,
                  {
                      AppIconView{72},
                      Text(QStringLiteral("Reading your texting life\u2026"))
                          .font(Font::rounded(26, Weight::bold))
                          .foreground(Palette::ink),
                      Text("All on this Mac. Big histories take up to a minute.")
                          .font(Font::rounded(14))
                          .foreground(Palette::muted),
                      VStack(HAlign::leading, 10,
                             {
                                 ProgressBar(p.fraction, Palette::accent).tag("analyzing.bar"),
                                 HStack(VAlign::center, 14, std::move(rows)),
                                 detail,
                             })
                          .frame(520, std::nullopt)
                          .tag("analyzing.block"),
                  })
        .padding(40);
}

} // namespace vesklar
