// Key table of the story player.
#include "ui/story/story_keys.hpp"

#include <QtCore/qnamespace.h>

namespace vesklar {

StoryKeyAction storyKeyAction(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return: // the main Return key; keypad Enter is a different key
    case Qt::Key_Right:
        return StoryKeyAction::next;
    case Qt::Key_Left:
        return StoryKeyAction::previous;
    case Qt::Key_Space:
        return StoryKeyAction::togglePause;
    case Qt::Key_Escape:
        return StoryKeyAction::close;
    default:
        return StoryKeyAction::none;
    }
}

} // namespace vesklar
