// Name styles: raw values, picker labels and the display rule (trim, split, initials).
#include "engine/name_style.hpp"

#include "engine/grapheme_breaker.hpp"
#include "engine/unicode_text.hpp"

#include <algorithm>
#include <unicode/uchar.h>
#include <vector>

namespace vesklar::nameStyle {

std::string_view rawValue(NameStyle s) {
    switch (s) {
    case NameStyle::full:
        return "full";
    case NameStyle::first:
        return "first";
    case NameStyle::initials:
        return "initials";
    }
    return "first";
}

std::optional<NameStyle> fromRaw(std::string_view raw) {
    for (NameStyle s : allCases) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

NameStyle fromPreference(std::string_view raw) {
    return fromRaw(raw).value_or(NameStyle::first);
}

std::string_view label(NameStyle s) {
    switch (s) {
    case NameStyle::full:
        return "Full names";
    case NameStyle::first:
        return "First names";
    case NameStyle::initials:
        return "Initials only";
    }
    return "First names";
}

namespace {

// The blanks that are trimmed: space separators and the tab, not line breaks.
bool isBlank(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// The name without blank characters at either end, by scalar; empty when all is blank.
std::string_view trimmedBlanks(std::string_view s) {
    size_t begin = s.size(), end = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        if (!isBlank(unicode::nextScalar(s, i))) {
            begin = std::min(begin, at);
            end = i;
        }
    }
    return begin < end ? s.substr(begin, end - begin) : std::string_view();
}

// One breaker per thread: names are styled on every redraw and by the export's render threads.
GraphemeBreaker& breaker() {
    thread_local GraphemeBreaker b;
    return b;
}

struct Word {
    size_t start;
    size_t end;
    size_t firstEnd; // end of the word's first character
};

// Words: runs of characters between lone-space characters (a space carrying a combining mark
// is a different character and does not split).
std::vector<Word> wordsOf(std::string_view t) {
    thread_local std::vector<size_t> bounds;
    breaker().boundaries(t, bounds);
    std::vector<Word> words;
    std::optional<Word> current;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const size_t a = bounds[i];
        const size_t b = bounds[i + 1];
        if (b - a == 1 && t[a] == ' ') {
            if (current)
                words.push_back(*current);
            current.reset();
        } else if (current) {
            current->end = b;
        } else {
            current = Word{a, b, b};
        }
    }
    if (current)
        words.push_back(*current);
    return words;
}

// The first characters of the first three words, upper-cased, each followed by a dot.
std::string initialsOf(std::string_view t, const std::vector<Word>& words) {
    std::string out;
    const size_t count = std::min<size_t>(words.size(), 3);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += '.';
        unicode::appendUppercased(out,
                                  t.substr(words[i].start, words[i].firstEnd - words[i].start));
    }
    out += '.';
    return out;
}

} // namespace

std::string display(NameStyle s, std::string_view name) {
    // Ill-formed bytes become U+FFFD instead of failing the whole name.
    std::string repaired;
    std::string_view valid = name;
    if (!unicode::isValidUtf8(name)) {
        repaired = unicode::repairUtf8(name);
        valid = repaired;
    }
    const std::string_view t = trimmedBlanks(valid);
    if (t.empty())
        return std::string(name);
    if (s == NameStyle::full)
        return std::string(t);
    const std::vector<Word> words = wordsOf(t);
    if (words.empty())
        return std::string(t); // cannot happen after trimming, but never index an empty list
    if (s == NameStyle::first)
        return std::string(t.substr(words.front().start, words.front().end - words.front().start));
    return initialsOf(t, words);
}

} // namespace vesklar::nameStyle
