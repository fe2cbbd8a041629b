// A seeded mutation run of one fuzz target over its seed corpus, for the test suite: the same
// checks as the libFuzzer build, without clang or coverage feedback. Each input is a seed with a
// few stacked mutations (bit flips, bytes of special meaning, inserted tokens, cuts, copies and
// splices with another seed); a failed check aborts.
// Usage: mutation_<target> [--runs N] [--seed S]
#include "seed_corpus.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Defined by the fuzz target this runner is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class Mutator {
public:
    // xorshift state must be nonzero or it stays zero for ever; setting the low bit ensures that,
    // so seeds 0 and 1 both start from state 1.
    explicit Mutator(uint64_t seed) : state_(seed | 1) {}

    uint64_t next() {
        // xorshift64*: fixed output on every platform.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    // n = 0 gives 0 rather than dividing by zero; the small modulo bias does not matter here.
    size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }

    void mutate(std::string& s, const std::vector<std::string>& seeds) {
        static constexpr std::array<std::string_view, 22> tokens{
            "null",
            "true",
            "1e400",
            "-0.0",
            "[]",
            "{}",
            "\"\"",
            "0",
            "-1",
            "9223372036854775807",
            "9223372036854775808",
            "\\u0000",
            "\\ud800",
            "\xC3(",
            "\xF4\x90\x80\x80",
            "NSString",
            "+",
            "\x81",
            "\x81\xFF\xFF",
            "\"generated\":\"0000-01-01T00:00:00-23:59\"",
            "1.5",
            "\r\n"};
        static constexpr std::array<uint8_t, 12> bytes{0x00, 0xFF, 0x7F, 0x80, 0x81, 0x82,
                                                       '+',  '"',  '{',  '[',  ',',  ':'};
        // Between one and six mutations are stacked on each input.
        const size_t steps = 1 + below(6);
        for (size_t k = 0; k < steps; ++k) {
            // at runs from 0 to the size, so inserts and cuts can happen at the very end; the
            // byte-editing cases wrap it with at % size.
            const size_t at = below(s.size() + 1);
            switch (below(8)) {
            case 0:
                if (!s.empty())
                    s[at % s.size()] ^= static_cast<char>(1u << below(8));
                break;
            case 1:
                if (!s.empty())
                    s[at % s.size()] = static_cast<char>(bytes[below(bytes.size())]);
                break;
            case 2:
                s.insert(at, tokens[below(tokens.size())]);
                break;
            case 3:
                // std::string::erase clamps the count, so a cut running past the end simply stops
                // there, and at == size removes nothing.
                s.erase(at, below(64));
                break;
            case 4:
                s.resize(at);
                break;
            case 5: {
                const size_t from = below(s.size() + 1);
                // from is at most the size, so substr is valid; it may copy nothing.
                s.insert(at, s.substr(from, below(128)));
                break;
            }
            case 6: {
                // main has already checked that the seeds are not empty, so this index is valid.
                const std::string& other = seeds[below(seeds.size())];
                const size_t from = below(other.size() + 1);
                s.replace(at, below(64), other.substr(from, below(256)));
                break;
            }
            default:
                if (!s.empty())
                    s[at % s.size()] = static_cast<char>(next());
                break;
            }
        }
    }

private:
    uint64_t state_;
};

} // namespace

int main(int argc, char** argv) {
    long runs = 2000;
    uint64_t seed = 1;
    // Flags are read in pairs; an unknown flag skips its value, and a flag with no value after it
    // is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--runs")
            runs = std::atol(argv[i + 1]);
        else if (flag == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    const std::vector<std::string> seeds = vesklar::fuzzing::seedsFor(VESKLAR_FUZZ_TARGET);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds for %s\n", VESKLAR_FUZZ_TARGET);
        return 1;
    }
    // Every seed is first run unmutated.
    for (const std::string& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    Mutator mutator(seed);
    for (long run = 0; run < runs; ++run) {
        // The same --seed gives the same inputs, so a failing run can be repeated.
        std::string input = seeds[mutator.below(seeds.size())];
        mutator.mutate(input, seeds);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    std::printf("%s: %zu seeds and %ld mutated inputs passed\n", VESKLAR_FUZZ_TARGET, seeds.size(),
                runs);
    return 0;
}
