// The bodies of the first seven slides, intro to streak. Each returns the column's elements,
// top to bottom; the canvas stacks them.
#pragma once

#include "engine/derived.hpp"
#include "platform/view/view.hpp"
#include "ui/story/story_canvas.hpp"

#include <span>

namespace vesklar {

platform::Views introSlide(const StoryCanvas& c);
platform::Views totalsSlide(const StoryCanvas& c);
platform::Views personalitySlide(const StoryCanvas& c, const PersonalityProfile& profile);
platform::Views topPersonSlide(const StoryCanvas& c, const PersonStat& person);
// `people` holds one to five entries; `peak` is at least 1.
platform::Views topPeopleSlide(const StoryCanvas& c, std::span<const PersonStat> people,
                               std::int64_t peak);
platform::View topPersonRow(int index, const PersonStat& person, const StoryCanvas& c,
                            std::int64_t peak);
// `peak` is at least 1; `nightShare` is a percentage.
platform::Views hoursSlide(const StoryCanvas& c, std::int64_t peak, double nightShare);
platform::View storyHourBar(int hour, const StoryCanvas& c, std::int64_t peak);
platform::View hourAxisLabels(const StoryCanvas& c);
platform::Views streakSlide(const StoryCanvas& c, const PersonStat& person);

} // namespace vesklar
