// Rider arcs, death-spawn points and scheduled points.
#include <gtest/gtest.h>

#include <vector>

#include "arena_test_support.hpp"
#include "formation/spawn_points.hpp"

namespace kobrant {
namespace formation_spawn_points_test {

using namespace arena_laws;
const Arena& A() { return test::table_arena(); }

TEST(FormationSpawnPoints, RiderArc) {
  const RiderArc two{2, 18000};
  EXPECT_EQ(rider_arc_offset(RiderOffsetLaw::MountCentre, two, 0, 60, 0, {0, 256}), std::nullopt);
  EXPECT_EQ(rider_arc_offset(RiderOffsetLaw::ArcBehindMount, std::nullopt, 0, 60, 0, {0, 256}), std::nullopt);
  // The last rider stands straight behind the mount, the earlier one span / f along the arc.
  EXPECT_EQ(rider_arc_offset(RiderOffsetLaw::ArcBehindMount, two, 0, 60, 1, {0, 256}), (Vec2{0, -18000}));
  EXPECT_EQ(rider_arc_offset(RiderOffsetLaw::ArcBehindMount, two, 0, 60, 0, {0, 256}), (Vec2{9000, -15588}));
  // A single rider: number below 2 counts as 1; facing +x puts it on -x.
  EXPECT_EQ(rider_arc_offset(RiderOffsetLaw::ArcBehindMount, RiderArc{0, 9000}, 0, 60, 0, {256, 0}),
            (Vec2{-9000, 0}));
}

DeathSpawnShape three(int radius) {
  DeathSpawnShape s;
  s.count = 3;
  s.radius = radius;
  return s;
}

TEST(FormationSpawnPoints, FacingRing) {
  DeathSpawnLaws laws;
  laws.layout = DeathSpawnLayout::FacingRing;
  laws.ring_order = DeathSpawnRingOrder::MemberZeroAtShift;
  const Vec2 at{162000, 150000};
  const std::vector<Vec2> zero_at_shift = {{162000, 159000}, {154205, 145500}, {169795, 145500}};
  EXPECT_EQ(death_spawn_points(A(), laws, 0, at, three(9000)), zero_at_shift);
  laws.ring_order = DeathSpawnRingOrder::ClientOneStepOn;
  EXPECT_EQ(death_spawn_points(A(), laws, 0, at, three(9000)),
            (std::vector<Vec2>{zero_at_shift[1], zero_at_shift[2], zero_at_shift[0]}));
  // Red's forward is -y.
  laws.ring_order = DeathSpawnRingOrder::MemberZeroAtShift;
  EXPECT_EQ(death_spawn_points(A(), laws, 1, at, three(9000))[0], (Vec2{162000, 141000}));
  // A given direction of any length is normalised.
  DeathSpawnShape s = three(9000);
  s.direction = {1000, 0};
  EXPECT_EQ(death_spawn_points(A(), laws, 0, at, s)[0], (Vec2{171000, 150000}));
}

TEST(FormationSpawnPoints, FacingRingRounded) {
  const DeathSpawnLaws laws;  // rounded ring, one step on
  const Vec2 at{162000, 150000};
  EXPECT_EQ(death_spawn_points(A(), laws, 0, at, three(9000)),
            (std::vector<Vec2>{{154206, 145500}, {169794, 145500}, {162000, 159000}}));
}

TEST(FormationSpawnPoints, GridWithinRadius) {
  DeathSpawnLaws laws;
  laws.layout = DeathSpawnLayout::EngineGridWithinRadius;
  DeathSpawnShape s;
  s.count = 4;
  s.grid_radius = 5000;
  s.radius = 6000;
  const Vec2 at{162000, 150000};
  EXPECT_EQ(death_spawn_points(A(), laws, 0, at, s),
            (std::vector<Vec2>{{157758, 154242}, {166242, 154242}, {157758, 145758}, {166242, 145758}}));
  s.radius = 8000;  // inside the radius already
  EXPECT_EQ(death_spawn_points(A(), laws, 0, at, s)[0], (Vec2{157000, 155000}));
}

Vec2 half_way(Vec2, Vec2 to) { return {to.x / 2, to.y / 2}; }

TEST(FormationSpawnPoints, SlideRing) {
  DeathSpawnLaws laws;
  laws.slide_step = half_way;
  DeathSpawnShape s;
  s.count = 4;
  s.radius = 18000;  // 1000 native
  s.slide_ring = true;
  const Vec2 at{162000, 150000};
  // Born one step toward the ring point.
  EXPECT_EQ(death_spawn_points(A(), laws, 0, at, s)[0], (Vec2{162000, 141000}));
  // The sine-table birth caps the ring at 250 native and takes no step.
  laws.slide_birth = DeathSlideBirth::SineTable;
  EXPECT_EQ(death_spawn_points(A(), laws, 0, at, s),
            (std::vector<Vec2>{{162000, 145500}, {157500, 150000}, {162000, 154500}, {166500, 150000}}));
  // Laid in the placer's frame: turned with it, and mirrored left of Red's centre line.
  s.own_frame_ring = true;
  EXPECT_EQ(death_spawn_points(A(), laws, 1, {100000, 150000}, s)[1], (Vec2{104500, 150000}));
  EXPECT_EQ(death_spawn_points(A(), laws, 1, {250000, 150000}, s)[1], (Vec2{245500, 150000}));
  laws.slide_birth = DeathSlideBirth::StepTowardEnd;
  laws.slide_step = nullptr;
  EXPECT_THROW((void)death_spawn_points(A(), laws, 0, at, s), InternalError);
}

TEST(FormationSpawnPoints, WaterEjection) {
  const DeathSpawnLaws laws;
  DeathSpawnShape s;
  s.count = 1;
  s.radius = 0;
  EXPECT_EQ(death_spawn_points(A(), laws, 0, {100000, 280000}, s), (std::vector<Vec2>{{100000, 269999}}));
  s.flying = true;
  EXPECT_EQ(death_spawn_points(A(), laws, 0, {100000, 280000}, s), (std::vector<Vec2>{{100000, 280000}}));
}

TEST(FormationSpawnPoints, ScheduledPoint) {
  ScheduledPointLaws laws;
  const SpawnOffset one_x = SpawnOffsetRelative{1, 0};
  EXPECT_EQ(scheduled_point(A(), laws, 0, {100000, 100000}, one_x, false), (Vec2{91000, 100000}));
  EXPECT_EQ(scheduled_point(A(), laws, 1, {100000, 100000}, one_x, false), (Vec2{109000, 100000}));
  EXPECT_EQ(scheduled_point(A(), laws, 0, {1000, 100000}, {}, false), (Vec2{4500, 100000}));
  laws.relative = RelativeSpawnOffset::TilesOwnerFrame;
  EXPECT_EQ(scheduled_point(A(), laws, 1, {100000, 100000}, SpawnOffsetRelative{1, 2}, false),
            (Vec2{82000, 64000}));
  // Toward the centre line in x; y with the side unless the law says against.
  const SpawnOffset wall = SpawnOffsetMirroredToWall{1000, 2000};
  EXPECT_EQ(scheduled_point(A(), laws, 0, {100000, 100000}, wall, false), (Vec2{101000, 102000}));
  // The centre line, native, still counts as the left half.
  EXPECT_EQ(scheduled_point(A(), laws, 0, {162017, 100000}, wall, false), (Vec2{163017, 102000}));
  EXPECT_EQ(scheduled_point(A(), laws, 0, {162018, 100000}, wall, false), (Vec2{161018, 102000}));
  EXPECT_EQ(scheduled_point(A(), laws, 1, {200000, 100000}, wall, false), (Vec2{199000, 98000}));
  laws.team_y = TeamYDirection::Forward;
  EXPECT_EQ(scheduled_point(A(), laws, 1, {200000, 100000}, wall, false), (Vec2{199000, 102000}));
  // Water stays unless the law ejects it.
  EXPECT_EQ(scheduled_point(A(), laws, 0, {100000, 280000}, {}, false), (Vec2{100000, 280000}));
  laws.invalid = ScheduledSpawnInvalidPoint::ClampThenEjectToLand;
  EXPECT_EQ(scheduled_point(A(), laws, 0, {100000, 280000}, {}, false), (Vec2{100000, 269999}));
  EXPECT_EQ(scheduled_point(A(), laws, 0, {100000, 280000}, {}, true), (Vec2{100000, 280000}));
}

TEST(FormationSpawnPoints, FreePointNear) {
  ScheduledPointLaws laws;
  EXPECT_EQ(free_point_near(A(), laws, 0, {100000, 280000}, false), (Vec2{95500, 266500}));
  EXPECT_EQ(free_point_near(A(), laws, 0, {0, 0}, false), (Vec2{4500, 4500}));
  // With eject set the scheduled point's own law decides.
  EXPECT_EQ(free_point_near(A(), laws, 0, {100000, 280000}, true), (Vec2{100000, 280000}));
  laws.invalid = ScheduledSpawnInvalidPoint::ClampThenEjectToLand;
  EXPECT_EQ(free_point_near(A(), laws, 0, {100000, 280000}, true), (Vec2{100000, 269999}));
}

}  // namespace
}  // namespace kobrant
