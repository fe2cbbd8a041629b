// The frame around every exported picture, share card and story slide alike: the warm backdrop
// with its two soft circles, the header that names the period and the product's footer row.
#pragma once

#include "platform/view/view.hpp"

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

namespace vesklar {

// "MY 2024 IN TEXTS" (plain digits, never grouped), or "MY TEXTS, BY THE NUMBERS" for all time.
QString periodCaption(std::optional<int64_t> year);

// A top-to-bottom gradient filling the frame, with two circles centred and then moved.
struct WarmBackdrop {
    struct Circle {
        QColor fill;
        qreal diameter = 0;
        qreal x = 0; // offset from the centre, points
        qreal y = 0;
    };

    QColor top;
    QColor bottom;
    Circle first;
    Circle second;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

// The period caption at the leading edge, bold with wide tracking. Tagged "header.text".
struct PeriodHeader {
    std::optional<int64_t> year;
    qreal size = 15;
    QColor color;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

// App icon, product name, "· " and the web address, then a spacer. The icon is tagged
// "footer.icon" and the address "footer.address".
struct BrandFooter {
    qreal iconSize = 30;
    qreal nameSize = 18;
    qreal addressSize = 14;
    QColor nameColor;
    QColor addressColor;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
