/*
 * Checks the checked integer helpers. In-range results at the edges of each type come back exact.
 * Every overflow, zero divisor, full-width shift or out-of-range cast throws InternalError. Also
 * covered are division rounded away from zero, the 128-bit add and multiply, and the wrapping and
 * saturating forms, which wrap or clamp instead of throwing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "fixed/checked.hpp"

namespace kobrant {
namespace fixed_checked_test {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

TEST(FixedChecked, InRangeResults) {
  EXPECT_EQ(checked_add(kMax32 - 1, 1), kMax32);
  EXPECT_EQ(checked_sub(kMin32 + 1, 1), kMin32);
  // 46340 squared is 2147395600, just under the 32-bit maximum of 2147483647; 46341 squared,
  // 2147488281, is the first square that overflows.
  EXPECT_EQ(checked_mul(46340, 46340), 2147395600);
  EXPECT_EQ(checked_neg(kMax32), -kMax32);
  // Plain division truncates toward zero, so -7 / 2 is -3 with remainder -1. The remainder of
  // kMin32 by -1 is 0, though the matching quotient overflows and throws.
  EXPECT_EQ(checked_div(-7, 2), -3);
  EXPECT_EQ(checked_rem(-7, 2), -1);
  EXPECT_EQ(checked_rem(kMin32, -1), 0);
  EXPECT_EQ(checked_shl(1u, 31), 0x80000000u);
  EXPECT_EQ(checked_shr(-8, 1), -4);
  EXPECT_EQ(checked_cast<std::uint16_t>(65535), 65535);
  // The Euclidean forms keep the remainder non-negative: -7 = 2 x -4 + 1, -1 = 18000 x -1 + 17999,
  // and 7 = -2 x -3 + 1.
  EXPECT_EQ(div_euclid(-7, 2), -4);
  EXPECT_EQ(rem_euclid(-7, 2), 1);
  EXPECT_EQ(div_euclid(-1, 18000), -1);
  EXPECT_EQ(div_euclid(7, -2), -3);
  EXPECT_EQ(rem_euclid(std::int64_t{-1}, std::int64_t{360}), 359);
}

TEST(FixedChecked, OverflowIsAnInternalFailure) {
  EXPECT_THROW(checked_add(kMax32, 1), InternalError);
  EXPECT_THROW(checked_add(kMaxU32, 1u), InternalError);
  EXPECT_THROW(checked_add(kMax64, std::int64_t{1}), InternalError);
  EXPECT_THROW(checked_sub(kMin32, 1), InternalError);
  EXPECT_THROW(checked_sub(0u, 1u), InternalError);
  EXPECT_THROW(checked_mul(46341, 46341), InternalError);
  // 2^32 times 2^31 is 2^63, one past the 64-bit maximum.
  EXPECT_THROW(checked_mul(std::int64_t{1} << 32, std::int64_t{1} << 31), InternalError);
  EXPECT_THROW(checked_neg(kMin32), InternalError);
  EXPECT_THROW(checked_div(kMin32, -1), InternalError);
  EXPECT_THROW(checked_div(1, 0), InternalError);
  EXPECT_THROW(checked_rem(1, 0), InternalError);
  EXPECT_THROW(checked_shl(1u, 32), InternalError);
  EXPECT_THROW(checked_shr(std::int64_t{1}, 64), InternalError);
  EXPECT_THROW(checked_cast<std::uint16_t>(65536), InternalError);
  EXPECT_THROW(checked_cast<std::uint32_t>(-1), InternalError);
  EXPECT_THROW(checked_cast<std::int32_t>(std::int64_t{kMax32} + 1), InternalError);
}

// Any remainder pushes the quotient one step further from zero, so 7 / 2 = 3.5 becomes 4 and -7 /
// 2 becomes -4; exact quotients such as 6 / 2 stay as they are.
TEST(FixedChecked, DivisionRoundedAwayFromZero) {
  struct Case {
    std::int64_t a, b, q;
  };
  const Case cases[] = {
      {7, 2, 4}, {-7, 2, -4}, {7, -2, -4}, {-7, -2, 4}, {6, 2, 3}, {-6, 2, -3}, {0, 5, 0}, {1, 18000, 1}, {-1, 18000, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(div_away(c.a, c.b), c.q) << c.a << "/" << c.b;
  EXPECT_EQ(div_away(7u, 2u), 4u);
  // kMax32 / 2 truncates to 1073741823 with remainder 1, so the rounded quotient is 1073741824.
  EXPECT_EQ(div_away(kMax32, 2), kMax32 / 2 + 1);
  EXPECT_THROW(div_away(1, 0), InternalError);
  EXPECT_THROW(div_away(kMin32, -1), InternalError);
}

TEST(FixedChecked, WideForms) {
  const i128 big = i128{1} << 100;
  // kMax64 squared is just under 2^126, past 2^100 yet inside 128 bits; 2^100 squared is 2^200 and
  // overflows.
  EXPECT_TRUE(checked_mul128(i128{kMax64}, i128{kMax64}) > big);
  EXPECT_EQ(checked_add128(big, -big), 0);
  EXPECT_THROW(checked_mul128(big, big), InternalError);
  EXPECT_THROW(checked_add128(static_cast<i128>(~u128{0} >> 1), 1), InternalError);
}

TEST(FixedChecked, WrappingAndSaturatingAreExplicit) {
  EXPECT_EQ(wrapping_add(kMaxU32, 1u), 0u);
  EXPECT_EQ(wrapping_sub(0u, 1u), kMaxU32);
  EXPECT_EQ(wrapping_add(kMax32, 1), kMin32);
  EXPECT_EQ(wrapping_mul(std::uint64_t{1} << 63, std::uint64_t{2}), 0u);

  EXPECT_EQ(saturating_add(kMax32, 5), kMax32);
  EXPECT_EQ(saturating_add(kMin32, -5), kMin32);
  EXPECT_EQ(saturating_sub(kMin32, 5), kMin32);
  EXPECT_EQ(saturating_sub(kMax32, -5), kMax32);
  EXPECT_EQ(saturating_sub(3u, 5u), 0u);
  EXPECT_EQ(saturating_add(kMaxU32, 1u), kMaxU32);
  // kMax32 times -2 lies below the 32-bit minimum and clamps there, while kMin32 times -2 clamps
  // to the maximum.
  EXPECT_EQ(saturating_mul(kMax32, -2), kMin32);
  EXPECT_EQ(saturating_mul(kMin32, -2), kMax32);
  EXPECT_EQ(saturating_add(10, -3), 7);
  EXPECT_EQ(saturating_cast<std::int16_t>(100000), 32767);
  EXPECT_EQ(saturating_cast<std::int16_t>(-100000), -32768);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-1), 0);
}

}  // namespace
}  // namespace kobrant
