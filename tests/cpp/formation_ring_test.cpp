// Member offsets of rings, hexagons, spirals and lines, and the line place searches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arena_test_support.hpp"
#include "formation/ring_offsets.hpp"

namespace kobrant {
namespace formation_ring_test {


std::vector<Vec2> offsets(const RingContext& ctx, int n) {
  std::vector<Vec2> out;
  for (int k = 0; k < n; ++k) out.push_back(member_offset(ctx, k));
  return out;
}

TEST(FormationRing, Layouts) {
  struct Case {
    const char* name;
    RingContext ctx;
    std::vector<Vec2> want;
  };
  const Case cases[] = {
      {"single", {1, 0, 700, 0, 0, 2, true}, {{0, 0}}},
      {"three", {3, 0, 700, 0, 0, 2, false}, {{0, 807}, {699, -403}, {-699, -403}}},
      {"three mirrored on the left lane", {3, 0, 700, 0, 0, 1, true}, {{0, 807}, {-699, -403}, {699, -403}}},
      {"three, mirror lane but not enabled", {3, 0, 700, 0, 0, 1, false}, {{0, 807}, {699, -403}, {-699, -403}}},
      {"three, right lane does not mirror", {3, 0, 700, 0, 0, 2, true}, {{0, 807}, {699, -403}, {-699, -403}}},
      {"two side by side", {2, 0, 700, 0, 0, 2, false}, {{-700, 0}, {700, 0}}},
      {"two mirrored", {2, 0, 700, 0, 0, 1, true}, {{700, 0}, {-700, 0}}},
      {"four widened to 1077", {4, 0, 700, 0, 0, 0, false}, {{-761, -761}, {-761, 761}, {761, 761}, {761, -761}}},
      {"one and one second", {1, 1, 700, 0, 0, 0, false}, {{0, 700}, {0, -700}}},
      // Fewer seconds than primaries: the second starts half a primary step on (60 degrees, not 30).
      // Eight: a spiral of the widened radius 2125, member k at (3k mod 7) sixths of it.
      {"spiral of eight", {8, 0, 700, 0, 0, 0, false},
       {{0, 0}, {-750, -750}, {-2125, 0}, {-500, 500}, {0, 1770}, {250, 250}, {1416, 0}, {0, 0}}},
      {"three and one second", {3, 1, 1000, 0, 0, 0, false}, {{999, 577}, {0, 1154}, {-999, 577}, {-577, -999}}},
      {"line of six", {6, 0, 700, 3500, 0, 2, false},
       {{1750, 350}, {1050, -350}, {350, 350}, {-350, -350}, {-1050, 350}, {-1750, -350}}},
      {"line of six on the left lane", {6, 0, 700, 3500, 0, 1, false},
       {{-1750, 350}, {-1050, -350}, {-350, 350}, {350, -350}, {1050, 350}, {1750, -350}}},
  };
  for (const Case& c : cases) EXPECT_EQ(offsets(c.ctx, static_cast<int>(c.want.size())), c.want) << c.name;
}

TEST(FormationRing, HexagonIgnoresTheLane) {
  const RingContext left{7, 0, 700, 0, 0, 1, true};
  const RingContext right{7, 0, 700, 0, 0, 2, true};
  EXPECT_EQ(offsets(left, 7), offsets(right, 7));
  EXPECT_EQ(member_offset(left, 0), (Vec2{0, 0}));
  // Radius 700 x 577 / 208 = 1941 (sin 12 degrees).
  EXPECT_EQ(member_offset(left, 1), (Vec2{0, -1941}));
  EXPECT_EQ(member_offset(left, 2), (Vec2{-1681, -970}));
}

TEST(FormationRing, Spiral) {
  const RingContext ctx{15, 0, 700, 0, 0, 2, false};
  for (int k : {0, 7, 14}) EXPECT_EQ(member_offset(ctx, k), (Vec2{0, 0})) << k;
  // Widened radius 700 x 577 / 104 = 3883; member 1 at 3 sixths of it, member 2 at 6.
  const auto len2 = [](Vec2 v) { return std::int64_t{v.x} * v.x + std::int64_t{v.y} * v.y; };
  const Vec2 m1 = member_offset(ctx, 1);
  const Vec2 m2 = member_offset(ctx, 2);
  EXPECT_NEAR(std::sqrt(static_cast<double>(len2(m1))), 1941, 2);
  EXPECT_NEAR(std::sqrt(static_cast<double>(len2(m2))), 3883, 2);
}

TEST(FormationRing, SingleSecondOnALine) {
  bool mirror = false;
  EXPECT_EQ(ring_member_point(2000, 2, 1, 1, 2, 0, 700, 0, mirror), (Vec2{0, 0}));
  EXPECT_EQ(ring_member_point(2000, 2, 1, 1, 2, 1, 700, 0, mirror), (Vec2{2000, -700}));
  mirror = true;
  EXPECT_EQ(ring_member_point(2000, 2, 1, 1, 2, 1, 700, 0, mirror), (Vec2{-2000, -700}));
  // A line sets the mirror flag from the lane.
  mirror = false;
  (void)ring_member_point(3500, 1, 6, 0, 6, 0, 700, 0, mirror);
  EXPECT_TRUE(mirror);
}

TEST(FormationRing, TowerZones) {
  EXPECT_TRUE(in_tower_zone(2000, 5000));
  EXPECT_FALSE(in_tower_zone(1999, 5000));
  EXPECT_FALSE(in_tower_zone(2000, 8000));
  EXPECT_TRUE(in_tower_zone(15999, 7999));
  EXPECT_TRUE(in_tower_zone(7000, 3999));
  EXPECT_FALSE(in_tower_zone(7000, 4000));
  EXPECT_FALSE(in_tower_zone(11000, 0));
}

TEST(FormationRing, LineCentre) {
  const std::vector<Vec2> line = offsets({6, 0, 700, 3500, 0, 2, false}, 6);
  // A free tile is its own place.
  EXPECT_EQ(line_centre({9000, 12000}, line, -1, 0, 18000), (Vec2{9500, 12500}));
  // In the king's centre zone: the nearest valid tile centre, first in walk order on a tie.
  EXPECT_EQ(line_centre({9000, 3000}, line, -1, 0, 18000), (Vec2{9500, 5500}));
  EXPECT_EQ(line_centre_client({9000, 3000}, line, -1, 0, 18000, 32000, false), (Vec2{9500, 5500}));
  // Three rings out: a lone member tapped deep in the king's zone.
  EXPECT_EQ(line_centre({8200, 1200}, std::vector<Vec2>{{0, 0}}, 0, 0, 18000), (Vec2{5500, 1500}));
  // Too wide for the arena: no place at all.
  const std::vector<Vec2> wide = {{20000, 0}};
  EXPECT_EQ(line_centre({9000, 12000}, wide, 0, 0, 18000), std::nullopt);
  EXPECT_EQ(line_centre_client({9000, 12000}, wide, 0, 0, 18000, 32000, false), std::nullopt);
  // Past the own half: two tiles at one distance, the first in the walk wins.
  EXPECT_EQ(line_centre({9000, 15500}, line, 0, 0, 18000), (Vec2{8500, 14500}));
  EXPECT_THROW((void)line_centre_client({0, 0}, line, 0, 0, 0, 32000, false), InternalError);
}

TEST(FormationRing, LineCentreClientReflects) {
  const std::vector<Vec2> line = offsets({6, 0, 700, 3500, 0, 2, false}, 6);
  // The absolute tap (9000, 29000) is own row 2 seen from the far side: the king's tiles
  // apply there. Ring 2 holds one place; ring 3 holds a nearer one, (9500, 26500), but the
  // search has stopped.
  EXPECT_EQ(line_centre_client({9000, 29000}, line, 1, 1, 18000, 32000, true), (Vec2{11500, 27500}));
  // The tap is clamped into the arena first.
  EXPECT_EQ(line_centre_client({-5000, 40000}, line, 0, 0, 18000, 32000, false), (Vec2{1500, 14500}));
}

}  // namespace
}  // namespace kobrant
