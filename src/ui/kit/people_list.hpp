// A list of people: initial badge, styled name and a caller-made value, with separators.
#pragma once

#include "engine/name_style.hpp"
#include "model/report_records.hpp"
#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

namespace vesklar {

struct PeopleList {
    std::vector<PersonStat> people;
    std::function<QString(const PersonStat&)> value;
    QColor tint;
    NameStyle names = NameStyle::first;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
