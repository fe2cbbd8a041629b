// Story text styles and effects on views.
#include "ui/story/story_style.hpp"

#include "ui/story/story_effects.hpp"
#include "ui/kit/app_icon_view.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

QColor slideAccent(bool dark) {
    return dark ? Palette::yellow : Palette::accent;
}
QColor storyTextColor(bool dark) {
    return dark ? Palette::cream : Palette::ink;
}
QColor storySecondaryColor(bool dark) {
    return dark ? Palette::tan : Palette::muted;
}

View bigNumber(const QString& text, qreal size, bool dark) {
    return Text(text)
        .font(Font::rounded(size, Weight::heavy))
        .foreground(slideAccent(dark))
        .lineLimit(1)
        .minimumScaleFactor(0.35);
}

View headline(const QString& text, qreal size, bool dark) {
    return Text(text)
        .font(Font::rounded(size, Weight::bold))
        .foreground(storyTextColor(dark))
        .fixedSize(false, true);
}

View bodyLine(const QString& text, qreal size, bool dark) {
    // Only the body style passes its text through keepUnitsTogether; headline and bigNumber draw
    // the text as given.
    return Text(keepUnitsTogether(text))
        .font(Font::rounded(size, Weight::regular))
        .foreground(storySecondaryColor(dark))
        .fixedSize(false, true);
}

View reveal(const View& view, double t, double start, double duration, double rise) {
    // revealCurve gives opacity, vertical offset and scale for time t; they are applied in that
    // order, and the offset leaves the view's layout slot where it is.
    const auto r = revealCurve(t, start, duration, rise);
    return view.opacity(r.opacity).offset(0, r.offsetY).scaleEffect(r.scale);
}

View popInEffect(const View& view, double t, double start, double duration) {
    const auto p = popInCurve(t, start, duration);
    return view.opacity(p.opacity).scaleEffect(p.scale);
}

// The same pop-in curve as popInEffect, applied to the app icon at the given size.
View popIn(double t, double start, double duration, qreal size) {
    return popInEffect(AppIconView{size}, t, start, duration);
}

// The elements are taken by value and tagged in place by position, so the i-th element is always
// "element" plus i, whatever it shows.
View slideColumn(qreal spacing, Views elements) {
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i] = elements[i].tag("element" + QString::number(i));
    return VStack(HAlign::leading, spacing, std::move(elements))
        .maxWidth(infinity, Alignment::leading());
}

Text oneLine(Text text) {
    return text.lineLimit(1).minimumScaleFactor(0.4);
}

// QString::number gives 12345 as "12345" and -7 as "-7", with no separators.
QString plainDigits(std::int64_t n) {
    return QString::number(n);
}

} // namespace vesklar
