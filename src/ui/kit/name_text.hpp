// People's names as the views draw them: the stored style applied, in the views' text type.
#pragma once

#include "engine/name_style.hpp"

#include <QString>
#include <string_view>
#include <vector>

namespace vesklar {

// The rows of every names picker: each style's label, in the styles' declaration order.
std::vector<QString> nameStyleOptionTexts();

// `name` through the style's display rule.
QString styledName(NameStyle style, std::string_view name);

// The first user-perceived character of `text`, fully upper-cased; empty text gives empty text.
QString firstCharacterUpper(const QString& text);

} // namespace vesklar
