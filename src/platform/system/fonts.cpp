// Registers the embedded fonts and maps the screens' font descriptions to QFonts.
#include "platform/system/fonts.hpp"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <mutex>

namespace vesklar::platform::fonts {
namespace {

// Set only inside the call_once below, so every later call returns the first outcome; a
// registration that failed is never tried again.
bool registeredOk = false;
std::once_flag registerOnce;

} // namespace

bool registerEmbeddedFonts() {
    // call_once runs the scan once per process, even when toQFont or symbolFont call this from
    // several threads; callers arriving meanwhile wait for the first to finish.
    std::call_once(registerOnce, [] {
        // The build embeds the faces under :/fonts (platform/system/CMakeLists.txt).
        bool ok = true;
        int count = 0;
        // count grows in the loop's step, so it counts every .ttf entry visited, including ones
        // the database rejected.
        for (QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files);
             it.hasNext(); ++count) {
            if (QFontDatabase::addApplicationFont(it.next()) < 0)
                ok = false;
        }
        // An empty :/fonts (count 0) also gives false, so a build with no embedded faces is not
        // reported as success.
        registeredOk = ok && count > 0;
    });
    return registeredOk;
}

// Each weight's face: the package names its faces by family ("Nunito Medium" is the 500 face),
// Regular and Bold are the "Nunito" family's own. Thin has no face of its own and takes the
// nearest heavier one, as CSS font matching does.
Face roundedFace(Weight weight) {
    switch (weight) {
    case Weight::ultraLight:
    case Weight::thin:
        return {QStringLiteral("Nunito ExtraLight"), QFont::Normal};
    case Weight::light:
        return {QStringLiteral("Nunito Light"), QFont::Normal};
    case Weight::regular:
        return {QStringLiteral("Nunito"), QFont::Normal};
    case Weight::medium:
        return {QStringLiteral("Nunito Medium"), QFont::Normal};
    case Weight::semibold:
        return {QStringLiteral("Nunito SemiBold"), QFont::Normal};
    case Weight::bold:
        return {QStringLiteral("Nunito"), QFont::Bold};
    case Weight::heavy:
        return {QStringLiteral("Nunito ExtraBold"), QFont::Normal};
    case Weight::black:
        return {QStringLiteral("Nunito Black"), QFont::Normal};
    }
    // Reached only for a value outside the enumerators (such as a cast integer), since each case
    // above returns; it falls back to the regular face.
    return {QStringLiteral("Nunito"), QFont::Normal};
}

QFont::Weight qtWeight(Weight weight) {
    switch (weight) {
    case Weight::ultraLight:
        return QFont::ExtraLight;
    case Weight::thin:
        return QFont::Thin;
    case Weight::light:
        return QFont::Light;
    case Weight::regular:
        return QFont::Normal;
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    case Weight::bold:
        return QFont::Bold;
    case Weight::heavy:
        return QFont::ExtraBold;
    case Weight::black:
        return QFont::Black;
    }
    return QFont::Normal;
}

qreal qtPointSize(qreal layoutPoints) {
    // Static, so the DPI is read on the first call and kept; a later change of screen is not seen,
    // and without a screen 96 is used. At 96 DPI, 13 layout points give 13 * 72 / 96 = 9.75 Qt
    // points, which Qt draws as 13 pixels.
    static const qreal dpi = [] {
        if (auto* screen = QGuiApplication::primaryScreen())
            return screen->logicalDotsPerInchY();
        return qreal(96);
    }();
    return layoutPoints * 72.0 / dpi;
}

namespace {
void commonSetup(QFont& f, qreal size) {
    // A size of zero or less becomes 0.01, so QFont always gets a positive point size.
    f.setPointSizeF(qtPointSize(size > 0 ? size : 0.01));
    // No hinting, so glyph outlines are not snapped to the pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
}
} // namespace

QFont toQFont(const Font& font) {
    registerEmbeddedFonts();
    QFont f;
    if (font.design == Design::rounded) {
        Face face = roundedFace(font.weight);
        f.setFamilies({face.family, QString::fromLatin1(emojiFamily)});
        f.setWeight(face.weight);
    } else {
        f.setFamilies({QString::fromLatin1(systemFamily), QString::fromLatin1(emojiFamily)});
        f.setWeight(qtWeight(font.weight));
    }
    f.setItalic(font.italic);
    commonSetup(f, font.size);
    return f;
}

QFont symbolFont(qreal size) {
    registerEmbeddedFonts();
    QFont f;
    // Unlike toQFont, no emoji family follows, so only the icon face is asked for.
    f.setFamilies({QString::fromLatin1(symbolFamily)});
    commonSetup(f, size);
    return f;
}

} // namespace vesklar::platform::fonts
