// A vertical bar chart of counts with a label under each bar (hours, weekdays, months, years).
#pragma once

#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesklar {

struct BarChart {
    std::vector<int64_t> values;
    std::vector<QString> labels; // one per value
    QColor color;
    qreal height = 120; // of the tallest bar
    int64_t labelEvery = 1;
    std::optional<int64_t> highlight; // absent: every bar is emphasised

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
