// The frame around share cards and story slides.
#include "ui/kit/brand_frame.hpp"

#include "ui/kit/app_icon_view.hpp"
#include "vesklar_config.hpp"

namespace vesklar {

using namespace platform;

// QString::number prints the year as plain digits with no grouping. An empty optional means all
// time and gets the fixed caption instead.
QString periodCaption(std::optional<int64_t> year) {
    if (!year)
        return QStringLiteral("MY TEXTS, BY THE NUMBERS");
    return QStringLiteral("MY ") + QString::number(*year) + QStringLiteral(" IN TEXTS");
}

View WarmBackdrop::body() const {
    // Turns one Circle description into a filled circle view of its diameter, moved by x and y
    // from the spot where the ZStack centres it.
    auto circle = [](const Circle& c) {
        return platform::Circle().fill(c.fill).frame(c.diameter, c.diameter).offset(c.x, c.y);
    };
    // The ZStack stacks its children in this order: the gradient is at the bottom, then the first
    // circle, and the second circle is drawn over the first wherever they overlap.
    return ZStack({
        Rectangle().fill(LinearGradient::of({top, bottom}, UnitPoint::top(), UnitPoint::bottom())),
        circle(first),
        circle(second),
    });
}

View PeriodHeader::body() const {
    // The trailing Spacer pushes the caption to the leading edge. Because the text is fixed
    // horizontally, a long caption keeps its full width rather than being cut.
    return HStack(VAlign::center, {Text(periodCaption(year))
                                       .font(Font::rounded(size, Weight::bold))
                                       .tracking(2)
                                       .foreground(color)
                                       .fixedSize(true, false) // one line, as long as it needs
                                       .tag("header.text"),
                                   Spacer()});
}

View BrandFooter::body() const {
    // The icon is wrapped in a View so it can carry a tag. The address is prefixed with a middle
    // dot, and the trailing Spacer holds the whole row at the leading edge.
    return HStack(VAlign::center, 10,
                  {View(AppIconView{iconSize}).tag("footer.icon"),
                   Text(QStringLiteral("Vesklar"))
                       .font(Font::rounded(nameSize, Weight::bold))
                       .foreground(nameColor),
                   Text(QStringLiteral("\u00b7 ") + QStringLiteral(VESKLAR_WEB_ADDRESS))
                       .font(Font::rounded(addressSize))
                       .foreground(addressColor)
                       .tag("footer.address"),
                   Spacer()});
}

} // namespace vesklar
