// Fonts of text views: the base font at a scale, bold runs, and the colour emoji fallback
// (internal).
#pragma once

#include "platform/view/text_markup.hpp"

#include <QFont>

namespace vesklar::platform::detail {

// The style's font at `scale` of its size, with its tracking.
QFont textFont(const TextStyle& style, qreal scale);

// Formats for the bold runs and the emoji of `s`, as non-overlapping segments each with a
// whole font. Empty when the text needs nothing but the base font.
QList<QTextLayout::FormatRange> textFormats(const StyledText& s, const TextStyle& style,
                                            qreal scale);

// Whether `formats` put some of the text in the emoji font.
bool hasEmojiFormat(const QList<QTextLayout::FormatRange>& formats);

} // namespace vesklar::platform::detail
