// Bridges the engine's name style to the views.
#include "ui/kit/name_text.hpp"

#include <QTextBoundaryFinder>

namespace vesklar {

QString styledName(NameStyle style, std::string_view name) {
    return QString::fromStdString(nameStyle::display(style, name));
}

QString firstCharacterUpper(const QString& text) {
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = finder.toNextBoundary();
    if (end <= 0)
        end = text.size();
    return text.left(end).toUpper();
}

} // namespace vesklar
