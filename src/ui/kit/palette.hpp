// The fifteen named colours every screen, card and story slide draws with.
#pragma once

#include <QColor>

namespace vesklar {

// Opaque sRGB colours; views apply their own opacities on top.
struct Palette {
    static inline const QColor cream = QColor::fromRgbF(1.0f, 0.97f, 0.92f);
    static inline const QColor peach = QColor::fromRgbF(1.0f, 0.93f, 0.86f);
    static inline const QColor sand = QColor::fromRgbF(0.95f, 0.89f, 0.83f);
    static inline const QColor tan = QColor::fromRgbF(0.95f, 0.85f, 0.75f);
    static inline const QColor coral = QColor::fromRgbF(1.0f, 0.55f, 0.38f);
    static inline const QColor accent = QColor::fromRgbF(0.95f, 0.42f, 0.30f);
    static inline const QColor green = QColor::fromRgbF(0.30f, 0.65f, 0.50f);
    static inline const QColor ink = QColor::fromRgbF(0.35f, 0.25f, 0.20f);
    static inline const QColor muted = QColor::fromRgbF(0.55f, 0.45f, 0.40f);
    static inline const QColor faint = QColor::fromRgbF(0.71f, 0.61f, 0.53f);
    static inline const QColor yellow = QColor::fromRgbF(0.98f, 0.75f, 0.30f);
    static inline const QColor orange = QColor::fromRgbF(0.93f, 0.60f, 0.15f);
    static inline const QColor pink = QColor::fromRgbF(1.0f, 0.75f, 0.75f);
    // The two sides of a sent/received pair: kept as their own names so they can diverge.
    static inline const QColor youColor = accent;
    static inline const QColor themColor = orange;
};

} // namespace vesklar
