// The symbol on a tinted circle: the badge of a Section and a StatTile, the story player's
// buttons.
#pragma once

#include "platform/view/view.hpp"

#include <QColor>
#include <QString>

namespace vesklar {

// `symbol` bold at `symbolSize` in `tint`, centred in an `edge` square over a circle of `tint`
// at `fillOpacity`.
platform::View iconBadge(const QString& symbol, QColor tint, qreal symbolSize, qreal edge,
                         qreal fillOpacity);

} // namespace vesklar
