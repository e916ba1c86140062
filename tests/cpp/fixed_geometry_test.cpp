/*
 * Checks the fixed-point geometry helpers. Unit conversions scale by 18, 180 or 18000 into
 * subtiles. Point sums and squared distances are checked for 32- and 64-bit overflow, and the
 * integer square root returns the floor. Sine of a rational fraction of pi is scaled by 2^20. The
 * remaining tests cover the rules for circle overlap, attack range, reach to a box or circle, and
 * distance beyond a radius. Boundary cases pin whether touching counts, and each overflow is
 * expected to throw InternalError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "fixed_test_print.hpp"

namespace kobrant {
namespace fixed_geometry_test {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// milli(1000) = 18000 shows a factor of 18, centi(100) one of 180 and tiles(18) = 324000 one of
// 18000. kMax32 / 18 + 1 times 18 and 200000 tiles (3.6e9) both leave 32 bits and throw.
TEST(FixedGeometry, Conversions) {
  EXPECT_EQ(fixed::milli(1000), 18000);
  EXPECT_EQ(fixed::milli(-5), -90);
  EXPECT_EQ(fixed::centi(100), 18000);
  EXPECT_EQ(fixed::tiles(18), 324000);
  EXPECT_EQ(fixed::tiles(-1), -18000);
  EXPECT_THROW(fixed::milli(kMax32 / 18 + 1), InternalError);
  EXPECT_THROW(fixed::centi(kMin32 / 180 - 1), InternalError);
  EXPECT_THROW(fixed::tiles(200000), InternalError);
}

// Each coordinate is checked on its own, so an overflow in x alone or y alone is enough to throw.
TEST(FixedGeometry, PointArithmeticIsChecked) {
  EXPECT_EQ(Vec2::checked_add({1, -2}, {3, 4}), (Vec2{4, 2}));
  EXPECT_EQ(Vec2::checked_sub({1, -2}, {3, 4}), (Vec2{-2, -6}));
  EXPECT_THROW(Vec2::checked_add({kMax32, 0}, {1, 0}), InternalError);
  EXPECT_THROW(Vec2::checked_add({0, kMax32}, {0, 1}), InternalError);
  EXPECT_THROW(Vec2::checked_sub({kMin32, 0}, {1, 0}), InternalError);
}

TEST(FixedGeometry, SquaredDistances) {
  EXPECT_EQ(dist2({0, 0}, {3, 4}), 25);
  EXPECT_EQ(dist2({-3, -4}, {0, 0}), 25);
  EXPECT_EQ(len2({-3, 4}), 25);
  // Far beyond 32 bits but inside 64.
  EXPECT_EQ(dist2({kMax32, 0}, {0, 0}), std::int64_t{kMax32} * kMax32);
  EXPECT_EQ(len2({kMin32, kMax32}), std::int64_t{kMin32} * kMin32 + std::int64_t{kMax32} * kMax32);
  // The coordinate difference must fit 32 bits.
  EXPECT_THROW(dist2({kMax32, 0}, {-1, 0}), InternalError);
  EXPECT_THROW(dist2({kMin32, 0}, {1, 0}), InternalError);
  // Two squares of 2^62 sum past 64 bits.
  EXPECT_THROW(dist2({kMin32, kMin32}, {0, 0}), InternalError);
  EXPECT_THROW(len2({kMin32, kMin32}), InternalError);
  // Differences already taken in 64 bits.
  EXPECT_EQ(len2(std::int64_t{-3}, std::int64_t{4}), 25);
  EXPECT_EQ(len2(std::int64_t{1} << 31, std::int64_t{1} << 30), (std::int64_t{1} << 62) + (std::int64_t{1} << 60));
  EXPECT_THROW(len2(std::int64_t{1} << 32, std::int64_t{1} << 32), InternalError);
  // 3037000499 is the floor square root of the 64-bit maximum, so squaring one more, 3037000500,
  // overflows.
  EXPECT_THROW(len2(std::int64_t{3037000500}, std::int64_t{0}), InternalError);
}

TEST(FixedGeometry, IntegerSquareRoot) {
  struct Case {
    std::int64_t n;
    std::int64_t root;
  };
  // Negative inputs, down to the 64-bit minimum, give 0; 324000 is 18 tiles in subtiles, and one
  // below its square floors to 323999.
  const Case cases[] = {
      {std::numeric_limits<std::int64_t>::min(), 0},
      {-1, 0},
      {0, 0},
      {1, 1},
      {2, 1},
      {3, 1},
      {4, 2},
      {8, 2},
      {9, 3},
      {99, 9},
      {100, 10},
      {324000LL * 324000LL, 324000},
      {324000LL * 324000LL - 1, 323999},
      {9223372036854775806LL, 3037000499LL},
  };
  for (const auto& c : cases) EXPECT_EQ(isqrt(c.n), c.root) << c.n;
  // The 64-bit maximum itself throws, while one less returns 3037000499 in the table above.
  EXPECT_THROW(isqrt(kMax64), InternalError);
}

TEST(FixedGeometry, IntegerSquareRootIsTheFloor) {
  // The floor test runs in 128 bits so that (r + 1) squared cannot overflow near the top of the
  // range: r * r <= n < (r + 1) * (r + 1).
  const auto is_floor = [](std::int64_t n) {
    const auto r = static_cast<i128>(isqrt(n));
    return r * r <= n && (r + 1) * (r + 1) > n;
  };
  for (std::int64_t n = 1; n < 20000; ++n) EXPECT_TRUE(is_floor(n)) << n;
  // Every width, with squares and their neighbours, where a start too low would show.
  std::uint64_t seed = 88172645463325252ULL;
  for (int k = 0; k < 200000; ++k) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    const auto n = static_cast<std::int64_t>(seed >> (1 + k % 63));
    // Zero and the 64-bit maximum are skipped, the latter because isqrt throws on it.
    if (n < 1 || n == std::numeric_limits<std::int64_t>::max()) continue;
    EXPECT_TRUE(is_floor(n)) << n;
    const std::int64_t r = isqrt(n);
    // An exact square and the value just below it sit on both sides of a root change, where a
    // wrong starting guess would show.
    if (r < 3037000499LL) {
      EXPECT_TRUE(is_floor(r * r)) << r * r;
      EXPECT_TRUE(is_floor(r * r - 1)) << r * r - 1;
    }
  }
}

// sin_fixed(num, den) takes the angle num * pi / den and scales the result by 2^20 = 1048576.
// 30/180 is 30 degrees, giving 524288. 300/360 is 150 degrees, and 750/180 is 30 degrees plus two
// turns, so both give the same value. 1/2 is a right angle.
TEST(FixedGeometry, SineWorkedValues) {
  struct Case {
    std::int64_t num;
    std::int64_t den;
    std::int64_t sine;
  };
  const Case cases[] = {
      {0, 180, 0},          {1, 180, 18300},     {30, 180, 524288},    {45, 180, 741455},
      {60, 180, 908093},    {89, 180, 1048416},  {90, 180, 1048576},   {91, 180, 1048416},
      {180, 180, 0},        {360, 180, 0},       {270, 180, -1048576}, {-90, 180, -1048576},
      {359, 180, -18300},   {750, 180, 524288},  {300, 360, 524288},   {1, 2, 1048576},
      {-1, 2, -1048576},
  };
  for (const auto& c : cases) EXPECT_EQ(sin_fixed(c.num, c.den), c.sine) << c.num << "/" << c.den;
}

TEST(FixedGeometry, SineOfEveryWholeDegreeIsRounded) {
  // Compared against the rounded double-precision sine over two full turns each way.
  for (std::int64_t deg = -720; deg <= 720; ++deg) {
    const double exact = std::sin(static_cast<double>(deg) * std::numbers::pi / 180.0) * 1048576.0;
    EXPECT_EQ(sin_fixed(deg, 180), std::llround(exact)) << deg;
  }
}

TEST(FixedGeometry, SineRefusesAnOverflowingPeriod) {
  EXPECT_THROW(sin_fixed(1, kMax64), InternalError);
  EXPECT_THROW(sin_fixed(1, 0), InternalError);
}

TEST(FixedGeometry, CirclesOverlapWhenTouching) {
  // (300, 400) is exactly 500 away, the sum of the radii, so touching counts as overlap; at (301,
  // 400) the distance exceeds 500.
  EXPECT_TRUE(circles_overlap({0, 0}, {300, 400}, 200, 300));
  EXPECT_FALSE(circles_overlap({0, 0}, {301, 400}, 200, 300));
  EXPECT_TRUE(circles_overlap({5, 5}, {5, 5}, 0, 0));
  // Radius sums beyond 32 bits are taken in 64.
  EXPECT_TRUE(circles_overlap({0, 0}, {kMax32, 0}, kMax32, 1));
}

// within_range measures from the attacker at the origin. Without add_radii only the range counts.
// RangePlusBothRadii adds both radii, and RangePlusTargetRadius adds only the target's radius.
// (780, 1040) is a 3-4-5 triangle scaled by 260, exactly 1300 = 1000 + 300 away.
TEST(FixedGeometry, WithinRange) {
  using R = AttackRangeRule;
  struct Case {
    bool add_radii;
    R rule;
    std::int32_t range, ra, rb;
    Vec2 b;
    bool in;
  };
  const Case cases[] = {
      // Without radii both radii are ignored, whatever the rule.
      {false, R::RangePlusBothRadii, 1000, 5000, 5000, {1000, 0}, true},
      {false, R::RangePlusBothRadii, 1000, 5000, 5000, {1001, 0}, false},
      {false, R::RangePlusTargetRadius, 1000, 5000, 5000, {1001, 0}, false},
      // Both radii: exactly at range + ra + rb is in range.
      {true, R::RangePlusBothRadii, 1000, 200, 300, {1500, 0}, true},
      {true, R::RangePlusBothRadii, 1000, 200, 300, {1501, 0}, false},
      // Target radius only: the attacker's own radius does not count.
      {true, R::RangePlusTargetRadius, 1000, 200, 300, {1300, 0}, true},
      {true, R::RangePlusTargetRadius, 1000, 200, 300, {1301, 0}, false},
      {true, R::RangePlusTargetRadius, 1000, 200, 300, {780, 1040}, true},  // 1300 on the diagonal
  };
  for (const auto& c : cases) {
    EXPECT_EQ(within_range(c.add_radii, c.rule, {0, 0}, c.range, c.ra, c.b, c.rb), c.in)
        << c.add_radii << " " << int(c.rule) << " " << c.b.x << "," << c.b.y;
  }
  // The range plus the attacker's radius is a 32-bit sum.
  EXPECT_THROW(within_range(true, R::RangePlusBothRadii, {0, 0}, kMax32, 1, {0, 0}, 0), InternalError);
  // ... while the target's radius is added in 64 bits; only the square can then overflow.
  EXPECT_TRUE(within_range(true, R::RangePlusTargetRadius, {0, 0}, kMax32, 1, {kMax32, 0}, 1));
  // With the attacker's radius left out, the range plus the target's radius is about 2^32, whose
  // square passes 2^63 and throws.
  EXPECT_THROW(within_range(true, R::RangePlusTargetRadius, {0, 0}, kMax32, 1, {0, 0}, kMax32), InternalError);
}

// A point on or inside the shape passes both forms even at reach 0. Outside, the strict form needs
// a distance below the reach, while the inclusive form also takes equality. (103, 54) is exactly 5
// from the corner (100, 50), so only the inclusive form passes at reach 5.
TEST(FixedGeometry, ShapeReach) {
  const Footprint box{Footprint::Box{Rect{{0, 0}, {100, 50}}}};
  const Footprint circle{Footprint::Circle{{0, 0}, 100}};
  struct Case {
    const Footprint* shape;
    Vec2 p;
    std::int32_t reach;
    bool strict;
    bool inclusive;
  };
  const Case cases[] = {
      {&box, {50, 25}, 0, true, true},    // inside
      {&box, {100, 50}, 0, true, true},   // corner
      {&box, {0, 30}, 0, true, true},     // edge
      {&box, {101, 25}, 0, false, false}, // one subtile outside
      {&box, {110, 25}, 10, false, true}, // exactly at the reach
      {&box, {109, 25}, 10, true, true},
      {&box, {103, 54}, 5, false, true},  // 3-4-5 from the corner
      {&box, {-3, -4}, 6, true, true},
      {&circle, {150, 0}, 50, false, true},  // exactly radius + reach
      {&circle, {149, 0}, 50, true, true},
      {&circle, {90, 120}, 50, false, true}, // 150 on the diagonal
      {&circle, {151, 0}, 50, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shape_within_reach(*c.shape, c.p, c.reach), c.strict) << c.p.x << "," << c.p.y;
    EXPECT_EQ(shape_within_reach_inclusive(*c.shape, c.p, c.reach), c.inclusive) << c.p.x << "," << c.p.y;
  }
}

// No point counts as beyond. Beyond means strictly farther than the radius: (60, 80) is exactly
// 100 away and is not beyond, and a point at the centre with radius 0 is not beyond either.
TEST(FixedGeometry, PointBeyondRadius) {
  EXPECT_TRUE(point_beyond_radius(std::nullopt, {0, 0}, 100));
  EXPECT_FALSE(point_beyond_radius(Vec2{60, 80}, {0, 0}, 100));
  EXPECT_TRUE(point_beyond_radius(Vec2{60, 81}, {0, 0}, 100));
  EXPECT_FALSE(point_beyond_radius(Vec2{0, 0}, {0, 0}, 0));
}

}  // namespace
}  // namespace kobrant
