// Counts with the locale's grouping; reply times in fixed, locale-free forms.
#include "engine/derived.hpp"
#include "engine/formatters.hpp"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vesklar {
namespace {

TEST(FormatMinutes, ThresholdsAndRounding) {
    const std::vector<std::pair<std::optional<double>, std::string>> cases = {
        {std::nullopt, "n/a"}, {0.0, "under a minute"},  {0.9, "under a minute"}, {1.0, "1 min"},
        {1.5, "2 min"},        {2.5, "2 min"},           {59.4, "59 min"},        {59.6, "60 min"},
        {60.0, "1.0 h"},       {90.0, "1.5 h"},          {1439.9, "24.0 h"},      {1440.0, "1.0 d"},
        {2880.0, "2.0 d"},     {-3.0, "under a minute"},
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(formatMinutes(minutes), text) << (minutes ? *minutes : -1);
}

TEST(FormatMinutes, IgnoresTheCLocale) {
    // A GUI process sets the C locale from the environment; the output must not change.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    bool set = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if ((set = std::setlocale(LC_NUMERIC, name) != nullptr))
            break;
    if (!set) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "no locale with a decimal comma (scripts/install-deps makes de_DE.UTF-8)";
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(formatMinutes(90.0), "1.5 h");
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(DecimalFormatterTest, GroupsByLocale) {
    const DecimalFormatter en("en_US"), de("de_DE");
    EXPECT_EQ(en.format(0), "0");
    EXPECT_EQ(en.format(1234567), "1,234,567");
    EXPECT_EQ(de.format(1234567), "1.234.567");
    EXPECT_EQ(en.format(-45000), "-45,000");
    EXPECT_EQ(en.format(999), "999");
    // The process formatter follows the current locale (en_US in these tests), and keeps the
    // locale it was made with when the default changes later.
    EXPECT_EQ(decimalFormat(12345), "12,345");
    setCurrentLocale("de_DE");
    EXPECT_EQ(decimalFormat(12345), "12,345");
    setCurrentLocale("en_US");
}

} // namespace
} // namespace vesklar
