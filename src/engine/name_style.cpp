// Name styles: raw values, picker labels and the display rule (trim, split, initials).
#include "engine/name_style.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <vector>

namespace vesklar::nameStyle {

namespace {

// One character-boundary iterator per thread: names are styled on every redraw.
class CharacterBreaks {
public:
    CharacterBreaks() {
        UErrorCode status = U_ZERO_ERROR;
        iter_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status))
            iter_ = nullptr;
    }
    ~CharacterBreaks() {
        if (iter_)
            ubrk_close(iter_);
    }
    CharacterBreaks(const CharacterBreaks&) = delete;
    CharacterBreaks& operator=(const CharacterBreaks&) = delete;

    // Offsets of every cluster boundary of `s`, from 0 to s.size().
    std::vector<int32_t> boundaries(const std::u16string& s) {
        std::vector<int32_t> out{0};
        if (s.empty())
            return out;
        UErrorCode status = U_ZERO_ERROR;
        if (iter_)
            ubrk_setText(iter_, reinterpret_cast<const UChar*>(s.data()),
                         static_cast<int32_t>(s.size()), &status);
        if (!iter_ || U_FAILURE(status)) {
            // Without ICU's rules, fall back to code points rather than failing.
            for (int32_t i = 0, n = static_cast<int32_t>(s.size()); i < n;) {
                U16_FWD_1(s.data(), i, n);
                out.push_back(i);
            }
            return out;
        }
        ubrk_first(iter_);
        for (int32_t b = ubrk_next(iter_); b != UBRK_DONE; b = ubrk_next(iter_))
            out.push_back(b);
        if (out.back() != static_cast<int32_t>(s.size()))
            out.push_back(static_cast<int32_t>(s.size()));
        return out;
    }

private:
    UBreakIterator* iter_ = nullptr;
};

CharacterBreaks& breaks() {
    thread_local CharacterBreaks b;
    return b;
}

std::u16string toUtf16(std::string_view s) {
    if (s.empty())
        return {};
    // Ill-formed bytes become U+FFFD instead of failing the whole name.
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8WithSub(nullptr, 0, &needed, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
                         nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::u16string out(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), needed, nullptr, s.data(),
                         static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return out;
}

std::string toUtf8(std::u16string_view s) {
    if (s.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8WithSub(nullptr, 0, &needed, reinterpret_cast<const UChar*>(s.data()),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::string out(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), needed, nullptr, reinterpret_cast<const UChar*>(s.data()),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return out;
}

// Full case mapping (root locale): one character may become several, as ß becomes SS.
std::u16string upper(std::u16string_view s) {
    if (s.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = u_strToUpper(nullptr, 0, reinterpret_cast<const UChar*>(s.data()),
                                  static_cast<int32_t>(s.size()), "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::u16string(s);
    std::u16string out(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strToUpper(reinterpret_cast<UChar*>(out.data()), needed,
                 reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "",
                 &status);
    if (U_FAILURE(status))
        return std::u16string(s);
    return out;
}

// The blanks that are trimmed: space separators and the tab, not line breaks.
bool isBlank(UChar32 c) {
    return c == U'\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

} // namespace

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

// The name without blank characters at either end, by code point; empty when all is blank.
std::u16string trimmedBlanks(const std::u16string& u) {
    const auto n = static_cast<int32_t>(u.size());
    int32_t begin = 0;
    while (begin < n) {
        int32_t next = begin;
        UChar32 c;
        U16_NEXT(u.data(), next, n, c);
        if (!isBlank(c))
            break;
        begin = next;
    }
    int32_t end = n;
    while (end > begin) {
        int32_t prev = end;
        UChar32 c;
        U16_PREV(u.data(), begin, prev, c);
        if (!isBlank(c))
            break;
        end = prev;
    }
    return begin < end ? u.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin))
                       : std::u16string();
}

struct Word {
    int32_t start;
    int32_t end;
    int32_t firstEnd; // end of the word's first character
};

// Words: runs of characters between lone-space characters (a space carrying a combining mark
// is a different character and does not split).
std::vector<Word> wordsOf(const std::u16string& t) {
    const std::vector<int32_t> bounds = breaks().boundaries(t);
    std::vector<Word> words;
    std::optional<Word> current;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const int32_t a = bounds[i];
        const int32_t b = bounds[i + 1];
        const bool isSpace = b - a == 1 && t[static_cast<size_t>(a)] == u' ';
        if (isSpace) {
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
std::string initialsOf(const std::u16string& t, const std::vector<Word>& words) {
    std::string out;
    const size_t count = words.size() < 3 ? words.size() : 3;
    for (size_t i = 0; i < count; ++i) {
        const Word& w = words[i];
        const std::u16string_view first = std::u16string_view(t).substr(
            static_cast<size_t>(w.start), static_cast<size_t>(w.firstEnd - w.start));
        if (i > 0)
            out += '.';
        out += toUtf8(upper(first));
    }
    out += '.';
    return out;
}

} // namespace

std::string display(NameStyle s, std::string_view name) {
    const std::u16string t = trimmedBlanks(toUtf16(name));
    if (t.empty())
        return std::string(name);
    if (s == NameStyle::full)
        return toUtf8(t);
    const std::vector<Word> words = wordsOf(t);
    if (words.empty())
        return toUtf8(t); // cannot happen after trimming, but never index an empty list
    if (s == NameStyle::first) {
        const Word& w = words.front();
        return toUtf8(std::u16string_view(t).substr(static_cast<size_t>(w.start),
                                                    static_cast<size_t>(w.end - w.start)));
    }
    return initialsOf(t, words);
}

} // namespace vesklar::nameStyle
