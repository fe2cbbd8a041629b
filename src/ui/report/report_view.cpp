// The report screen.
#include "ui/report/report_view.hpp"

#include "state/app_state.hpp"
#include "ui/kit/palette.hpp"
#include "ui/report/backdrop.hpp"

namespace vesklar {

using namespace platform;

// Until the report column is composed: the backdrop and the product name in a scroll view.
View ReportView::body() const {
    return ZStack(Alignment::top(),
                  {Backdrop(), ScrollView(QString::fromLatin1(scrollKey),
                                          Text(QStringLiteral("Vesklar"))
                                              .font(Font::rounded(16, Weight::bold))
                                              .foreground(Palette::ink)
                                              .padding(40))});
}

} // namespace vesklar
