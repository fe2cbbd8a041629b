// Markup runs of text views: "**bold**" becomes a bold range of plain text.
#include "platform/view/text_markup.hpp"

namespace vesklar::platform::detail {

StyledText parseMarkup(const TextStyle& style) {
    StyledText s;
    QString src = style.text;
    // Line feeds are converted before the markdown check, so plain texts get line separators too,
    // and bold ranges index the converted text.
    src.replace(QChar('\n'), QChar::LineSeparator);
    if (!style.markdown) {
        s.text = std::move(src);
        return s;
    }
    int i = 0;
    while (i < src.size()) {
        int open = src.indexOf(QLatin1String("**"), i);
        // The closing pair is searched after the opening one. In "a**b" no close is found, so the
        // rest is appended with its asterisks.
        int close = open >= 0 ? src.indexOf(QLatin1String("**"), open + 2) : -1;
        if (open < 0 || close < 0) {
            s.text += src.mid(i);
            break;
        }
        s.text += src.mid(i, open - i);
        QTextLayout::FormatRange r;
        // Ranges index the output text, which lacks the removed asterisks: "x**ab**y" gives "xaby"
        // with start 1 and length 2.
        r.start = int(s.text.size());
        r.length = close - open - 2;
        s.text += src.mid(open + 2, close - open - 2);
        if (r.length > 0)
            s.bold.push_back(r);
        i = close + 2;
    }
    return s;
}

} // namespace vesklar::platform::detail
