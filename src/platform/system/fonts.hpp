// Fonts: the embedded Nunito and Material Design Icons faces, and Font -> QFont.
#pragma once

#include <QFont>
#include <QString>

namespace vesklar::platform {

enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// `standard` is the system sans (DejaVu Sans here); `rounded` is Nunito.
enum class Design { standard, rounded };

// A font as the screens describe it: size in points, weight, design, italic.
struct Font {
    qreal size = 13;
    Weight weight = Weight::regular;
    Design design = Design::standard;
    bool italic = false;

    static Font system(qreal size, Weight weight = Weight::regular) {
        return Font{size, weight, Design::standard, false};
    }
    static Font rounded(qreal size, Weight weight = Weight::regular) {
        return Font{size, weight, Design::rounded, false};
    }
    Font withSize(qreal s) const {
        Font f = *this;
        f.size = s;
        return f;
    }
    bool operator==(const Font&) const = default;
};

namespace fonts {

inline constexpr const char* emojiFamily = "Noto Color Emoji";
inline constexpr const char* symbolFamily = "Material Design Icons";
inline constexpr const char* systemFamily = "DejaVu Sans";

// Adds the embedded faces to the application font database, once. Needs a QGuiApplication.
// Returns false when a face could not be loaded (the text then falls back to system fonts).
bool registerEmbeddedFonts();

// The family and QFont weight that stand for a weight of the rounded design.
struct Face {
    QString family;
    QFont::Weight weight;
};
Face roundedFace(Weight weight);

QFont::Weight qtWeight(Weight weight);

// The QFont for a Font, with Noto Color Emoji right after the text family so emoji draw in
// colour. Sizes are in points of the layout (one point is one unit of the painter).
QFont toQFont(const Font& font);

// The Material Design Icons font at a size (the symbol glyphs are square, one em wide).
QFont symbolFont(qreal size);

// Converts a layout size in points to the QFont point size that gives that many pixels at the
// resolution Qt lays text out with (Qt turns point sizes into pixels with the logical DPI).
qreal qtPointSize(qreal layoutPoints);

} // namespace fonts
} // namespace vesklar::platform
