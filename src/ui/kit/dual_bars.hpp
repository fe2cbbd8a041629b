// Per-person sent/received split bars with a you/them legend.
#pragma once

#include "engine/name_style.hpp"
#include "model/report_records.hpp"
#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <vector>

namespace vesklar {

struct DualBars {
    // One legend entry: a coloured dot and its word.
    struct Legend {
        QColor color;
        QString text;

        platform::View body() const;
        operator platform::View() const { return body(); }
    };

    std::vector<PersonStat> people;
    NameStyle names = NameStyle::first;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
