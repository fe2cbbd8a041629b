// Image views: system symbols (drawn from the Material Design Icons font) and bitmaps.
#pragma once

#include "platform/view/view.hpp"

#include <QImage>

namespace vesklar::platform {

// A system symbol by name ("xmark", "play.fill"), sized and weighted like text of its font.
// Its box is one em square; the glyph is drawn in the foreground colour. A name the symbol
// table does not know draws nothing (and is logged once).
class SymbolImage : public View {
public:
    explicit SymbolImage(const char* name);
    explicit SymbolImage(const QString& name);

    SymbolImage font(const Font& font) const;
    SymbolImage foreground(Paint paint) const;

    struct Glyph {
        QString name;
        char32_t codepoint = 0;
        Font font;
        std::optional<Paint> color;
    };

private:
    explicit SymbolImage(std::shared_ptr<const Glyph> symbol);
    std::shared_ptr<const Glyph> symbol_;
};

// A bitmap. Without resizable() it is its own size in points (pixels over device ratio);
// resizable() stretches it to fill what it is offered, drawn with smooth interpolation.
class ImageView : public View {
public:
    explicit ImageView(QImage image);
    ImageView resizable() const;

private:
    ImageView(QImage image, bool resizable);
    QImage image_;
};

} // namespace vesklar::platform
