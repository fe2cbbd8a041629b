// The engine's and the model's UTF-8 texts in the text type the views draw: the platform's one
// conversion, under the name the screens use.
#pragma once

#include "platform/system/text_boundary.hpp"

namespace vesklar {

using platform::uiText;
using platform::utf8Text;

} // namespace vesklar
