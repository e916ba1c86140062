// The lane walk and the diagonal model on the shipped arena, with buildings placed by hand: the
// river test, the bridge each takes, the pruning of waypoints, the building met first, the
// way around it, the steering and the detours seen ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "arena/shipped_arena.hpp"
#include "fixed/geometry.hpp"
#include "fixed_test_print.hpp"
#include "path/lane_flow.hpp"

namespace kobrant {
namespace lane_flow_test {

using V = std::vector<Vec2>;

// The `radius` field is set to `rho`, the same as the footprint's radius. `slot` names the
// building in answers and is matched by `attacking` requests.
Obstacle circle(Vec2 c, std::int32_t rho, std::int32_t slot = 0) {
  Obstacle o;
  o.footprint = Footprint::circle(c, rho);
  o.slot = slot;
  o.radius = rho;
  return o;
}

// A box of half-size h about c; its bounding radius is isqrt(2 × (h + 1)²) + 1.
Obstacle box(Vec2 c, std::int32_t h, std::int32_t slot = 0) {
  Obstacle o;
  o.footprint = Footprint::box(Rect{{c.x - h, c.y - h}, {c.x + h, c.y + h}});
  o.slot = slot;
  // `radius` holds the half-size `h`, not the footprint's larger bounding radius (7073 for h =
  // 5000).
  o.radius = h;
  return o;
}

// Speed 1000 and radius 1000 are the values behind the 2500 look-ahead in the steering test. Sight
// 150000 exceeds every leg used with the default, so only the tests that change it narrow the
// sight.
NavRequest request(Vec2 pos, Vec2 target, std::int32_t radius = 1000) {
  NavRequest r;
  r.pos = pos;
  r.target_pos = target;
  r.radius = radius;
  r.speed = 1000;
  r.sight_range = 150000;
  return r;
}

// The request of a unit attacking the building in the given slot.
NavRequest attacking(NavRequest r, std::uint32_t slot) {
  // The ignored id carries generation 0, so a building in the same slot with generation 1 is no
  // longer ignored, as the pruning case with `o.generation = 1` shows.
  r.ignore = EntityId{slot, 0};
  return r;
}

// `route` is the whole expected plan, target last, for the given obstacles and request.
struct PlanCase {
  const char* name;
  std::vector<Obstacle> obstacles;
  NavRequest req;
  V route;
};

// Each call builds a fresh context over the given list and the single shipped arena.
PlanContext context(const std::vector<Obstacle>& obstacles) { return PlanContext{shipped_arena(), obstacles}; }

TEST(LaneFlow, CrossesWaterOnlyWhereALineTouchesTheRiver) {
  struct Case {
    const char* name;
    Vec2 a, b;
    bool crosses;
  };
  // A segment counts as crossing when any part of it, ends included, lies in the river outside a
  // bridge deck. The centre lines x = 63000 and x = 261000 stay dry. x = 45000 runs along the left
  // bridge's water edge and counts as crossing.
  const Case cases[] = {
      {"both below the band", {100000, 100000}, {300000, 260000}, false},
      {"both above the band", {20000, 320000}, {300000, 560000}, false},
      {"straight over the river", {100000, 150000}, {100000, 400000}, true},
      {"down the left bridge's centre line", {63000, 250000}, {63000, 330000}, false},
      {"down the right bridge's centre line", {261000, 330000}, {261000, 250000}, false},
      {"along the left bridge's water edge", {45000, 250000}, {45000, 330000}, true},
      {"ending in the water", {100000, 200000}, {100000, 280000}, true},
      {"off a bridge onto the far bank", {63000, 280000}, {200000, 400000}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(path::crosses_water(shipped_arena(), c.a, c.b), c.crosses) << c.name;
}

TEST(LaneFlow, PlansOverTheBridgeOfTheMoversHalf) {
  const Vec2 up{100000, 400000};
  struct Case {
    const char* name;
    NavRequest req;
    V route;
  };
  NavRequest flying = request({100000, 150000}, up);
  flying.flying = true;
  // Columns up to x = 162000 take the left bridge at 63000, and 162001 takes the right bridge at
  // 261000. A lane plan first steps sideways to the bridge's x at the walker's own y, then goes
  // through the banks y = 261000 and 315000 in walking order, then to the target. A walker on a
  // bridge inside the band goes straight to the far bank.
  const Case cases[] = {
      {"left half", request({100000, 150000}, up), {{63000, 150000}, {63000, 261000}, {63000, 315000}, up}},
      {"right half", request({200000, 150000}, up), {{261000, 150000}, {261000, 261000}, {261000, 315000}, up}},
      {"middle column takes the first", request({162000, 150000}, up),
       {{63000, 150000}, {63000, 261000}, {63000, 315000}, up}},
      {"one past the middle takes the second", request({162001, 150000}, up),
       {{261000, 150000}, {261000, 261000}, {261000, 315000}, up}},
      {"target below enters at the upper bank", request({100000, 400000}, {100000, 150000}),
       {{63000, 400000}, {63000, 315000}, {63000, 261000}, {100000, 150000}}},
      {"on the bridge in the band", request({63000, 280000}, {200000, 400000}), {{63000, 315000}, {200000, 400000}}},
      {"same side of the river", request({20000, 100000}, {300000, 250000}), {{300000, 250000}}},
      {"flying", flying, {up}},
  };
  const std::vector<Obstacle> none;
  for (const Case& c : cases) EXPECT_EQ(path::lane_flow_plan(context(none), c.req), c.route) << c.name;
}

TEST(LaneFlow, PrunesWaypointsInsideWidenedBuildingsButNeverTheTarget) {
  const Vec2 up{100000, 400000};
  const NavRequest req = request({100000, 150000}, up, 1000);
  const NavRequest ignoring = attacking(req, 7);
  // A waypoint is dropped when it lies strictly inside a building widened by the mover's radius.
  // The point (63000, 261000) is 10999 from a centre at 250001, inside 11000, so it is dropped.
  // From 250000 it is exactly 11000 and kept. A box of half-size 4001 at y 145000 tops out at
  // 149001, 999 below (63000, 150000), so that point is dropped; half-size 4000 leaves exactly
  // 1000 and keeps it.
  const PlanCase cases[] = {
      // 10999 from the centre: inside 10000 widened by 1000.
      {"circle holds the entry bank", {circle({63000, 250001}, 10000)}, req,
       {{63000, 150000}, {63000, 315000}, up}},
      {"circle's widened edge is outside", {circle({63000, 250000}, 10000)}, req,
       {{63000, 150000}, {63000, 261000}, {63000, 315000}, up}},
      {"box holds the sideways point", {box({60000, 150000}, 3000)}, req,
       {{63000, 261000}, {63000, 315000}, up}},
      {"box within the radius of a point", {box({60000, 145000}, 4001)}, req,
       {{63000, 261000}, {63000, 315000}, up}},
      {"box exactly the radius off", {box({60000, 145000}, 4000)}, req,
       {{63000, 150000}, {63000, 261000}, {63000, 315000}, up}},
      {"the target's own building", {box(up, 20000)}, req, {{63000, 150000}, {63000, 261000}, {63000, 315000}, up}},
      {"the attacked building drops nothing", {box({60000, 150000}, 3000, 7)}, ignoring,
       {{63000, 150000}, {63000, 261000}, {63000, 315000}, up}},
      {"another generation is no longer ignored", {[] {
         // Generation 1 no longer matches the generation 0 that `attacking` puts in `ignore`, so
         // this box prunes the sideways point like any other building.
         Obstacle o = box({60000, 150000}, 3000, 7);
         o.generation = 1;
         return o;
       }()},
       ignoring, {{63000, 261000}, {63000, 315000}, up}},
  };
  for (const PlanCase& c : cases) EXPECT_EQ(path::lane_flow_plan(context(c.obstacles), c.req), c.route) << c.name;
}

TEST(LaneFlow, FirstBlockingIsTheNearestBuildingWithinReach) {
  const Vec2 from{100000, 100000}, to{100000, 200000};
  const auto with = [](Obstacle o, auto edit) {
    edit(o);
    return o;
  };
  const NavRequest ignoring = attacking(request(from, to), 2);
  struct Case {
    const char* name;
    std::vector<Obstacle> obstacles;
    std::int32_t reach;
    NavRequest req;
    int found;  // slot of the answer, -1 for none
  };
  const NavRequest req = request(from, to);
  // Reach is measured from `from` to the building's near edge: a circle at 130000 with radius 5000
  // is 25000 away, so reach 24999 misses it and 25000 finds it. Among equally near buildings the
  // order goes: smaller x, then smaller bounding radius, then spawn tick, where -1 loses to 40.
  // After that the smaller team sequence wins, then a friendly building, and a full tie keeps list
  // order.
  const Case cases[] = {
      {"nearer of two on the line", {circle({100000, 180000}, 5000, 1), circle({100000, 130000}, 5000, 2)}, 200000,
       req, 2},
      {"clear of the segment", {circle({120000, 130000}, 5000, 1)}, 200000, req, -1},
      {"beyond the reach", {circle({100000, 130000}, 5000, 1)}, 24999, req, -1},
      {"at the reach", {circle({100000, 130000}, 5000, 1)}, 25000, req, 1},
      {"the attacked building is passed over", {circle({100000, 180000}, 5000, 1), circle({100000, 130000}, 5000, 2)},
       200000, ignoring, 1},
      {"equally near: the smaller x", {circle({103000, 130000}, 5000, 1), circle({97000, 130000}, 5000, 2)}, 200000,
       req, 2},
      {"then the smaller bounding radius", {circle({100000, 130000}, 5001, 1), circle({100000, 130000}, 5000, 2)},
       200000, req, 2},
      {"a death bomb's tick orders last",
       {with(circle({100000, 130000}, 5000, 1), [](Obstacle& o) { o.spawn_tick = -1; }),
        with(circle({100000, 130000}, 5000, 2), [](Obstacle& o) { o.spawn_tick = 40; })},
       200000, req, 2},
      {"then the team sequence",
       {with(circle({100000, 130000}, 5000, 1), [](Obstacle& o) { o.team_seq = 4; }),
        with(circle({100000, 130000}, 5000, 2), [](Obstacle& o) { o.team_seq = 3; })},
       200000, req, 2},
      {"then a friendly one", {circle({100000, 130000}, 5000, 1),
                               with(circle({100000, 130000}, 5000, 2), [](Obstacle& o) { o.friendly = true; })},
       200000, req, 2},
      {"a full tie keeps the first", {circle({100000, 130000}, 5000, 1), circle({100000, 130000}, 5000, 2)}, 200000,
       req, 1},
  };
  for (const Case& c : cases) {
    const Obstacle* o = path::first_blocking(c.obstacles, from, to, 1000, c.reach, c.req);
    // A null answer is compared as slot -1.
    EXPECT_EQ(o ? o->slot : -1, c.found) << c.name;
  }
}

TEST(LaneFlow, DetoursOnTheSideTheLineIsAlreadyOn) {
  struct Case {
    const char* name;
    Vec2 from, toward, centre;
    Vec2 detour;
  };
  // Radius 6000 with a mover of radius 1000: the points lie 7500 off the centre.
  const Case cases[] = {
      {"dead ahead, left of the middle", {100000, 100000}, {100000, 200000}, {100000, 130000}, {107500, 130000}},
      {"dead ahead, right of the middle", {250000, 100000}, {250000, 200000}, {250000, 130000}, {242500, 130000}},
      {"centre right of the line", {100000, 100000}, {100000, 200000}, {101000, 130000}, {93500, 130000}},
      {"centre left of the line", {100000, 100000}, {100000, 200000}, {99000, 130000}, {106500, 130000}},
      {"walking down", {100000, 200000}, {100000, 100000}, {101000, 130000}, {93500, 130000}},
      {"the first side leaves the arena", {3000, 100000}, {3000, 200000}, {4000, 130000}, {11500, 130000}},
      {"the first side is water", {100000, 265000}, {200000, 265000}, {150000, 264000}, {150000, 256500}},
      {"both sides in the water keep the first", {100000, 288000}, {200000, 288000}, {150000, 288000},
       {150000, 280500}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path::detour_point(shipped_arena(), c.from, c.toward, circle(c.centre, 6000), 1000), c.detour)
        << c.name;
  }
}

TEST(LaneFlow, SteersAroundTheFirstBuildingWithinTwoTicksWalk) {
  const Vec2 pos{100000, 100000}, w{100000, 200000};
  NavRequest flying = request(pos, w);
  flying.flying = true;
  struct Case {
    const char* name;
    std::vector<Obstacle> obstacles;
    NavRequest req;
    Vec2 waypoint;
    Vec2 aim;
  };
  // Speed 1000 and radius 1000: the look-ahead ends 2500 ahead.
  const Case cases[] = {
      {"no building", {}, request(pos, w), w, w},
      {"a building within the look-ahead", {circle({100000, 104000}, 1000)}, request(pos, w), w, {102500, 104000}},
      {"a building past the look-ahead", {circle({100000, 110000}, 1000)}, request(pos, w), w, w},
      {"a building just past the look-ahead", {circle({100000, 105000}, 1000)}, request(pos, w), w, w},
      {"a short leg looks no further than its waypoint", {circle({100000, 104000}, 1000)}, request(pos, w),
       {100000, 101000}, {100000, 101000}},
      {"the attacked building", {circle({100000, 104000}, 1000, 4)}, attacking(request(pos, w), 4), w, w},
      {"flying", {circle({100000, 104000}, 1000)}, flying, w, w},
      {"standing on the waypoint", {circle({100000, 100000}, 1000)}, request(pos, w), pos, pos},
  };
  for (const Case& c : cases) EXPECT_EQ(path::lane_flow_steer(context(c.obstacles), c.req, c.waypoint), c.aim) << c.name;
}

TEST(Diagonal, TakesTheBridgeOfTheShortestWholeTrip) {
  const std::vector<Obstacle> none;
  struct Case {
    const char* name;
    NavRequest req;
    V diagonal;
    V lane;
  };
  const Vec2 far_right{300000, 400000};
  // The diagonal model picks the bridge that gives the shortest whole trip and leaves out the lane
  // walk's sideways step. From x = 140000 toward x = 300000 it takes the right bridge, while the
  // lane walk keeps the left one for that half. On the middle line the two bridges tie and the
  // first is taken.
  const Case cases[] = {
      {"left of the middle, target far right", request({140000, 150000}, far_right),
       {{261000, 261000}, {261000, 315000}, far_right},
       {{63000, 150000}, {63000, 261000}, {63000, 315000}, far_right}},
      {"straight up the left half", request({100000, 150000}, {100000, 400000}),
       {{63000, 261000}, {63000, 315000}, {100000, 400000}},
       {{63000, 150000}, {63000, 261000}, {63000, 315000}, {100000, 400000}}},
      {"on the bridge in the band", request({63000, 280000}, {200000, 400000}), {{63000, 315000}, {200000, 400000}},
       {{63000, 315000}, {200000, 400000}}},
      {"same side of the river", request({20000, 100000}, {300000, 250000}), {{300000, 250000}}, {{300000, 250000}}},
      {"on the middle line, both bridges alike: the first", request({162000, 150000}, {162000, 400000}),
       {{63000, 261000}, {63000, 315000}, {162000, 400000}},
       {{63000, 150000}, {63000, 261000}, {63000, 315000}, {162000, 400000}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path::diagonal_plan(context(none), c.req), c.diagonal) << c.name;
    EXPECT_EQ(path::lane_flow_plan(context(none), c.req), c.lane) << c.name;
  }
  NavRequest flying = request({140000, 150000}, far_right);
  flying.flying = true;
  // A flying unit's diagonal plan is the target alone.
  EXPECT_EQ(path::diagonal_plan(context(none), flying), V{far_right});
}

TEST(Diagonal, SeesBuildingsAcrossALegWithinSight) {
  const Vec2 pos{100000, 100000}, target{100000, 200000};
  // A box of half-size 5000 has bounding radius 7073: its detour lies 8573 off the centre.
  const Obstacle in_the_way = box({100000, 130000}, 5000, 1);
  const auto sighted = [&](std::int32_t sight) {
    NavRequest r = request(pos, target);
    r.sight_range = sight;
    return r;
  };
  const NavRequest ignoring = attacking(sighted(150000), 1);
  // The reach is the sight less the leg length of 100000. With sight 100000 the reach is 0 and
  // nothing is seen, not even a box overlapping the start (its centre is 6500 away, less than
  // 7073). Sight 100001 gives a reach of 1, and that box is then seen.
  const PlanCase cases[] = {
      {"no building", {}, sighted(150000), {target}},
      {"one building", {in_the_way}, sighted(150000), {{108573, 130000}, target}},
      // Sight 122927 leaves a reach of 22927, and 22927 + 7073 is the building's distance.
      {"a building just within reach", {in_the_way}, sighted(122927), {{108573, 130000}, target}},
      {"a building just out of reach", {in_the_way}, sighted(122926), {target}},
      {"a leg as long as the sight", {in_the_way}, sighted(100000), {target}},
      {"a leg as long as the sight, a building at its start", {box({100000, 106500}, 5000, 1)}, sighted(100000),
       {target}},
      {"a leg just within sight, a building at its start", {box({100000, 106500}, 5000, 1)}, sighted(100001),
       {{108573, 106500}, target}},
      {"the attacked building", {in_the_way}, ignoring, {target}},
      // The mover starts on the point beside the circle: the detour would not move it.
      {"a detour onto the start", {circle({100000, 130000}, 6000)}, request({107500, 130000}, {107500, 200000}),
       {{107500, 200000}}},
  };
  for (const PlanCase& c : cases) EXPECT_EQ(path::diagonal_plan(context(c.obstacles), c.req), c.route) << c.name;
}

TEST(Diagonal, DetoursAtMostThreeTimesALeg) {
  // Each point beside a circle dead ahead leaves the rest of the leg grazing it again, so the
  // detours go on around it until the third.
  const Vec2 target{100000, 200000};
  const std::vector<Obstacle> one{circle({100000, 130000}, 6000)};
  const NavRequest req = request({100000, 100000}, target);
  // The plan is three detours and the target: each detour is a new leg that still grazes the
  // circle, and a leg takes no more than three.
  const V route = path::diagonal_plan(context(one), req);
  ASSERT_EQ(route.size(), 4u);
  EXPECT_EQ(route[0], (Vec2{107500, 130000}));
  EXPECT_EQ(route[1], (Vec2{107457, 130799}));
  EXPECT_EQ(route[3], target);
  // The leg from the third detour to the target is still blocked, so it is the cap, not a clear
  // path, that ends the detours.
  EXPECT_NE(path::first_blocking(one, route[2], target, 1500, 150000, req), nullptr);
}

// A bridge corner inside a building moves along the river's edge of the bridge to the nearest
// point clear of it (the walker's side first). Buildings over the whole mouth send the walker over
// the other bridge; over both mouths, the corner is dropped. The target is never dropped.
TEST(Diagonal, ABridgeCornerInABuildingMovesAlongTheMouth) {
  // The route runs toward the right bridge, so the boxes are set round its entry corner (261000,
  // 261000).
  NavRequest req = request({140000, 150000}, {300000, 400000});
  req.sight_range = 1000;  // no leg is within sight: only the corners act
  const std::vector<Obstacle> at_bank{box({261000, 261000}, 4000, 3)};
  // A box over the corner moves it along the mouth to (261000, 270000).
  EXPECT_EQ(path::diagonal_plan(context(at_bank), req), (V{{261000, 270000}, {261000, 315000}, {300000, 400000}}));
  const std::vector<Obstacle> on_the_line{box({261000, 261000}, 4000, 3), box({261000, 270000}, 2000, 4)};
  // A second box over that point pushes the corner sideways to x 256500, on the walker's side of
  // the centre line.
  EXPECT_EQ(path::diagonal_plan(context(on_the_line), req), (V{{256500, 270000}, {261000, 315000}, {300000, 400000}}));
  const std::vector<Obstacle> over_the_mouth{box({261000, 265000}, 20000, 3)};
  // A box spanning x 241000 to 281000 covers the whole right mouth, so the plan turns to the left
  // bridge.
  EXPECT_EQ(path::diagonal_plan(context(over_the_mouth), req),
            (V{{63000, 261000}, {63000, 315000}, {300000, 400000}}));
  const std::vector<Obstacle> over_both{box({261000, 265000}, 20000, 3), box({63000, 265000}, 20000, 4)};
  // With both mouths covered the corner is dropped, and the plan goes straight to the far bank.
  EXPECT_EQ(path::diagonal_plan(context(over_both), req), (V{{261000, 315000}, {300000, 400000}}));
  const std::vector<Obstacle> at_target{box({300000, 400000}, 4000, 3)};
  // The target stays even inside a box.
  EXPECT_EQ(path::diagonal_plan(context(at_target), req), (V{{261000, 261000}, {261000, 315000}, {300000, 400000}}));
}

// A walker's own building stands before a bridge's mouth, over the bridge's entry corner: the walk
// enters at the mouth's edge beside it, on the walker's side of the bridge's centre line first,
// not at the covered corner. Each leg gets its detours as any leg does: the one over the bridge
// starts at the mouth beside the building and grazes it, so its detours go round it. A Knight
// coming from the side where the building meets the water goes round the building's other side.
TEST(Diagonal, EntersBesideABuildingOverTheBridgeCorner) {
  // Each walker uses the radius given in its case and sight 148500. The routes are exact expected
  // outputs of the diagonal model, ending at the bridge exit (63000, 315000) and then the target.
  const Vec2 target{63000, 459000}, exit{63000, 315000};
  const auto walker = [&](Vec2 pos, std::int32_t radius) {
    NavRequest r = request(pos, target, radius);
    r.sight_range = 148500;
    return r;
  };
  const PlanCase cases[] = {
      {"a Giant before a Cannon over the entry corner", {circle({63000, 234000}, 18000, 4)},
       walker({36000, 200000}, 13500),
       {{27313, 247765}, {42773, 266464}, {56413, 271679}, {63000, 270000}, {101250, 234000}, {97587, 250333},
        {96728, 252039}, exit, target}},
      {"a Prince beside a Tesla at the mouth", {circle({63000, 243000}, 18000, 4)}, walker({84706, 269271}, 10800),
       {{65378, 277118}, {84402, 269676}, {64090, 277183}, {74250, 270000}, {96179, 251294}, {93332, 258797},
        {93096, 259242}, exit, target}},
      {"a Knight west of a BombTower where it meets the water", {circle({54000, 252000}, 18000, 4)},
       walker({36000, 200000}, 9000),
       {{81642, 236896}, {84743, 258864}, {76927, 273603}, {74250, 270000}, {84560, 259640}, {83352, 263431},
        {83301, 263563}, exit, target}},
  };
  for (const PlanCase& c : cases) EXPECT_EQ(path::diagonal_plan(context(c.obstacles), c.req), c.route) << c.name;
}

// Random walkers among random buildings: every plan ends at the target, keeps no point inside
// a building it does not attack, and stays within its model's count of points.
TEST(LaneFlow, EveryPlanEndsAtTheTargetClearOfBuildings) {
  // The fixed seed makes every round the same on each run, so a failing round number can be
  // replayed.
  std::mt19937 rnd(33);
  const Arena& arena = shipped_arena();
  // Gives a coordinate from 0 to `hi` inclusive, so points can lie on the arena's far edges.
  const auto coord = [&](std::int32_t hi) { return static_cast<std::int32_t>(rnd() % static_cast<std::uint32_t>(hi + 1)); };
  for (int round = 0; round < 400; ++round) {
    std::vector<Obstacle> list;
    const int n = static_cast<int>(rnd() % 6);
    for (int k = 0; k < n; ++k) {
      const Vec2 c{coord(arena.width), coord(arena.height)};
      const auto size = static_cast<std::int32_t>(2000 + rnd() % 15000);
      list.push_back(rnd() % 2 ? circle(c, size, k) : box(c, size, k));
    }
    NavRequest req = request({coord(arena.width), coord(arena.height)}, {coord(arena.width), coord(arena.height)},
                             static_cast<std::int32_t>(rnd() % 9000));
    req.sight_range = static_cast<std::int32_t>(rnd() % 200000);
    // Slot 0 with generation 0 matches the first generated building, so about one round in four
    // attacks it, when there is one.
    if (rnd() % 4 == 0) req.ignore = EntityId{0, 0};
    for (const bool diagonal : {false, true}) {
      const V route = diagonal ? path::diagonal_plan(context(list), req) : path::lane_flow_plan(context(list), req);
      ASSERT_FALSE(route.empty());
      EXPECT_EQ(route.back(), req.target_pos) << round;
      // Lane plans have at most 4 points and diagonal plans at most 12.
      EXPECT_LE(route.size(), diagonal ? 12u : 4u) << round;
      V inner(route.begin(), route.end() - 1);
      path::prune_blocked(inner, list, req);
      // Pruning the waypoints other than the target again must drop none: no kept point may sit
      // inside a building by `prune_blocked`'s own test.
      EXPECT_EQ(inner.size() + 1, route.size()) << round;
    }
    // A steer either aims at the target or at a point no further than a building's bounding radius
    // plus two mover radii from that building's centre.
    const Vec2 aim = path::lane_flow_steer(context(list), req, req.target_pos);
    EXPECT_TRUE(aim == req.target_pos || std::ranges::any_of(list, [&](const Obstacle& o) {
      return dist2(aim, o.centre()) <= square64(std::int64_t{o.footprint.bounding_radius()} + 2 * req.radius);
    })) << round;
  }
}

}  // namespace lane_flow_test
}  // namespace kobrant
