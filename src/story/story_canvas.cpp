// The canvas of one slide: backdrop, body chosen by kind, header and footer, slide fade.
#include "story/story_canvas.hpp"

#include "engine/derived.hpp"
#include "story/closing_slides.hpp"
#include "story/middle_slides.hpp"
#include "story/opening_slides.hpp"
#include "story/story_effects.hpp"
#include "story/story_style.hpp"
#include "story/story_texts.hpp"
#include "ui/kit/app_icon_view.hpp"
#include "ui/kit/palette.hpp"
#include "vesklar_config.hpp"

#include <algorithm>
#include <span>

namespace vesklar {

using namespace platform;

namespace {

// A view of the first min(size, n) elements, with nothing copied, so the vector must outlive the
// span. Seven people with n 5 give five; two give two.
template <class T> std::span<const T> firstAtMost(const std::vector<T>& v, std::size_t n) {
    return std::span<const T>(v.data(), std::min(v.size(), n));
}

// Elements are tagged "element0", "element1", … top to bottom, for the layout tests.
View column(qreal spacing, Views elements) {
    // Each element is replaced by its tagged copy before stacking, so the tag number is the
    // element's position in the column.
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i] = elements[i].tag("element" + QString::number(i));
    return VStack(HAlign::leading, spacing, std::move(elements))
        .maxWidth(infinity, Alignment::leading());
}

// Both circles drift linearly with t. The coral one sits at offset (230, -400) at t 0 and at (170,
// -350) at t 10; the yellow one moves from (-250, 430) to (-210, 370).
View backdrop(double t, bool dark) {
    const QColor top = dark ? Palette::ink : Palette::cream;
    const QColor bottom = dark ? QColor::fromRgbF(0.24f, 0.16f, 0.13f) : Palette::peach;
    return ZStack({
        Rectangle().fill(LinearGradient::of({top, bottom}, UnitPoint::top(), UnitPoint::bottom())),
        Circle()
            .fill(withOpacity(Palette::coral, dark ? 0.22 : 0.2))
            .frame(560, 560)
            .offset(230 - 6 * t, 5 * t - 400),
        Circle()
            .fill(withOpacity(Palette::yellow, 0.18))
            .frame(440, 440)
            .offset(4 * t - 250, 430 - 6 * t),
    });
}

View header(const StoryCanvas& c) {
    const View text = Text(storyText::caption(c.r))
                          .font(Font::rounded(13, Weight::bold))
                          .tracking(2)
                          .foreground(slideAccent(c.dark()))
                          .fixedSize(true, false); // one line, as long as it needs
    return HStack(VAlign::center, {text, Spacer()})
        .padding(Edge::horizontal, c.pad)
        .padding(Edge::top, 54);
}

View footer(const StoryCanvas& c) {
    const bool dark = c.dark();
    const View name =
        Text("Vesklar").font(Font::rounded(16, Weight::bold)).foreground(storyTextColor(dark));
    const View address = Text(QString::fromUtf8("\u00b7 " VESKLAR_WEB_ADDRESS))
                             .font(Font::rounded(13))
                             .foreground(withOpacity(storySecondaryColor(dark), 0.8));
    return HStack(VAlign::center, 10, {AppIconView(26), name, address, Spacer()})
        .padding(Edge::horizontal, c.pad)
        .padding(Edge::bottom, 48);
}

// Each kind gets its own column spacing. Kinds whose slide shows the first entry of a list return
// an empty View when that list is empty.
View slideContent(const StoryCanvas& c) {
    using K = StorySlide::Kind;
    const auto& r = c.r;
    switch (c.slide.kind) {
    case K::intro:
        return column(18, introSlide(c));
    case K::totals:
        return column(10, totalsSlide(c));
    case K::personality:
        return column(16, personalitySlide(c, personalityProfile(r)));
    case K::topPerson:
        if (r.topPeople.empty())
            return View();
        return column(14, topPersonSlide(c, r.topPeople.front()));
    case K::topPeople: {
        // The first person's total, raised to at least 1, serves as the peak, so dividing by it
        // never divides by zero.
        const std::int64_t peak =
            r.topPeople.empty() ? 1 : std::max<std::int64_t>(r.topPeople.front().total, 1);
        return column(20, topPeopleSlide(c, firstAtMost(r.topPeople, 5), peak));
    }
    case K::hours: {
        // The busiest hour's count, at least 1. The night share is a percentage: 250 of 1000
        // messages gives 25, and no messages gives 0.
        std::int64_t peak = 1;
        for (auto v : r.byHour)
            peak = std::max(peak, v);
        const double night =
            r.totalMessages == 0 ? 0.0 : double(r.nightMessages) * 100 / double(r.totalMessages);
        return column(14, hoursSlide(c, peak, night));
    }
    case K::streak:
        if (r.longestStreaks.empty())
            return View();
        return column(12, streakSlide(c, r.longestStreaks.front()));
    case K::reply:
        return column(12, replySlide(c));
    case K::emoji:
        return column(18, emojiSlide(c, firstAtMost(r.emojiTop, 3)));
    case K::laugh:
        return column(14, laughSlide(c));
    case K::doubleText:
        if (r.mostDoubleTexted.empty())
            return View();
        return column(12, doubleTextSlide(c, r.mostDoubleTexted.front()));
    case K::leftOnRead:
        return column(22, leftOnReadSlide(c, firstAtMost(r.leftYouOnRead, 3),
                                          firstAtMost(r.leftOnReadByYou, 3)));
    case K::outro: {
        auto [confetti, body] = outroLayers(c, personalityProfile(r));
        // The confetti comes first, so it is drawn behind the body.
        return ZStack({confetti, body});
    }
    }
    // Reached only when kind holds a value that none of the cases list.
    return View();
}

} // namespace

// Fades in over the first 0.35 and out over the last 0.3, taking the smaller of the two. With
// duration 5: t 0.1 gives about 0.29, t 2 gives 1, and t 4.85 gives 0.5.
double storySlideOpacity(double t, double duration) {
    return std::min(clamp01(t / 0.35), clamp01((duration - t) / 0.3));
}

// Layers go back to front: backdrop, body, then header and footer. Clipping to the frame keeps the
// drifting circles inside it, and the fade applies to the whole slide, header and footer included.
View StoryCanvas::body() const {
    const View chrome = VStack(HAlign::center, {header(*this), Spacer(), footer(*this)});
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
