// Seeded random numbers with our own distributions, so a seed gives the same home on every
// platform.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace vesklar::samplehome {

inline uint64_t mix64(uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// xoshiro256**: fast, small state, and its output is fixed by the algorithm, unlike std::
// distributions whose results differ between standard libraries.
class Rng {
public:
    explicit Rng(uint64_t seed) {
        uint64_t z = seed;
        for (uint64_t& s : s_) {
            z = mix64(z);
            s = z;
        }
    }
    Rng(uint64_t seed, uint64_t stream)
        : Rng(mix64(seed) ^ mix64(stream + 0x5851F42D4C957F2DULL)) {}

    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // [0, 1)
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // lo..hi inclusive; the modulo bias is far below anything the data could show.
    int64_t range(int64_t lo, int64_t hi) {
        if (hi <= lo)
            return lo;
        return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    bool chance(double p) { return uniform() < p; }
    double exponential(double mean) { return -mean * std::log(1.0 - uniform()); }
    // Number of failures before a success, with the given mean.
    int64_t geometric(double mean) {
        if (mean <= 0)
            return 0;
        const double p = 1.0 / (mean + 1.0);
        return static_cast<int64_t>(std::floor(std::log(1.0 - uniform()) / std::log(1.0 - p)));
    }
    size_t weighted(std::span<const double> weights) {
        double total = 0;
        for (double w : weights)
            total += w;
        double x = uniform() * total;
        for (size_t i = 0; i < weights.size(); ++i) {
            if (x < weights[i])
                return i;
            x -= weights[i];
        }
        return weights.empty() ? 0 : weights.size() - 1;
    }
    size_t weighted(std::initializer_list<double> weights) {
        return weighted(std::span<const double>(weights.begin(), weights.size()));
    }
    template <typename T, size_t N> const T& pick(const T (&items)[N]) {
        return items[static_cast<size_t>(next() % N)];
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

} // namespace vesklar::samplehome
