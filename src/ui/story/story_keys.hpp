// The five keys that drive the story player while it is shown. Only the key itself counts:
// modifiers are ignored, so Shift-Space acts like Space and Command-Return like Return.
#pragma once

namespace vesklar {

enum class StoryKeyAction { none, next, previous, togglePause, close };

// From a Qt key code (Qt::Key). Return and Right arrow move on without wrapping.
StoryKeyAction storyKeyAction(int qtKey);

} // namespace vesklar
