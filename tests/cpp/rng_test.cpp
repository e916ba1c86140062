/*
 * Pins Rng to its published stream in several ways. It checks from_seed(42)'s first three outputs,
 * and that the closed-form seeding equals the step-by-step routine. It also checks below's range
 * and its rule for rejecting outputs, by replaying a raw copy of the generator step by step.
 */
#include <gtest/gtest.h>

#include "fixed/rng.hpp"

namespace kobrant {
namespace rng_test {

// Seeding as published: state 0, one step, add the seed, one step.
Rng published(std::uint64_t initstate, std::uint64_t initseq) {
  // inc is forced odd: an initseq of 42 gives 85.
  Rng r{0, (initseq << 1u) | 1u};
  r.next_u32();
  r.state += initstate;
  r.next_u32();
  return r;
}

TEST(Rng, Seed42MatchesPublishedStream) {
  Rng r = Rng::from_seed(42);
  EXPECT_EQ(r.next_u32(), 1085446021u);
  EXPECT_EQ(r.next_u32(), 176895750u);
  EXPECT_EQ(r.next_u32(), 789123591u);
}

TEST(Rng, ClosedFormSeedingEqualsPublishedSeeding) {
  // The seed ~0 also checks that both ways drop initseq's top bit on the shift.
  for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xFFFFFFFFull, ~0ull}) {
    Rng a = Rng::from_seed(seed);
    Rng b = published(seed, seed);
    EXPECT_EQ(a.state, b.state) << seed;
    EXPECT_EQ(a.inc, b.inc) << seed;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.next_u32(), b.next_u32()) << seed;
  }
}

TEST(Rng, BelowStaysInRangeAndZeroDrawsNothing) {
  Rng r = Rng::from_seed(7);
  const Rng before = r;
  // A k of 0 returns 0 without stepping the state.
  EXPECT_EQ(r.below(0), 0u);
  EXPECT_EQ(r.state, before.state);
  for (std::uint32_t k : {1u, 2u, 3u, 7u, 100u, 0x80000001u}) {
    for (int i = 0; i < 50; ++i) EXPECT_LT(r.below(k), k);
  }
}

// Outputs below (2^32 - k) mod k are redrawn; the answer is the first accepted output mod k.
TEST(Rng, BelowRejectsTheBiasedLowRange) {
  for (std::uint32_t k : {3u, 1000u, 0x80000001u, 0xFFFFFFFFu}) {
    Rng r = Rng::from_seed(42);
    Rng raw = r;
    // For k 3, 2^32 - 3 leaves 1 mod 3, so only an output of 0 is redrawn.
    const std::uint32_t threshold = static_cast<std::uint32_t>((std::uint64_t{1} << 32) - k) % k;
    for (int i = 0; i < 20; ++i) {
      std::uint32_t v = raw.next_u32();
      while (v < threshold) v = raw.next_u32();
      EXPECT_EQ(r.below(k), v % k) << k;
      // Equal states show that below draws exactly as many outputs as the replay.
      EXPECT_EQ(r.state, raw.state) << k;
    }
  }
}

}  // namespace
}  // namespace kobrant
