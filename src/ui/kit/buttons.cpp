// Button labels; the plain button style makes the drawn label the whole button.
#include "ui/kit/buttons.hpp"

#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

namespace {

// With no icon this returns an empty View, so the label is just the text. With an icon, the symbol
// takes the given font.
View optionalSymbol(const std::optional<QString>& icon, Font font) {
    if (!icon)
        return View();
    return SymbolImage(*icon).font(font);
}

// Its ideal width stays the label's, so a stretching button still measures as a plain one.
View stretched(View label, bool stretches) {
    // Only a stretching button gets maxWidth. A plain button stays as wide as its label.
    return stretches ? label.maxWidth() : label;
}

} // namespace

View PrimaryButton::body() const {
    // The order of modifiers matters. Padding comes before the capsule background, so the capsule
    // surrounds the padded label. The shadow comes after the background, so the capsule's shape
    // casts it.
    return Button(
        action, stretched(HStack(VAlign::center, 8,
                                 {
                                     optionalSymbol(icon, Font::system(13, Weight::bold)),
                                     Text(title).font(Font::rounded(14, Weight::bold)),
                                 }),
                          stretches)
                    .foreground(Qt::white)
                    .padding(EdgeInsets::symmetric(20, 10))
                    .background(Capsule().fill(LinearGradient::of(
                        {Palette::coral, Palette::accent}, UnitPoint::top(), UnitPoint::bottom())))
                    .shadow(withOpacity(Palette::accent, 0.3), 12, 0, 6));
}

View SoftButton::body() const {
    // The sand outline is an overlay added after the translucent white fill, so it is drawn on top
    // of the fill's edge.
    return Button(action,
                  stretched(HStack(VAlign::center, 6,
                                   {
                                       optionalSymbol(icon, Font::system(12, Weight::semibold)),
                                       Text(title).font(Font::rounded(13, Weight::semibold)),
                                   }),
                            stretches)
                      .foreground(Palette::ink)
                      .padding(EdgeInsets::symmetric(14, 8))
                      .background(Capsule().fill(withOpacity(Qt::white, 0.8)))
                      .overlay(Capsule().stroke(Palette::sand)));
}

View IconButton::body() const {
    // The symbol is framed to 30 by 30 before its background, so the circle fills that whole
    // square and does not shrink to the glyph. The tooltip is attached to the button as a whole.
    return Button(action, SymbolImage(symbol)
                              .font(Font::system(12, Weight::bold))
                              .foreground(Palette::ink)
                              .frame(30, 30)
                              .background(Circle().fill(withOpacity(Qt::white, 0.85)))
                              .overlay(Circle().stroke(Palette::sand)))
        .help(help);
}

} // namespace vesklar
