// Test entry for the report screen: off screen, in a home of its own, in a fixed locale and time
// zone (the formatter keeps the locale of first use).
#include "engine/formatters.hpp"
#include "engine/time_zone.hpp"
#include "fixtures/gui_test_support.hpp"

int main(int argc, char** argv) {
    vesklar::setCurrentLocale("en_US");
    vesklar::setCurrentTimeZone("America/New_York");
    return vesklar::testing::runGuiTests(argc, argv);
}
