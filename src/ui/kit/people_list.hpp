// A list of people: initial badge, styled name and a caller-made value, with separators.
#pragma once

#include "model/report_records.hpp"
#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

namespace vesklar {

class AppState;

struct PeopleList {
    std::vector<PersonStat> people;
    std::function<QString(const PersonStat&)> value;
    QColor tint;
    // Supplies the name style; without one names show as first names.
    const AppState* state = nullptr;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
