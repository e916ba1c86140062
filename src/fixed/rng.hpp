#pragma once
// PCG32 (XSH-RR), seeded with the seed as both initial state and stream. The generator's
// arithmetic wraps modulo 2^64 by definition, which unsigned arithmetic gives us.
#include <cstdint>

namespace kobrant {

struct Rng {
  std::uint64_t state = 0;
  std::uint64_t inc = 1;

  static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;

  // Equals the published seeding (state 0, step, add seed, step) in closed form.
  static constexpr Rng from_seed(std::uint64_t seed) {
    return Rng{seed * 0x08F5DC87E5C07D89ULL + 0x5851F42D4C957F2EULL, 2 * seed + 1};
  }

  constexpr std::uint32_t next_u32() {
    const std::uint64_t s = state;
    const auto x = static_cast<std::uint32_t>(((s >> 18) ^ s) >> 27);
    const auto r = static_cast<unsigned>(s >> 59);
    state = s * kMultiplier + inc;
    return (x >> r) | (x << ((32u - r) & 31u));
  }

  // Unbiased draw in [0, k); k = 0 answers 0 without a draw.
  constexpr std::uint32_t below(std::uint32_t k) {
    if (k == 0) return 0;
    const std::uint32_t threshold = (0u - k) % k;
    for (;;) {
      const std::uint32_t v = next_u32();
      if (v >= threshold) return v % k;
    }
  }
};

}  // namespace kobrant
