// Sine tables and the point layouts built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "formation/point_layout.hpp"
#include "formation/sine.hpp"
#include "arena_test_support.hpp"

namespace kobrant {
namespace formation_points_test {


TEST(FormationSine, WorkedValues) {
  const std::pair<int, int> cases[] = {{0, 0},     {30, 512},   {60, 887}, {90, 1024}, {180, 0}, {210, -512},
                                       {270, -1024}, {-1, -18}, {359, -18}, {22, 384},  {720, 0}, {-90, -1024},
                                       {1, 18},    {89, 1024}, {88, 1023}, {135, 724}};
  // Sines are scaled by 1024 at whole degrees: -1 and 359 agree, 720 wraps to 0, and 88 giving
  // 1023 against 89 giving 1024 shows rounding.
  for (auto [deg, v] : cases) EXPECT_EQ(sin1024(deg), v) << deg;
}

TEST(FormationSine, TablesFollowTheRoundingRule) {
  // Over two full turns either way, sin1024 must equal the rounded 1024·sin, and sin_wide must be
  // within half a unit of sin·2^30.
  for (int deg = -720; deg <= 720; ++deg) {
    const long double s = std::sin(static_cast<long double>(deg) * 3.14159265358979323846264338327950288L / 180);
    EXPECT_EQ(sin1024(deg), std::llround(1024 * s)) << deg;
    EXPECT_LE(std::fabs(static_cast<long double>(sin_wide(deg)) - std::ldexp(s, 30)), 0.5L) << deg;
  }
  // At the peaks sin_wide is exactly ±2^30, with no rounding past it.
  EXPECT_EQ(sin_wide(90), 1 << 30);
  EXPECT_EQ(sin_wide(270), -(1 << 30));
}

TEST(FormationPoints, RingPoint) {
  // From these cases, member k of n lies at (r·cos d, −r·sin d) with d = (k+1)·⌈360/n⌉; n = 4
  // gives d = 90, so (0, −1000).
  EXPECT_EQ(ring_point(0, 4, 1000), (Vec2{0, -1000}));
  EXPECT_EQ(ring_point(1, 4, 1000), (Vec2{-1000, 0}));
  EXPECT_EQ(ring_point(2, 4, 1000), (Vec2{0, 1000}));
  EXPECT_EQ(ring_point(3, 4, 1000), (Vec2{1000, 0}));
  // n = 3: d = 120, 240, 360.
  EXPECT_EQ(ring_point(0, 3, 1000), (Vec2{-500, -866}));
  EXPECT_EQ(ring_point(1, 3, 1000), (Vec2{-500, 866}));
  EXPECT_EQ(ring_point(2, 3, 1000), (Vec2{1000, 0}));
  // d rounds up: 360 / 7 = 51.4 gives 52.
  EXPECT_EQ(ring_point(0, 7, 1024), (Vec2{630, -807}));
  // A ring of zero members throws.
  EXPECT_THROW((void)ring_point(0, 0, 1000), InternalError);
}

TEST(FormationPoints, RingLayout) {
  const int w = 324000, h = 576000;
  // Right half: offsets as they are; left half: x mirrored; on the centre line: not mirrored.
  EXPECT_EQ(ring_layout(w, h, false, {200000, 100000}, 4, 1000),
            (std::vector<Vec2>{{200000, 82000}, {182000, 100000}, {200000, 118000}, {218000, 100000}}));
  EXPECT_EQ(ring_layout(w, h, false, {100000, 100000}, 4, 1000),
            (std::vector<Vec2>{{100000, 82000}, {118000, 100000}, {100000, 118000}, {82000, 100000}}));
  EXPECT_EQ(ring_layout(w, h, false, {162000, 100000}, 2, 1000)[0], (Vec2{144000, 100000}));
  EXPECT_EQ(ring_layout(w, h, false, {161999, 100000}, 2, 1000)[0], (Vec2{179999, 100000}));
  // Mirrored: laid in Red's frame. (124000, 476000) is (200000, 100000) seen by Red.
  EXPECT_EQ(ring_layout(w, h, true, {124000, 476000}, 4, 1000),
            (std::vector<Vec2>{{124000, 494000}, {142000, 476000}, {124000, 458000}, {106000, 476000}}));
  // A count of 0 lays one member: d = 360 gives offset +18000, mirrored because x 5 is in the left
  // half, so 5 − 18000 = −17995.
  EXPECT_EQ(ring_layout(w, h, false, {5, 5}, 0, 1000), (std::vector<Vec2>{{-17995, 5}}));  // one member
}

TEST(FormationPoints, PolarAndRotate) {
  // Results are multiples of 18: 12726 is 707·18, just under 18000·sin 45 ≈ 12728.
  EXPECT_EQ(polar_offset(18000, 45), (Vec2{12726, 12726}));
  EXPECT_EQ(polar_offset(18000, 0), (Vec2{18000, 0}));
  EXPECT_EQ(polar_offset(18017, 180), (Vec2{-18000, 0}));  // the radius is cut to whole native units
  EXPECT_EQ(polar_offset(9000, 30), (Vec2{7794, 4500}));
  // rotate_offset projects (x, y) onto angle a at scale 2^30, as x·cos a + y·sin a.
  EXPECT_EQ(rotate_offset(1, 0, 0), std::int64_t{1} << 30);
  EXPECT_EQ(rotate_offset(0, 2, 90), std::int64_t{2} << 30);
  EXPECT_EQ(rotate_offset(3, 0, 180), -(std::int64_t{3} << 30));
}

TEST(FormationPoints, FacingAngle) {
  const std::pair<Vec2, int> cases[] = {{{0, 256}, 90},   {{-256, 0}, 180}, {{181, 181}, 45}, {{0, 0}, 0},
                                        {{256, 0}, 0},    {{0, -256}, 270}, {{-181, -181}, 225},
                                        {{255, -1}, 0},   {{256, 2}, 0},    {{256, 3}, 1}};
  for (auto [v, a] : cases) EXPECT_EQ(facing_angle(v), a) << v.x << "," << v.y;
}

// The angle by a scan of all 360, the lowest of equal projections: what the lookup must answer.
int scanned_facing(Vec2 v) {
  int best = 0;
  for (int a = 1; a < 360; ++a)
    if (rotate_offset(v.x, v.y, a) > rotate_offset(v.x, v.y, best)) best = a;
  return best;
}

TEST(FormationPoints, FacingAngleAgreesWithAFullScan) {
  std::vector<Vec2> vs;
  // Every short vector from −48 to 48 on each axis, the zero vector included.
  for (std::int32_t x = -48; x <= 48; ++x)
    for (std::int32_t y = -48; y <= 48; ++y) vs.push_back({x, y});
  // Long vectors too, as unit-to-unit directions are.
  std::uint64_t r = 0x9e3779b97f4a7c15ULL;
  for (int i = 0; i < 4000; ++i) {
    // A fixed-seed linear congruential step gives the same long vectors each run, with each axis
    // taken from different bits into [−600000, 600000].
    r = r * 6364136223846793005ULL + 1442695040888963407ULL;
    vs.push_back({static_cast<std::int32_t>((r >> 33) % 1200001) - 600000,
                  static_cast<std::int32_t>((r >> 13) % 1200001) - 600000});
  }
  // ASSERT stops at the first mismatch, so a broken lookup reports one vector rather than
  // thousands.
  for (const Vec2 v : vs) ASSERT_EQ(facing_angle(v), scanned_facing(v)) << v.x << "," << v.y;
}

}  // namespace
}  // namespace kobrant
