// Registers the embedded fonts and maps the screens' font descriptions to QFonts.
#include "platform/system/fonts.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <mutex>

namespace vesklar::platform::fonts {
namespace {

constexpr const char* embeddedFiles[] = {
    "nunito-Regular.ttf",   "nunito-RegularItalic.ttf",
    "nunito-Medium.ttf",    "nunito-MediumItalic.ttf",
    "nunito-Bold.ttf",      "nunito-BoldItalic.ttf",
    "nunito-Extrabold.ttf", "nunito-ExtraboldItalic.ttf",
    "nunito-Black.ttf",     "nunito-BlackItalic.ttf",
    "nunito-Light.ttf",     "materialdesignicons-webfont.ttf",
};

bool registeredOk = false;
std::once_flag registerOnce;

} // namespace

bool registerEmbeddedFonts() {
    std::call_once(registerOnce, [] {
        bool ok = true;
        for (const char* file : embeddedFiles) {
            if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file) < 0)
                ok = false;
        }
        registeredOk = ok;
    });
    return registeredOk;
}

// The package names its faces by family ("Nunito SemiBold" lives in nunito-Medium.ttf), and
// only Light, Regular, SemiBold, Bold, ExtraBold and Black are embedded. Missing weights take
// the face CSS font matching would pick: below regular the nearest lighter face, medium falls
// back to Regular, semibold and heavier take the nearest heavier face.
Face roundedFace(Weight weight) {
    switch (weight) {
    case Weight::ultraLight:
    case Weight::thin:
    case Weight::light:
        return {QStringLiteral("Nunito Light"), QFont::Normal};
    case Weight::regular:
    case Weight::medium:
        return {QStringLiteral("Nunito"), QFont::Normal};
    case Weight::semibold:
        return {QStringLiteral("Nunito SemiBold"), QFont::Normal};
    case Weight::bold:
        return {QStringLiteral("Nunito"), QFont::Bold};
    case Weight::heavy:
        return {QStringLiteral("Nunito ExtraBold"), QFont::Normal};
    case Weight::black:
        return {QStringLiteral("Nunito Black"), QFont::Normal};
    }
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
    static const qreal dpi = [] {
        if (auto* screen = QGuiApplication::primaryScreen())
            return screen->logicalDotsPerInchY();
        return qreal(96);
    }();
    return layoutPoints * 72.0 / dpi;
}

namespace {
void commonSetup(QFont& f, qreal size) {
    f.setPointSizeF(qtPointSize(size > 0 ? size : 0.01));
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
    f.setFamilies({QString::fromLatin1(symbolFamily)});
    commonSetup(f, size);
    return f;
}

} // namespace vesklar::platform::fonts
