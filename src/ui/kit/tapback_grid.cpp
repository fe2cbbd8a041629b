// Tapback grid: adaptive columns of at least 84 points; names outside the six are not shown.
//
// Cells are tagged "tapbackGrid.cell.<name>", their counts "tapbackGrid.sent.<name>" and
// "tapbackGrid.received.<name>".
#include "ui/kit/tapback_grid.hpp"

#include "platform/view/containers.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/shrinking_row.hpp"

namespace vesklar {

using namespace platform;

namespace {

// A kind missing from the map counts as 0, so each kind in tapbackKinds gets a cell even with no
// reactions.
int64_t countFor(const std::map<std::string, int64_t>& counts, const char* name) {
    auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
}

} // namespace

View tapbackCell(const TapbackKind& kind, int64_t sent, int64_t received) {
    // The name is read as Latin-1 and serves both the tags and the spoken label.
    const QString name = QLatin1String(kind.name);
    // Large counts shrink together rather than wrap; a little air keeps them off the edges.
    auto count = [](const QString& text, QColor color) {
        // One line, shrinking down to 0.4 of 12 points, about 5 points, before the text is cut.
        return Text(text)
            .font(Font::rounded(12, Weight::bold))
            .foreground(color)
            .lineLimit(1)
            .minimumScaleFactor(0.4);
    };
    // ShrinkingRow offers both counts the same share of their ideal widths, so a long sent count
    // and a short received count shrink alike; the middle dot is fixedSize, so at half width it
    // still measures its ideal width, counts as rigid and keeps its width; the maxWidth lets the
    // cell fill its grid column.
    return VStack(
               HAlign::center, 4,
               {
                   Text(kind.emoji).font(Font::system(22)),
                   ShrinkingRow(4,
                                {
                                    count(countText(sent), Palette::youColor)
                                        .tag(QStringLiteral("tapbackGrid.sent.") + name),
                                    count(QStringLiteral("\u00B7"), Palette::faint).fixedSize(),
                                    count(countText(received), Palette::themColor)
                                        .tag(QStringLiteral("tapbackGrid.received.") + name),
                                })
                       .padding(Edge::horizontal, 6),
               })
        .maxWidth()
        .padding(Edge::vertical, 8)
        .background(RoundedRectangle(12).fill(withOpacity(Palette::peach, 0.7)))
        .accessibilityLabel(kind.emoji + QLatin1Char(' ') + name +
                            QStringLiteral(": you ") + countText(sent) +
                            QStringLiteral(", them ") + countText(received));
}

View TapbackGrid::body() const {
    Views cells;
    // Cells follow the order of tapbackKinds; any name in `sent` or `received` that is not a kind
    // is never read.
    for (const TapbackKind& kind : tapbackKinds) {
        cells.push_back(
            tapbackCell(kind, countFor(sent, kind.name), countFor(received, kind.name))
                .tag(QStringLiteral("tapbackGrid.cell.%1").arg(QLatin1String(kind.name))));
    }
    // Adaptive columns at least 84 points wide with no upper bound and 8-point gaps, and 8 points
    // between rows: a 360-point width holds four columns, since 4 × 84 + 3 × 8 = 360.
    return LazyVGrid(GridItem::adaptive(84, infinity, 8), HAlign::center, 8, std::move(cells));
}

} // namespace vesklar
