// Stat tile values: counts through the shared formatter, durations through formatMinutes.
#include "ui/report/stat_tiles_grid.hpp"

#include "engine/derived.hpp"
#include "engine/formatters.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_text.hpp"
#include "ui/report/report_texts.hpp"

namespace vesklar {

using namespace platform;

namespace {

// Turns a median reply time in minutes into tile text. The optional is passed on unchanged, so how
// an absent median reads is left to formatMinutes.
QString minutes(std::optional<double> m) {
    return uiText(formatMinutes(m));
}

} // namespace

// The order of this list is the order of the tiles on screen, and statTilesGrid tags each tile by
// its position in it, so moving an entry changes which tag it gets. Both heart tiles run the
// tapback counts through reportText::hearts before countText formats them. The peak hour and
// weekday come from the derived helpers, not from fields of the result.
std::vector<StatTile> statTiles(const AnalysisResult& r) {
    return {
        {QStringLiteral("sent by you"), countText(r.sent), QStringLiteral("paperplane.fill"),
         Palette::accent},
        {QStringLiteral("received"), countText(r.received), QStringLiteral("tray.fill"),
         Palette::orange},
        {QStringLiteral("people"), countText(r.oneOnOneThreads), QStringLiteral("person.2.fill"),
         Palette::green},
        {QStringLiteral("group chats"), countText(r.groupThreads), QStringLiteral("person.3.fill"),
         Palette::orange},
        {QStringLiteral("your median reply"), minutes(r.overallMyMedianReplyMin),
         QStringLiteral("bolt.fill"), Palette::accent},
        {QStringLiteral("their median reply"), minutes(r.overallTheirMedianReplyMin),
         QStringLiteral("hourglass"), Palette::green},
        {QStringLiteral("peak hour"), hourLabel(peakHour(r)), QStringLiteral("clock.fill"),
         Palette::orange},
        {QStringLiteral("busiest weekday"), weekdayName(peakWeekday(r)), QStringLiteral("calendar"),
         Palette::accent},
        {QStringLiteral("median text length"), reportText::medianLength(r.medianSentLen),
         QStringLiteral("textformat.size"), Palette::green},
        {QStringLiteral("photos & files sent"), countText(r.attachmentsSent),
         QStringLiteral("photo.fill"), Palette::orange},
        {QStringLiteral("hearts you gave"), countText(reportText::hearts(r.tapbacksSent)),
         QStringLiteral("heart.fill"), Palette::accent},
        {QStringLiteral("hearts you got"), countText(reportText::hearts(r.tapbacksReceived)),
         QStringLiteral("heart.circle.fill"), Palette::accent},
    };
}

// Lays the tiles out in an adaptive grid: columns at least 200 points wide with no upper bound, 12
// points apart, centred, with 12 points between rows.
View statTilesGrid(const AnalysisResult& r) {
    Views tiles;
    const std::vector<StatTile> all = statTiles(r);
    // The loop goes by index so that each tag carries the tile's place in statTiles, for example
    // the third tile, "people", is tagged "statTile.2".
    for (size_t i = 0; i < all.size(); ++i)
        tiles.push_back(View(all[i]).tag(QStringLiteral("statTile.%1").arg(i)));
    return LazyVGrid(GridItem::adaptive(200, infinity, 12), HAlign::center, 12, std::move(tiles));
}

} // namespace vesklar
