// Bridges the engine's name style to the views.
#include "ui/kit/name_text.hpp"

#include "ui/kit/ui_text.hpp"

#include <QTextBoundaryFinder>

namespace vesklar {

// Each row is the style's label passed through uiText, so the vector's length and order follow
// nameStyle::allCases exactly.
std::vector<QString> nameStyleOptionTexts() {
    std::vector<QString> rows;
    for (NameStyle s : nameStyle::allCases) {
        rows.push_back(uiText(nameStyle::label(s)));
    }
    return rows;
}

QString styledName(NameStyle style, std::string_view name) {
    return uiText(nameStyle::display(style, name));
}

QString firstCharacterUpper(const QString& text) {
    if (text.isEmpty())
        return {};
    // Cuts at the first grapheme boundary so a letter with its combining marks, or a multi-unit
    // emoji, stays whole before upper-casing; if the finder reports no boundary past 0, the whole
    // text is used.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = finder.toNextBoundary();
    if (end <= 0)
        end = text.size();
    return text.left(end).toUpper();
}

} // namespace vesklar
