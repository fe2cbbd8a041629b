// The small number tile of the report: icon badge, big value, small label.
#pragma once

#include "platform/view/view.hpp"

#include <QColor>
#include <QString>

namespace vesklar {

struct StatTile {
    QString label;
    QString value;
    QString icon;
    QColor tint;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
