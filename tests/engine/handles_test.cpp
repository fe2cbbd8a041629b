// Handle keys, short codes and the text inside attributed bodies.
#include "engine/attributed_body.hpp"
#include "engine/handles.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

TEST(Handles, Normalize) {
    // Emails are trimmed and lower-cased. For phones only the digits are kept. Ten digits gain +1,
    // as in 555 123 4567 → +15551234567. Eleven digits led by 1, and other digit counts, only gain
    // "+". Digits outside ASCII count as digits, and input with no digits gives "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" Ana.Lima@Example.COM\n", "ana.lima@example.com"},
        {"\u00A0Jo Doe@x.org\u2028", "jo doe@x.org"}, // Unicode spaces trimmed, inner space kept
        {"\u00C9MILE@X.FR", "\u00E9mile@x.fr"},       // full lower-casing
        {"(555) 123-4567", "+15551234567"},
        {"1 555 123 4567", "+15551234567"},
        {"+44 20 7946 0958", "+442079460958"},
        {"tel: 555 1234", "+5551234"},
        {"12345", "+12345"},
        {"123456789", "+123456789"},
        {"123456789012", "+123456789012"},
        {"\u0665\u0665\u0665\u0661\u0662\u0663\u0664\u0665\u0666\u0667", // Arabic-Indic digits
         "+1\u0665\u0665\u0665\u0661\u0662\u0663\u0664\u0665\u0666\u0667"},
        {"", ""},
        {"no digits here", ""},
        {"\xFF\xFE", ""}, // damaged bytes are repaired, never a crash
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalizeHandle(in), out) << in;
}

TEST(Handles, ShortCodes) {
    // Six digits after "+" is still a short code, seven is not. An email-like key is not a short
    // code, and empty input counts as one.
    EXPECT_TRUE(isShortCode("+123456"));
    EXPECT_FALSE(isShortCode("+1234567"));
    EXPECT_FALSE(isShortCode("12@34"));
    EXPECT_TRUE(isShortCode(""));
}

// Concatenates the pieces into one byte vector, so test bodies can be built from readable parts.
std::vector<uint8_t> bytes(std::initializer_list<std::string_view> parts) {
    std::vector<uint8_t> out;
    for (auto p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(AttributedBody, Payloads) {
    const std::string header =
        "\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x12"
        "NSAttributedString\x00\x84\x84\x08NSObject\x00\x85\x92\x84\x84\x84\x08";
    const std::string_view h(header.data(), header.size());
    // The '+' after the marker is followed by a length byte, 5, so "Hello" is returned and " tail"
    // is ignored.
    EXPECT_EQ(textFromAttributedBody(bytes({h, "NSString\x01\x94\x84\x01+\x05Hello tail"})),
              "Hello");

    std::string long300(300, 'x');
    // 0x81 introduces a two-byte length, low byte first: 0x2C, 0x01 gives 300. The byte after the
    // text is ignored.
    EXPECT_EQ(textFromAttributedBody(bytes({h, "NSString\x01+\x81\x2C\x01", long300, "\x86"})),
              long300);
    // A length of 10 with only 3 bytes left returns what is there.
    EXPECT_EQ(textFromAttributedBody(bytes({"NSString+\x0A", "abc"})), "abc"); // cut at the end
    // A zero length gives an empty string, which is still a value.
    EXPECT_EQ(textFromAttributedBody(bytes({"NSString+", std::string_view("\x00", 1)})), "");
    // An incomplete UTF-8 sequence becomes U+FFFD, and the following byte is kept.
    EXPECT_EQ(textFromAttributedBody(bytes({"NSString+\x02\xC3("})), "\uFFFD(");

    // There is no value for empty input, a misspelled marker, a missing '+', nothing after '+', or
    // a two-byte length that is cut short.
    EXPECT_FALSE(textFromAttributedBody({}));
    EXPECT_FALSE(textFromAttributedBody(bytes({"NSStrin+\x05Hello"})));
    EXPECT_FALSE(textFromAttributedBody(bytes({"NSString no plus"})));
    EXPECT_FALSE(textFromAttributedBody(bytes({"NSString+"})));
    EXPECT_FALSE(textFromAttributedBody(bytes({"NSString+\x81\x2C"})));
    // The '+' must come after the marker, not before it.
    EXPECT_FALSE(textFromAttributedBody(bytes({"+\x03"
                                               "abcNSString"})));
}

} // namespace
} // namespace vesklar
