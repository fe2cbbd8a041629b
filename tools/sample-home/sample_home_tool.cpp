// sample-home: writes a seeded, realistic home folder for the demo and the benchmarks.
#include "sample_home.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Printed to stdout for --help and to stderr after a usage error; the 10 to 2000000 range it
// states is the one enforced after parsing.
constexpr const char* kUsage =
    "usage: sample-home --out DIR --messages N [--seed S]\n"
    "  Writes DIR/Library/Messages/chat.db and Contacts databases under\n"
    "  DIR/Library/Application Support/AddressBook. N is 10 to 2000000; S defaults to 1.\n";

// Accepts the text only if from_chars consumed all of it and at least one character. For example
// "12x" fails because ptr stops at 'x', "" fails on ptr != text, and a leading '+', a space or,
// for the unsigned seed, "-1" fails inside from_chars.
template <typename T> bool parseNumber(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end && ptr != text;
}

} // namespace

// Exit codes: 0 for success or help, 2 for any argument problem, 1 when generation throws.
int main(int argc, char** argv) {
    vesklar::samplehome::SampleHomeOptions options;
    bool haveMessages = false;
    // Every option except help takes the next argument as its value, even one that starts with
    // "--". A repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option in last position has no value to read, so it is rejected before argv[++i]
        // would step past argc.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "sample-home: %s needs a value\n%s", arg.c_str(), kUsage);
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        // haveMessages is set only by a successful parse, so a bad --messages value never counts
        // as given.
        if (arg == "--out")
            options.out = value;
        else if (arg == "--messages")
            ok = haveMessages = parseNumber(value, options.messages);
        else if (arg == "--seed")
            ok = parseNumber(value, options.seed);
        else {
            std::fprintf(stderr, "sample-home: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "sample-home: %s is not a valid number for %s\n", value,
                         arg.c_str());
            return 2;
        }
    }
    // --out and --messages are required, while the seed keeps its default of 1.
    if (options.out.empty() || !haveMessages) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The range is checked after parsing, so a negative count parses and is then rejected here.
    if (options.messages < 10 || options.messages > 2000000) {
        std::fprintf(stderr, "sample-home: --messages must be 10 to 2000000\n");
        return 2;
    }
    // The timing covers the whole generation, including its read-back check.
    const auto started = std::chrono::steady_clock::now();
    try {
        const auto s = vesklar::samplehome::generateSampleHome(options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Each int64_t is cast to long long (and the seed to unsigned long long) so the %lld and
        // %llu conversions match on every platform.
        std::printf("sample-home: %lld messages (%lld sent, %lld received, %lld tapbacks, %lld "
                    "removed, %lld other reactions, %lld attachments, %lld sent only in "
                    "attributedBody, %lld in no chat, %lld in two chats) from %s to %s; %lld "
                    "people, %lld handles, %lld chats (%lld groups), %lld contact cards in %lld "
                    "databases; seed %llu, written to %s in %.1f s\n",
                    static_cast<long long>(s.messages), static_cast<long long>(s.sent),
                    static_cast<long long>(s.received), static_cast<long long>(s.tapbacks),
                    static_cast<long long>(s.removedTapbacks),
                    static_cast<long long>(s.otherReactions), static_cast<long long>(s.attachments),
                    static_cast<long long>(s.textOnlyInBody), static_cast<long long>(s.inNoChat),
                    static_cast<long long>(s.inTwoChats), s.firstDay.c_str(), s.lastDay.c_str(),
                    static_cast<long long>(s.people), static_cast<long long>(s.handles),
                    static_cast<long long>(s.chats), static_cast<long long>(s.groupChats),
                    static_cast<long long>(s.contacts), static_cast<long long>(s.contactDatabases),
                    static_cast<unsigned long long>(options.seed), options.out.c_str(), seconds);
    } catch (const std::exception& e) {
        // Any failure reported by generateSampleHome arrives here as an exception and its message
        // is printed, for example a refusal to replace data it did not create.
        std::fprintf(stderr, "sample-home: %s\n", e.what());
        return 1;
    }
    return 0;
}
