#pragma once

// A small seeded generator (xoshiro256**, seeded through splitmix64) with the few draws the
// simulator needs, written out so that a seed gives the same session with every compiler and
// standard library.

#include <cmath>
#include <cstdint>

namespace duvanto::sim {

class Rng final {
public:
    explicit Rng(uint64_t seed) {
        for (uint64_t& word : s_) {
            seed += 0x9E3779B97F4A7C15ULL;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            word = z ^ (z >> 31);
        }
    }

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

    // In [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // In [0, n); n > 0.
    uint64_t below(uint64_t n) { return static_cast<uint64_t>(uniform() * static_cast<double>(n)); }
    bool chance(double p) { return uniform() < p; }
    // Waiting time of a Poisson process of `rate` events per unit.
    double exponential(double rate) { return -std::log1p(-uniform()) / rate; }
    // Failures before the first success, success probability p in (0, 1].
    int geometric(double p) {
        if (p >= 1.0)
            return 0;
        return static_cast<int>(std::floor(std::log1p(-uniform()) / std::log1p(-p)));
    }
    double normal() {
        // Box-Muller; one of the pair is enough here.
        const double u1 = 1.0 - uniform();
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4] = {};
};

}  // namespace duvanto::sim
