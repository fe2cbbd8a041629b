// Engine tests run in a fixed locale and time zone, whatever the machine's settings.
#include "engine/formatters.hpp"
#include "engine/time_zone.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    vesklar::setCurrentLocale("en_US");
    vesklar::setCurrentTimeZone("America/New_York");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
