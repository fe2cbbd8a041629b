// Engine tests run in a fixed locale and time zone, whatever the machine's settings.
#include "engine/time_zone.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

int main(int argc, char** argv) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    vesklar::setCurrentTimeZone("America/New_York");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
