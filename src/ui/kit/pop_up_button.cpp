// Pop-up button: a menu button whose label shows the choice; the menu marks it checked.
#include "ui/kit/pop_up_button.hpp"

#include "platform/view/controls.hpp"
#include "ui/kit/palette.hpp"

#include <memory>

namespace vesklar {

using namespace platform;

View PopUpButton::body() const {
    const bool chosen = selected >= 0 && selected < int(options.size());
    const View label = HStack(VAlign::center, 6,
                              {
                                  Text(chosen ? options[size_t(selected)] : QString())
                                      .font(Font::rounded(13, Weight::semibold))
                                      .foreground(Palette::ink)
                                      .lineLimit(1)
                                      .tag(QStringLiteral("popUpButton.title")),
                                  Spacer(0),
                                  SymbolImage("chevron.down")
                                      .font(Font::system(11, Weight::bold))
                                      .foreground(Palette::muted)
                                      .tag(QStringLiteral("popUpButton.chevron")),
                              })
                           .padding(EdgeInsets{0, 14, 0, 10})
                           .frame(std::nullopt, 30)
                           .background(Capsule().fill(withOpacity(Qt::white, 0.85)))
                           .overlay(Capsule().stroke(Palette::sand, 1));
    // Every item shares the one callback: a copy per item would cost the options times
    // whatever the callback holds (the year picker's holds all of its years).
    const auto choose = std::make_shared<const std::function<void(int)>>(select);
    std::vector<MenuItem> items;
    items.reserve(options.size());
    for (int i = 0; i < int(options.size()); ++i) {
        MenuItem item = MenuItem::button(options[size_t(i)], [choose, i] {
            if (*choose)
                (*choose)(i);
        });
        item.checked = i == selected;
        items.push_back(std::move(item));
    }
    return MenuButton(label, std::move(items));
}

} // namespace vesklar
