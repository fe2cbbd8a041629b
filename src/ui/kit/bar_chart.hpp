// A vertical bar chart of counts with a label under each bar (hours, weekdays, months, years).
#pragma once

#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesklar {

// More than maxColumns values show the last maxColumns of them, tagged from 0.
struct BarChart {
    // 4 points apart, 240 columns fill the report's 960-point width with spacing alone.
    static constexpr size_t maxColumns = 240;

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
