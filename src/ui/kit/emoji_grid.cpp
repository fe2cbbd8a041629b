// Emoji grid: adaptive columns of at least 88 points.
//
// Cells are tagged "emojiGrid.cell.<i>".
#include "ui/kit/emoji_grid.hpp"

#include "platform/view/containers.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_text.hpp"

namespace vesklar {

using namespace platform;

View emojiCell(const CountItem& item) {
    // maxWidth lets the tile fill its grid column. The vertical padding comes before the
    // background, so the peach rounded rectangle covers it.
    return VStack(HAlign::center, 4,
                  {
                      Text(uiText(item.label)).font(Font::system(32)),
                      Text(countText(item.count))
                          .font(Font::rounded(12, Weight::bold))
                          .foreground(Palette::muted),
                  })
        .maxWidth()
        .padding(Edge::vertical, 10)
        .background(RoundedRectangle(14).fill(withOpacity(Palette::peach, 0.7)))
        .accessibilityLabel(uiText(item.label) + QStringLiteral(": ") + countText(item.count));
}

View EmojiGrid::body() const {
    Views cells;
    cells.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        cells.push_back(emojiCell(items[i]).tag(QStringLiteral("emojiGrid.cell.%1").arg(i)));
    // The adaptive item fits as many columns of at least 88 points as the width allows, 10 points
    // apart. Each cell is tagged with its index in items.
    return LazyVGrid(GridItem::adaptive(88, infinity, 10), HAlign::center, 10, std::move(cells));
}

} // namespace vesklar
