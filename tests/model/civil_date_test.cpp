// The one calendar arithmetic: month lengths by the Gregorian leap rules, and day numbers of
// times before and after 1970.
#include "model/civil_date.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

TEST(CivilDate, MonthLengthsFollowTheLeapRules) {
    struct Case {
        int64_t year;
        int month;
        int days;
    };
    for (const Case c :
         {Case{2023, 2, 28}, Case{2024, 2, 29}, Case{1900, 2, 28}, Case{2000, 2, 29},
          Case{2100, 2, 28}, Case{-400, 2, 29}, Case{2023, 4, 30}, Case{2023, 12, 31}})
        EXPECT_EQ(daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(CivilDate, DayNumbersFloorBeforeTheEpoch) {
    EXPECT_EQ(dayNumber(-1), -1);
    EXPECT_EQ(dayNumber(-86400), -1);
    EXPECT_EQ(dayNumber(-86401), -2);
    EXPECT_EQ(civilDate(dayNumber(951868799)), (CivilDate{2000, 2, 29}));
    EXPECT_EQ(daysFromCivil(2000, 3, 1) - daysFromCivil(2000, 2, 28), 2);
}

} // namespace
} // namespace vesklar
