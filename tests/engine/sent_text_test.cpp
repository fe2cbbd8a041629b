// Length, emoji, words and laughs of the user's own texts.
#include "engine/sent_text.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

using Counts = std::unordered_map<std::string, int64_t>;

// Runs one analyzer over all the texts into one year aggregate, so counts add up across texts.
MessageStore::YearAgg analyze(std::initializer_list<std::string_view> texts) {
    SentTextAnalyzer analyzer;
    MessageStore::YearAgg agg;
    for (auto t : texts)
        analyzer.analyzeSentText(t, agg);
    return agg;
}

// "don", "t" and "ll" are stop words because a curly apostrophe splits a word. "don't" with a
// straight apostrophe stays one word, which is not in the list.
TEST(SentText, StopWords) {
    EXPECT_EQ(stopWords().size(), 120u);
    for (const char* w : {"the", "don", "t", "ll", "thats", "i'm", "https"})
        EXPECT_TRUE(stopWords().contains(w)) << w;
    EXPECT_FALSE(stopWords().contains("don't"));
}

TEST(SentText, LengthCountsCharacters) {
    const auto agg = analyze({"\U0001F44B\U0001F3FD", "caf\u00E9", "e\u0301", "a\r\nb", "hello"});
    // Lengths count grapheme clusters. The hand with a skin tone, e plus an accent, and CR LF each
    // count as one, so "a\r\nb" is 3.
    EXPECT_EQ(agg.sentLens, (std::vector<int64_t>{1, 4, 1, 3, 5}));
    EXPECT_EQ(agg.longest, 5);
}

TEST(SentText, Emoji) {
    struct Case {
        std::string text;
        Counts emoji;
    };
    // Modifiers, variation selectors and ZWJ joins are dropped, and each base emoji is counted.
    // Flags, keycaps, © and the gender signs count as nothing.
    const std::vector<Case> cases = {
        {"\U0001F44B\U0001F3FD", {{"\U0001F44B", 1}}}, // skin tone dropped
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", // family: each person once
         {{"\U0001F468", 1}, {"\U0001F469", 1}, {"\U0001F467", 1}}},
        {"\u2764\uFE0F \u2764", {{"\u2764", 2}}},          // selector dropped
        {"\U0001F1EB\U0001F1F7 1\uFE0F\u20E3 \u00A9", {}}, // flag, keycap, symbol
        {"\u2640\u2642\u26A7\u2600\u27BF", {{"\u2600", 1}, {"\u27BF", 1}}},
        {"\U0001FAFF\U0001F300", {{"\U0001FAFF", 1}, {"\U0001F300", 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(analyze({c.text}).emoji, c.emoji) << c.text;
}

TEST(SentText, Words) {
    struct Case {
        std::string text;
        Counts words;
    };
    // Words are lowercased runs of ASCII letters, with a straight apostrophe allowed inside.
    // Digits and other letters split them (café gives "caf"). Single letters, stop words, and
    // words beginning or ending with an apostrophe are dropped. Marks that compose onto a letter
    // make a non-ASCII letter and split. A mark that composes with nothing stays in the word.
    const std::vector<Case> cases = {
        {"Haha hahaha LOL", {{"haha", 1}, {"hahaha", 1}, {"lol", 1}}},
        {"don\u2019t", {}},
        {"don't", {{"don't", 1}}},
        {"'tis rock' rock'n'roll", {{"rock'n'roll", 1}}},
        {"abc123def", {{"abc", 1}, {"def", 1}}},
        {"caf\u00E9", {{"caf", 1}}},
        {"x2 a b", {}},
        {"PIZZA, pizza! the pizza", {{"pizza", 3}}},
        {"\u00DCber STRASSE", {{"ber", 1}, {"strasse", 1}}},
        {"na\u0332me", {{"na\u0332me", 1}}}, // a mark that composes with nothing stays in the word
        {"cre\u0301pe", {{"cr", 1}, {"pe", 1}}}, // an accented e splits like a precomposed one
    };
    for (const auto& c : cases)
        EXPECT_EQ(analyze({c.text}).words, c.words) << c.text;
}

TEST(SentText, LaughsCountOncePerText) {
    const auto agg =
        analyze({"Haha hahaha LOL", "lolol \U0001F602\U0001F602", "LMAO \U0001F480", "nothing"});
    // Each laugh counts at most once per text. "haha" and "hahaha" in one text give one "haha",
    // and "lolol" counts as "lol", so "lol" reaches 2 over two texts.
    EXPECT_EQ(agg.laugh,
              (Counts{{"haha", 1}, {"lol", 2}, {"\U0001F602", 1}, {"lmao", 1}, {"\U0001F480", 1}}));
}

TEST(SentText, FlushWordRules) {
    MessageStore::YearAgg agg;
    for (std::string w : {"ok", "x", "'em", "em'", "", "yo"}) {
        // `flushWord` empties the buffer every time, whether or not the word is kept.
        flushWord(w, agg);
        EXPECT_TRUE(w.empty());
    }
    // "x" is too short and both apostrophe-edged forms are dropped. The empty buffer adds nothing,
    // so only "yo" is counted.
    EXPECT_EQ(agg.words, (Counts{{"yo", 1}}));
}

} // namespace
} // namespace vesklar
