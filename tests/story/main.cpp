// Test entry for the story: a GUI application (offscreen by default) for fonts, painting,
// the player's host widget and key events.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Counts are checked with English grouping; the formatter reads the locale on first use.
    qputenv("LC_ALL", "en_US.UTF-8");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
