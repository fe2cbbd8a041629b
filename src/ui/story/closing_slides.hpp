// The bodies of the left-on-read and outro slides.
#pragma once

#include "engine/derived.hpp"
#include "platform/view/view.hpp"
#include "ui/story/story_canvas.hpp"

#include <span>
#include <utility>

namespace vesklar {

// Both lists already cut to at most three entries.
platform::Views leftOnReadSlide(const StoryCanvas& c, std::span<const PersonStat> leftYouOnRead,
                                std::span<const PersonStat> leftOnReadByYou);
platform::View waitingOnGroup(std::span<const PersonStat> people, const StoryCanvas& c);
platform::View waitingOnYouGroup(std::span<const PersonStat> people, const StoryCanvas& c);
platform::View waitingRow(const PersonStat& person, double start, const StoryCanvas& c);

// The confetti layer and the column, back to front.
std::pair<platform::View, platform::View> outroLayers(const StoryCanvas& c,
                                                      const PersonalityProfile& profile);
platform::View outroSlide(const StoryCanvas& c, const PersonalityProfile& profile);
platform::View outroSummary(const StoryCanvas& c, const PersonalityProfile& profile);
platform::View summaryRow(const QString& text, double start, const StoryCanvas& c);

} // namespace vesklar
