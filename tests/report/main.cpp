// Test entry for the report screen: a GUI application (fonts, painting, native menus) off
// screen, a fixed locale and time zone, and a throwaway home so nothing lands in the real one.
#include "engine/formatters.hpp"
#include "engine/time_zone.hpp"
#include "platform/system/fonts.hpp"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Counts are checked with English grouping; the formatter keeps the locale of first use.
    vesklar::setCurrentLocale("en_US");
    vesklar::setCurrentTimeZone("America/New_York");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vesklar::platform::fonts::registerEmbeddedFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
