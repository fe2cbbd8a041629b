// Writes the seed corpus of every fuzz target as files, one folder per target, for libFuzzer.
// Usage: fuzz_seeds DIR
#include "seed_corpus.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds DIR\n", stderr);
        return 2;
    }
    for (const char* target : {"report_json", "attributed_body"}) {
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(dir);
        int n = 0;
        for (const std::string& seed : vesklar::fuzzing::seedsFor(target)) {
            std::ofstream out(dir / ("seed-" + std::to_string(n++)), std::ios::binary);
            out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
        }
        std::printf("%s: %d seeds in %s\n", target, n, dir.c_str());
    }
    return 0;
}
