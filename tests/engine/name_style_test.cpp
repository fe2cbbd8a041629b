// Name styles: raw values, preference reading and the display rule.
#include "engine/name_style.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

using nameStyle::display;

// One input name and the text expected from each of the three styles.
struct DisplayCase {
    const char* name;
    const char* full;
    const char* first;
    const char* initials;
};

// The rows show the rules. Leading and trailing space separators are trimmed, tabs and U+00A0
// among them, but not line breaks. A name of blanks only is given back untouched. Only a plain
// space that carries no combining mark splits words. "First" is the text before the first split.
// Initials take the first grapheme cluster of at most three words, uppercased (ß becomes SS), each
// followed by ".".
TEST(NameStyleTest, DisplayFollowsTrimSplitAndInitialRules) {
    const DisplayCase cases[] = {
        {"", "", "", ""},
        {"   ", "   ", "   ", "   "}, // only blanks: given back untouched
        {"\t \u00A0", "\t \u00A0", "\t \u00A0", "\t \u00A0"},
        {"  anna\t", "anna", "anna", "A."},
        {"alpha beta gamma delta", "alpha beta gamma delta", "alpha", "A.B.G."},
        {"a b c d e", "a b c d e", "a", "A.B.C."},
        {"ann  lee", "ann  lee", "ann", "A.L."}, // inner spacing kept only by full
        {"\u00DFtefan m\u00FCller", "\u00DFtefan m\u00FCller", "\u00DFtefan", "SS.M."},
        {"\U0001F600 joy", "\U0001F600 joy", "\U0001F600", "\U0001F600.J."},
        {"\U0001F469\u200D\U0001F4BB dev", "\U0001F469\u200D\U0001F4BB dev",
         "\U0001F469\u200D\U0001F4BB", "\U0001F469\u200D\U0001F4BB.D."}, // one cluster
        {"e\u0301mile zola", "e\u0301mile zola", "e\u0301mile", "E\u0301.Z."},
        {"ann \u0301lee", "ann \u0301lee", "ann \u0301lee", "A."}, // a marked space is no space
        {"+15551234567", "+15551234567", "+15551234567", "+."},
        {"sam@example.com", "sam@example.com", "sam@example.com", "S."},
        {"ann\tlee", "ann\tlee", "ann\tlee", "A."}, // a tab inside does not split
        {"\nann\n", "\nann\n", "\nann\n", "\n."},   // line breaks are not trimmed
        {"\u3000jo\u2003", "jo", "jo", "J."},       // other space separators are
        {"\u0133sbrand", "\u0133sbrand", "\u0133sbrand", "\u0132."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(display(NameStyle::full, c.name), c.full);
        EXPECT_EQ(display(NameStyle::first, c.name), c.first);
        EXPECT_EQ(display(NameStyle::initials, c.name), c.initials);
    }
}

// Bytes that are not valid UTF-8 become U+FFFD instead of failing. An embedded NUL is kept,
// because the name is passed with its length.
TEST(NameStyleTest, DamagedUtf8NeverFails) {
    EXPECT_EQ(display(NameStyle::initials, "\xff\xfe bob"), "\xEF\xBF\xBD.B.");
    EXPECT_EQ(display(NameStyle::first, std::string_view("a\0b c", 5)), std::string("a\0b", 3));
    EXPECT_EQ(display(NameStyle::full, "\xC3"), "\xEF\xBF\xBD");
}

TEST(NameStyleTest, RawValuesLabelsAndPreference) {
    EXPECT_EQ(nameStyle::allCases[0], NameStyle::full);
    EXPECT_EQ(nameStyle::allCases[2], NameStyle::initials);
    for (NameStyle s : nameStyle::allCases)
        EXPECT_EQ(nameStyle::fromRaw(nameStyle::rawValue(s)), s);
    EXPECT_EQ(nameStyle::label(NameStyle::full), "Full names");
    EXPECT_EQ(nameStyle::label(NameStyle::first), "First names");
    EXPECT_EQ(nameStyle::label(NameStyle::initials), "Initials only");

    // `fromRaw` accepts only the exact lowercase raw values, with no trimming or case folding.
    // `fromPreference` falls back to `first` for anything else, the empty string included.
    for (const char* bad : {"Initials", "INITIALS", " initials", "initials ", "", "last"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(nameStyle::fromRaw(bad), std::nullopt);
        EXPECT_EQ(nameStyle::fromPreference(bad), NameStyle::first);
    }
    EXPECT_EQ(nameStyle::fromPreference("full"), NameStyle::full);
    EXPECT_EQ(nameStyle::fromPreference("initials"), NameStyle::initials);
    EXPECT_EQ(nameStyle::fromPreference("first"), NameStyle::first);
}

} // namespace
} // namespace vesklar
