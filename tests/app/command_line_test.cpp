// The developer flags: lookup, the number readers, the dump and screenshot requests, and the
// progress line.
#include "app/command_line.hpp"
#include "app/report_dump.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace vesklar {

namespace {
// Builds the argument list a real program receives, with the executable path first and the given
// flags after it. For example, args({"-dump"}) gives {"/usr/bin/vesklar", "-dump"}, so every case
// carries a program path in front of its flags.
std::vector<std::string> args(std::initializer_list<const char*> list) {
    std::vector<std::string> out{"/usr/bin/vesklar"};
    for (const char* a : list)
        out.emplace_back(a);
    return out;
}
} // namespace

// The first occurrence wins, the word after it is taken even when it starts with a dash, a flag at
// the very end yields nothing, and an empty list yields nothing.
TEST(FlagValue, TakesTheArgumentAfterTheFirstMatch) {
    EXPECT_EQ(flagValue("-shotPhase", args({"-shotPhase", "analyzing", "-shotPhase", "report"})),
              "analyzing");
    EXPECT_EQ(flagValue("-shotPhase", args({"-shotPhase", "-weird"})), "-weird");
    EXPECT_EQ(flagValue("-shotPhase", args({"-shotPhase"})), std::nullopt);
    // Matching is case-sensitive: "-shotphase" does not find "-shotPhase".
    EXPECT_EQ(flagValue("-shotPhase", args({"-shotphase", "x"})), std::nullopt);
    // An empty vector, without even the program path, must also give nullopt rather than read past
    // the end.
    EXPECT_EQ(flagValue("-shotPhase", {}), std::nullopt);
}

// The table pins both ends of int64_t. INT64_MAX and INT64_MIN read exactly, while one past either
// end, or a 20-digit value, gives nullopt instead of wrapping or clamping. One leading sign is
// allowed. A lone sign, a doubled or mixed sign, a space on either side, a letter, an exponent, a
// decimal point or a non-ASCII digit is refused.
TEST(ReadInteger, AcceptsOnlyASignAndDigitsWithin64Bits) {
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"2024", 2024},
        {"+2024", 2024},
        {"-7", -7},
        {"0", 0},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {" 2024", std::nullopt},
        {"2024 ", std::nullopt},
        {"20x4", std::nullopt},
        {"1e3", std::nullopt},
        {"2024.0", std::nullopt},
        {"\xd9\xa1", std::nullopt}, // ARABIC-INDIC DIGIT ONE
    };
    // The streamed text puts the failing input in quotes, so an empty string or a stray space
    // shows up in the message.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(readInteger(text), expected) << '"' << text << '"';
    }
}

// Unlike readInteger, this reader accepts an exponent, a bare leading or trailing point and
// hexadecimal forms: 0x10 gives 16 and 0x1p3 gives 8. The whole text must be consumed, so "12px",
// a surrounding space or a comma decimal fails. A value out of range, such as 1e999, is refused
// rather than turned into infinity.
TEST(ReadDouble, AcceptsAWholeFloatingPointLiteral) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"760", 760.0},
        {"12.5", 12.5},
        {"+3", 3.0},
        {"-0.25", -0.25},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"0x10", 16.0},
        {"0x1p3", 8.0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"tall", std::nullopt},
        {"12px", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"+-1", std::nullopt},
        {"1,5", std::nullopt},
        {"0x", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(readDouble(text), expected) << '"' << text << '"';
    }
    // Spelled-out infinity and NaN are accepted. They are checked with isinf and isnan outside the
    // table because NaN never compares equal to itself. value_or(0) turns a refusal into 0, which
    // fails both checks.
    EXPECT_TRUE(std::isinf(readDouble("-inf").value_or(0)));
    EXPECT_TRUE(std::isnan(readDouble("nan").value_or(0)));
}

// "-dump" takes precedence over "-dumpTo" wherever it stands. The word after either flag becomes
// the year only when it reads as an integer, so a negative year such as -3 is kept. A word, an
// empty string or a 20-digit number just leaves the year unset. "-dumpTo" needs a path after it,
// even one that begins with "-dump". Without a path, or with a miscased flag, there is no request
// at all.
TEST(DumpRequest, FollowsTheFixedOrderOfTheFlags) {
    using R = DumpRequest;
    const std::pair<std::vector<std::string>, std::optional<R>> cases[] = {
        {args({}), std::nullopt},
        {args({"-dump"}), R{}},
        {args({"-dump", "2024"}), R{2024, {}}},
        {args({"-dump", "+2024"}), R{2024, {}}},
        {args({"-dump", "recent"}), R{}},
        {args({"-dump", ""}), R{}},
        {args({"-dump", "99999999999999999999"}), R{}},
        {args({"-dump", "-3"}), R{-3, {}}},
        // "-dump" wins, wherever it stands.
        {args({"-dumpTo", "/tmp/out.json", "2023", "-dump", "2024"}), R{2024, {}}},
        {args({"-dumpTo", "/tmp/out.json"}), R{{}, "/tmp/out.json"}},
        {args({"-dumpTo", "/tmp/out.json", "2023"}), R{2023, "/tmp/out.json"}},
        {args({"-dumpTo", "/tmp/out.json", "latest"}), R{{}, "/tmp/out.json"}},
        {args({"-dumpTo", "-dump.json"}), R{{}, "-dump.json"}},
        {args({"-dumpTo"}), std::nullopt},
        {args({"-Dump"}), std::nullopt},
    };
    // The arguments are joined with spaces so a failure names the command line that caused it.
    for (const auto& [argv, expected] : cases) {
        std::string shown;
        for (const auto& a : argv)
            shown += a + ' ';
        EXPECT_EQ(dumpRequest(argv), expected) << shown;
    }
}

// Without "-screenshotTo" and a path after it there is no request. Otherwise phase defaults to
// "report", height to 760 and scroll to 0. A value that does not parse, or a trailing "-shotPhase"
// with nothing after it, falls back to that same default rather than refusing the request.
TEST(ScreenshotRequest, ReadsItsValuesWithDefaults) {
    EXPECT_EQ(screenshotRequest(args({"-shotPhase", "report"})), std::nullopt);
    EXPECT_EQ(screenshotRequest(args({"-screenshotTo"})), std::nullopt);

    auto plain = screenshotRequest(args({"-screenshotTo", "/tmp/a.png"}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->path, "/tmp/a.png");
    EXPECT_EQ(plain->phase, "report");
    EXPECT_EQ(plain->height, 760);
    EXPECT_EQ(plain->scroll, 0);

    auto set = screenshotRequest(args({"-screenshotTo", "/tmp/b.png", "-shotPhase", "analyzing",
                                       "-shotHeight", "1200.5", "-shotScroll", "-40"}));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->phase, "analyzing");
    // Height keeps its fraction, so it is read as a double, while scroll keeps its sign.
    EXPECT_EQ(set->height, 1200.5);
    EXPECT_EQ(set->scroll, -40);

    auto bad = screenshotRequest(args(
        {"-screenshotTo", "/tmp/c.png", "-shotHeight", "tall", "-shotScroll", "x", "-shotPhase"}));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->height, 760);
    EXPECT_EQ(bad->scroll, 0);
    EXPECT_EQ(bad->phase, "report");
}

// A line is the stage label, the fraction times 100 rounded down, a percent sign, a space, the
// detail and a line feed. The space stays even when the detail is empty. For example, 0.999 gives
// 99 rather than 100, 0.8123 gives 81, and only 1.0 reaches 100.
TEST(ProgressLine, LabelTruncatedPercentAndDetail) {
    using S = AnalysisProgress::Stage;
    const std::pair<AnalysisProgress, const char*> cases[] = {
        {{S::messages, 0.08, ""}, "Reading messages 8% \n"},
        {{S::contacts, 0.0, ""}, "Matching contacts 0% \n"},
        {{S::stats, 0.999, ""}, "Computing stats 99% \n"},
        {{S::report, 0.95, ""}, "Building your report 95% \n"},
        {{S::messages, 0.42, "84,000 of 197,000"}, "Reading messages 42% 84,000 of 197,000\n"},
        {{S::messages, 0.8123, "x"}, "Reading messages 81% x\n"},
        {{S::report, 1.0, ""}, "Building your report 100% \n"},
    };
    for (const auto& [progress, line] : cases)
        EXPECT_EQ(progressLine(progress), line);
}

} // namespace vesklar
