// Test entry: off screen, in a home of its own, with English digit grouping (the formatter
// reads the locale on first use).
#include "fixtures/gui_test_support.hpp"

int main(int argc, char** argv) {
    qputenv("LC_ALL", "en_US.UTF-8");
    return vesklar::testing::runGuiTests(argc, argv);
}
