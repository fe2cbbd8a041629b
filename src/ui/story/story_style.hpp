// The story's shared look: accent colour, the three text styles and the rise-in, pop-in and
// count effects applied to views. Everything depends only on the slide's dark flag and time.
#pragma once

#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <cstdint>

namespace vesklar {

// Yellow on dark slides, the accent colour on light ones.
QColor slideAccent(bool dark);
// Cream on dark slides, ink on light ones: headlines and names.
QColor storyTextColor(bool dark);
// Tan on dark slides, muted on light ones: body lines and secondary numbers.
QColor storySecondaryColor(bool dark);

// Heavy, rounded, accent, one line, shrinking to 35 % when it does not fit.
platform::View bigNumber(const QString& text, qreal size, bool dark);
// Bold, rounded; wraps over as many lines as it needs instead of truncating.
platform::View headline(const QString& text, qreal size, bool dark);
// Regular, rounded, secondary colour; wraps like headline.
platform::View bodyLine(const QString& text, qreal size, bool dark);

// Rises `rise` points into place from `start` over `duration`. Before the start the view is
// invisible but keeps its place, so later blocks do not move when it appears.
platform::View reveal(const platform::View& view, double t, double start, double duration = 0.7,
                      double rise = 28);
// The pop-in opacity and overshooting scale about the centre, no offset.
platform::View popInEffect(const platform::View& view, double t, double start, double duration);
// The app icon popping in.
platform::View popIn(double t, double start, double duration, qreal size);

// A slide body's column: leading-aligned, spanning the full width. Its elements are tagged
// "element0", "element1", … top to bottom, for the layout tests.
platform::View slideColumn(qreal spacing, platform::Views elements);

// A count or label that a large summary can make wide: one line, shrinking to 40 % before it is
// cut, as the share cards draw them.
platform::Text oneLine(platform::Text text);

// Plain decimal digits, no grouping.
QString plainDigits(std::int64_t n);

} // namespace vesklar
