// The bodies of the reply, emoji, laugh and double-text slides. Each returns the column's
// elements, top to bottom; the canvas stacks them.
#pragma once

#include "platform/view/view.hpp"
#include "ui/story/story_canvas.hpp"

#include <span>

namespace vesklar {

platform::Views replySlide(const StoryCanvas& c);
// `items`: at most the first three entries of emojiTop.
platform::Views emojiSlide(const StoryCanvas& c, std::span<const CountItem> items);
platform::View emojiItem(int offset, const std::string& label, std::int64_t count,
                         const StoryCanvas& c);
platform::Views laughSlide(const StoryCanvas& c);
platform::View laughRow(int index, const std::string& label, std::int64_t count,
                        const StoryCanvas& c);
platform::Views doubleTextSlide(const StoryCanvas& c, const PersonStat& person);

} // namespace vesklar
