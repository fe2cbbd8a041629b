// Character counts agree with ICU's grapheme rules, on the plain path and the ICU path alike.
#include "engine/grapheme_breaker.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace vesklar {
namespace {

// This counts ICU root-locale character breaks. next() yields each boundary after position 0, so
// the count equals the number of graphemes, and an empty string gives 0.
size_t icuCount(const std::string& s) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(s);
    it->setText(text);
    size_t n = 0;
    while (it->next() != icu::BreakIterator::DONE)
        ++n;
    return n;
}

TEST(GraphemeBreakerTest, AgreesWithIcuOnMixedText) {
    const std::vector<std::string> pieces = {
        "a",          " ",          "\r",     "\n",     "\t",     "\u00E9",     "e\u0301",
        "\u2019",     "\U0001F602", "\u2764", "\uFE0F", "\u200D", "\U0001F3FD", "\U0001F1EB",
        "\U0001F1F7", "\u1100",     "\u1161", "\uAC00", "\u0915", "\u094D",     "\u0937",
        "\u0E33",     "\u00A0",     "\u4E2D", "\u05D0", "\x01"};
    // The fixed seed makes the 3000 random strings the same on every run. The pieces mix combining
    // marks, joiners, regional indicators, jamo, viramas and CR/LF.
    std::mt19937 rng(7);
    GraphemeBreaker breaker;
    std::vector<size_t> bounds;
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        // Each string has 0 to 7 pieces, so the empty string is covered too.
        const int n = static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i)
            s += pieces[rng() % pieces.size()];
        ASSERT_EQ(breaker.count(s), icuCount(s)) << s;
        // The breaker and the vector are reused across rounds, so boundaries must replace what the
        // vector held before.
        breaker.boundaries(s, bounds);
        // The boundaries include both 0 and the end, so their count is one more than the
        // graphemes. An empty string yields the single boundary 0.
        ASSERT_EQ(bounds.size() - 1, icuCount(s)) << s;
        ASSERT_EQ(bounds.back(), s.size());
    }
}

} // namespace
} // namespace vesklar
