// Test entry for the share cards: card rendering needs a GUI application (offscreen in tests).
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Counts are checked with English grouping; the formatter reads the locale on first use.
    qputenv("LC_ALL", "en_US.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
