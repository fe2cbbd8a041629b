// A numbered list of horizontal bars with a caller-made label and value text.
#pragma once

#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

namespace vesklar {

struct RankedBars {
    struct Row {
        QString id;
        QString label;
        int64_t value = 0;
        QString text;
    };

    std::vector<Row> rows;
    QColor color;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
