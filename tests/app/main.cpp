// Test entry for the application core: the widgets application (the window tests need it, off
// screen), in a home of its own.
#include "fixtures/gui_test_support.hpp"

int main(int argc, char** argv) {
    return vesklar::testing::runGuiTests(argc, argv);
}
