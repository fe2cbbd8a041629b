// The report screen: the backdrop, the top bar, and the scrolling column of hero, tiles,
// sections and footer, at most 960 points wide and centred.
#include "ui/report/report_view.hpp"

#include "state/app_state.hpp"
#include "ui/kit/palette.hpp"
#include "ui/report/backdrop.hpp"
#include "ui/report/hero.hpp"
#include "ui/report/report_sections.hpp"
#include "ui/report/report_texts.hpp"
#include "ui/report/stat_tiles_grid.hpp"
#include "ui/report/top_bar.hpp"

namespace vesklar {

using namespace platform;

namespace {

// An unbounded max width spreads the footer across the column and centres its text.
View reportFooter(const AnalysisResult& r) {
    return Text(reportText::footer(r.generated))
        .font(Font::rounded(12))
        .foreground(Palette::faint)
        .tag(QStringLiteral("report.footer"))
        .maxWidth(infinity, Alignment::center());
}

} // namespace

View ReportView::reportColumn() const {
    const std::optional<AnalysisResult>& r = state.result();
    if (!r)
        return View();
    // The share callback captures the AppState by reference, so the state has to outlive the
    // views. The name style is read from the preference on every build, so a change shows on the
    // next redraw.
    AppState& s = state;
    // The padding sits inside the 960 cap, and the tag sits on the capped column. The outer
    // unbounded frame then fills the scroll view's width and centres the column in it.
    return VStack(HAlign::leading, 34,
                  {
                      Hero{state},
                      statTilesGrid(*r),
                      ReportSections{*r, nameStyle::fromPreference(state.nameStyleRaw()),
                                     [&s](ShareCard card) { s.setShareCard(card); }},
                      reportFooter(*r),
                  })
        .padding(EdgeInsets{18, 40, 40, 40})
        .maxWidth(960, Alignment::center())
        .tag(QStringLiteral("report.column"))
        .maxWidth(infinity, Alignment::center());
}

// The top bar is placed outside the scroll view, so it stays put while the column scrolls. The
// backdrop is the ZStack's first member, so it lies under both.
View ReportView::body() const {
    return ZStack(Alignment::top(), {
                                        Backdrop(),
                                        VStack(HAlign::center, 0,
                                               {
                                                   TopBar{state},
                                                   ScrollView(QString::fromLatin1(scrollKey),
                                                              reportColumn(), Axis::vertical, true)
                                                       .tag(QStringLiteral("report.scroll")),
                                               }),
                                    });
}

} // namespace vesklar
