// The engine's and the model's UTF-8 texts in the text type the views draw.
#pragma once

#include <QString>
#include <string_view>

namespace vesklar {

inline QString uiText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace vesklar
