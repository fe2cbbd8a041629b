// Markup runs of text views: "**bold**" becomes a bold range of plain text (internal).
#pragma once

#include "platform/view/text.hpp"

#include <QList>
#include <QTextLayout>

namespace vesklar::platform::detail {

struct StyledText {
    QString text;
    QList<QTextLayout::FormatRange> bold; // ranges set in bold
};

// The text to lay out: line feeds become line separators and, for markdown texts, text
// between double asterisks becomes bold and the asterisks go. An unmatched "**" stays.
StyledText parseMarkup(const TextStyle& style);

} // namespace vesklar::platform::detail
