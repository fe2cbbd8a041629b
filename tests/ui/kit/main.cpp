// Test entry for the kit: off screen, in a home of its own, in a fixed locale (counts are
// grouped as a reader sees them; the formatter keeps the locale of first use).
#include "engine/formatters.hpp"
#include "fixtures/gui_test_support.hpp"

int main(int argc, char** argv) {
    vesklar::setCurrentLocale("en_US");
    return vesklar::testing::runGuiTests(argc, argv);
}
