// Test entry for the kit: off screen, in a home of its own.
#include "fixtures/gui_test_support.hpp"

int main(int argc, char** argv) {
    return vesklar::testing::runGuiTests(argc, argv);
}
