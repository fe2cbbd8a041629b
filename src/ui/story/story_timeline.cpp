// Which slides a result gets, and the time arithmetic over them.
#include "ui/story/story_timeline.hpp"

#include <cassert>

namespace vesklar {

StoryTimeline::StoryTimeline(const AnalysisResult& r) {
    using K = StorySlide::Kind;
    // Each kind is added at most once, so kindCount is enough room for any result.
    slides.reserve(StorySlide::kindCount);
    auto add = [this](K kind, double seconds) { slides.push_back({kind, seconds}); };

    // The add calls run in enum order, which is the play order. Intro, totals, personality, hours
    // and outro are always added; the rest depend on the result having enough data.
    add(K::intro, 4.5);
    add(K::totals, 6);
    add(K::personality, 6);
    if (!r.topPeople.empty())
        add(K::topPerson, 6);
    if (r.topPeople.size() >= 3)
        add(K::topPeople, 7);
    add(K::hours, 6.5);
    if (!r.longestStreaks.empty() && r.longestStreaks.front().longestStreakDays >= 3)
        add(K::streak, 5.5);
    if (r.overallMyMedianReplyMin.has_value())
        add(K::reply, 6);
    if (r.emojiTop.size() >= 3)
        add(K::emoji, 6);
    if (r.laugh.size() >= 2)
        add(K::laugh, 5.5);
    if (!r.mostDoubleTexted.empty() && r.mostDoubleTexted.front().doubleTexts >= 5)
        add(K::doubleText, 5.5);
    if (!r.leftOnReadByYou.empty() || !r.leftYouOnRead.empty())
        add(K::leftOnRead, 6);
    add(K::outro, 7);
}

StoryTimeline::Location StoryTimeline::locate(double t) const {
    assert(!slides.empty());
    // With asserts compiled out, an empty list gives index 0 with t unchanged.
    if (slides.empty())
        return {0, t};
    double start = 0;
    for (std::size_t i = 0; i < slides.size(); ++i) {
        const double end = start + slides[i].duration;
        // With durations 4.5 and 6, t = 4.5 is not below the first end, so it lands on slide 1 at
        // local time 0.
        if (t < end)
            return {static_cast<int>(i), t - start};
        start = end;
    }
    // Reached at or past the total, and for NaN, since every comparison with NaN is false.
    return {static_cast<int>(slides.size()) - 1, slides.back().duration};
}

double StoryTimeline::totalDuration() const {
    double total = 0;
    for (const auto& s : slides)
        total += s.duration;
    return total;
}

} // namespace vesklar
