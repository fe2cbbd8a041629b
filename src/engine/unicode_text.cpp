// UTF-8 handling without allocation on the common path, and ICU for case and properties.
#include "engine/unicode_text.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

namespace vesklar::unicode {
namespace {

// Length of the well-formed sequence at i, or 0 with `bad` set to the number of bytes that make
// the maximal ill-formed subpart to replace.
size_t sequenceLength(std::string_view s, size_t i, size_t& bad) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // Lead bytes that can start no sequence (0x80 to 0xC1, 0xF5 and above) fall to the final else
    // and are replaced one byte at a time.
    bad = 1;
    if (c < 0x80)
        return 1;
    size_t need;
    // These bounds apply to the first continuation byte only. A0 after E0 and 90 after F0 reject
    // overlong forms, 9F after ED rejects surrogates, and 8F after F4 rejects scalars above
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        need = 1;
    else if (c == 0xE0)
        need = 2, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC)
        need = 2;
    else if (c == 0xED)
        need = 2, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF)
        need = 2;
    else if (c == 0xF0)
        need = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
        need = 3;
    else if (c == 0xF4)
        need = 3, hi = 0x8F;
    else
        return 0;
    for (size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end of the text is replaced as a whole. For example, a
        // trailing E2 82 gives k == 2, so bad == 2 and both bytes become one U+FFFD.
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        const unsigned char x = b(i + k);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        // The offending byte is not counted in `bad`, so it starts the next attempt. For example,
        // E2 41 gives bad == 1, and the 'A' is then kept as it is.
        if (x < l || x > h) {
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

// Full case mapping (root locale) appended; the text as it is when ICU fails.
using Utf8CaseMapping = void (*)(const char*, uint32_t, icu::StringPiece, icu::ByteSink&,
                                 icu::Edits*, UErrorCode&);
void appendCaseMapped(std::string& out, std::string_view s, Utf8CaseMapping mapping) {
    // The old size lets a failed mapping be rolled back, dropping any partial output before the
    // unmapped text is appended.
    const size_t from = out.size();
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale ID and zero options ask for root-locale mapping with no special
    // title-casing or Turkic rules.
    mapping("", 0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr,
            status);
    if (U_FAILURE(status)) {
        out.resize(from);
        out.append(s);
    }
}

} // namespace

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        // ASCII bytes skip the call, which keeps plain text on the cheap path.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t bad;
        const size_t n = sequenceLength(s, i, bad);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

void appendRepairedUtf8(std::string& out, std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        size_t bad;
        const size_t n = sequenceLength(s, i, bad);
        if (n) {
            out.append(s.data() + i, n);
            i += n;
        } else {
            // This is U+FFFD encoded in UTF-8, so each replaced subpart grows from its bad bytes
            // to three.
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
}

std::string repairUtf8(std::string_view s) {
    std::string out;
    // Valid input copies byte for byte into this reservation, and only replacements can make the
    // output outgrow it.
    out.reserve(s.size());
    appendRepairedUtf8(out, s);
    return out;
}

char32_t nextScalar(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[k]));
    };
    const char32_t c = b(i);
    if (c < 0x80) {
        i += 1;
        return c;
    }
    // The length comes from the lead byte alone, and each continuation byte gives its low six
    // bits. For example, C3 A9 yields (0x03 << 6) | 0x29 = 0xE9.
    if (c < 0xE0 && i + 1 < s.size()) {
        char32_t v = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
        i += 2;
        return v;
    }
    if (c < 0xF0 && i + 2 < s.size()) {
        char32_t v = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        i += 3;
        return v;
    }
    if (i + 3 < s.size()) {
        char32_t v = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
                     (b(i + 3) & 0x3F);
        i += 4;
        return v;
    }
    i = s.size(); // cut sequence: only reachable with unchecked input
    return 0xFFFD;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

void appendLowercased(std::string& out, std::string_view s) {
    // For ASCII, full Unicode lower-casing changes only A to Z, so an in-place pass gives the same
    // result as ICU without calling it.
    if (isAscii(s)) {
        const size_t from = out.size();
        out.append(s);
        for (size_t i = from; i < out.size(); ++i)
            if (out[i] >= 'A' && out[i] <= 'Z')
                out[i] = static_cast<char>(out[i] - 'A' + 'a');
        return;
    }
    appendCaseMapped(out, s, icu::CaseMap::utf8ToLower);
}

void appendUppercased(std::string& out, std::string_view s) {
    appendCaseMapped(out, s, icu::CaseMap::utf8ToUpper);
}

std::string lowercased(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    appendLowercased(out, s);
    return out;
}

bool isWhiteSpaceOrNewline(char32_t c) {
    // This tests the Unicode White_Space property, which includes line and paragraph separators as
    // well as the ASCII newlines.
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isNumeric(char32_t c) {
    // Any numeric type counts, so digits, decimals and characters such as fractions all return
    // true.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace vesklar::unicode
