// The canvas of one slide: backdrop, body chosen by kind, header and footer, slide fade.
#include "ui/story/story_canvas.hpp"

#include "engine/derived.hpp"
#include "ui/story/closing_slides.hpp"
#include "ui/story/middle_slides.hpp"
#include "ui/story/opening_slides.hpp"
#include "ui/story/story_effects.hpp"
#include "ui/story/story_style.hpp"
#include "ui/kit/brand_frame.hpp"
#include "ui/kit/palette.hpp"

#include <algorithm>
#include <span>

namespace vesklar {

using namespace platform;

namespace {

// A view of the first min(size, n) entries, so an empty or short vector gives a short span; it
// borrows v's storage, so v must outlive it.
template <class T> std::span<const T> firstAtMost(const std::vector<T>& v, std::size_t n) {
    return std::span<const T>(v.data(), std::min(v.size(), n));
}

// The circles drift with the slide-local time, so they restart with every slide.
View backdrop(double t, bool dark) {
    // Each circle's last two values are linear in t, so at t = 10 the coral circle's pair is 170
    // and −350; a frame at any time can be drawn on its own.
    return WarmBackdrop{
        dark ? Palette::ink : Palette::cream,
        dark ? QColor::fromRgbF(0.24f, 0.16f, 0.13f) : Palette::peach,
        {withOpacity(Palette::coral, dark ? 0.22 : 0.2), 560, 230 - 6 * t, 5 * t - 400},
        {withOpacity(Palette::yellow, 0.18), 440, 4 * t - 250, 430 - 6 * t},
    };
}

View header(const StoryCanvas& c) {
    // The header shows the result's year in the slide's accent, inset like the content and 54
    // points from the top.
    return View(PeriodHeader{c.r.year, 13, slideAccent(c.dark())})
        .padding(Edge::horizontal, c.pad)
        .padding(Edge::top, 54);
}

View footer(const StoryCanvas& c) {
    const bool dark = c.dark();
    return View(BrandFooter{26, 16, 13, storyTextColor(dark),
                            withOpacity(storySecondaryColor(dark), 0.8)})
        .padding(Edge::horizontal, c.pad)
        .padding(Edge::bottom, 48);
}

// Kinds whose body needs the first entry of a list return an empty View when that list is empty,
// leaving the backdrop, header and footer alone on the slide.
View slideContent(const StoryCanvas& c) {
    using K = StorySlide::Kind;
    const auto& r = c.r;
    switch (c.slide.kind) {
    case K::intro:
        return slideColumn(18, introSlide(c));
    case K::totals:
        return slideColumn(10, totalsSlide(c));
    case K::personality:
        return slideColumn(16, personalitySlide(c, personalityProfile(r)));
    case K::topPerson:
        if (r.topPeople.empty())
            return View();
        return slideColumn(14, topPersonSlide(c, r.topPeople.front()));
    case K::topPeople: {
        // The first entry's total, at least 1, is the longest bar, which meets topPeopleSlide's
        // demand that peak be at least 1; with no people the span is empty and only the title
        // shows.
        const std::int64_t peak =
            r.topPeople.empty() ? 1 : std::max<std::int64_t>(r.topPeople.front().total, 1);
        return slideColumn(20, topPeopleSlide(c, firstAtMost(r.topPeople, 5), peak));
    }
    case K::hours: {
        const std::int64_t peak = busiestHourCount(r);
        return slideColumn(14, hoursSlide(c, peak, nightPercent(r)));
    }
    case K::streak:
        if (r.longestStreaks.empty())
            return View();
        return slideColumn(12, streakSlide(c, r.longestStreaks.front()));
    case K::reply:
        return slideColumn(12, replySlide(c));
    case K::emoji:
        // At most three emoji are passed, matching the limit emojiSlide expects.
        return slideColumn(18, emojiSlide(c, firstAtMost(r.emojiTop, 3)));
    case K::laugh:
        return slideColumn(14, laughSlide(c));
    case K::doubleText:
        if (r.mostDoubleTexted.empty())
            return View();
        return slideColumn(12, doubleTextSlide(c, r.mostDoubleTexted.front()));
    case K::leftOnRead:
        return slideColumn(22, leftOnReadSlide(c, firstAtMost(r.leftYouOnRead, 3),
                                               firstAtMost(r.leftOnReadByYou, 3)));
    case K::outro: {
        // The confetti layer goes first in the ZStack, so it lies behind the outro's body.
        auto [confetti, body] = outroLayers(c, personalityProfile(r));
        return ZStack({confetti, body});
    }
    }
    return View();
}

} // namespace

// The lower of the fade-in and fade-out ramps: with duration 5, t = 0.1 gives about 0.29, t = 2
// gives 1 and t = 4.85 gives 0.5; a negative t or one past the end gives 0.
double storySlideOpacity(double t, double duration) {
    return std::min(clamp01(t / 0.35), clamp01((duration - t) / 0.3));
}

View StoryCanvas::body() const {
    // The spacer pushes the header to the top and the footer to the bottom.
    const View chrome = VStack(HAlign::center, {header(*this), Spacer(), footer(*this)});
    // Layers, back to front: backdrop, body, header and footer; the clip keeps the drifting
    // circles inside the 540 × 960 frame.
    return ZStack({
                      backdrop(t, dark()),
                      slideContent(*this).padding(Edge::horizontal, pad),
                      chrome,
                  })
        .frame(width, height)
        .clipped()
        .opacity(storySlideOpacity(t, slide.duration));
}

} // namespace vesklar
