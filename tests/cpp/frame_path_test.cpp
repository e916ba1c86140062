// The frame-planned walk, one Path phase at a time: when a unit plans and when it keeps its
// route, how far its legs take it in a tick, who stands, and how it steps around the unit in
// its way. The fields stay in Blue's half with no building standing, so every model's route is
// the target's point itself unless a test lays one down.
#include <gtest/gtest.h>

#include <vector>

#include "combat_support.hpp"
#include "path/frame_avoid.hpp"
#include "path/pathfinder.hpp"

namespace kobrant {
namespace frame_path_test {

using combat_test::Board;

Board field(const combat_test::CalibEdit& more = {}) {
  Board b = combat_test::board({}, [&](Calib& c) {
    c.path_model = PathModel::LaneFlow;
    if (more) more(c);
  });
  b.clear_towers();
  return b;
}

// The Path arm as the tick runs it for these models.
void path(BattleState& st) {
  st.build_obstacles();
  st.phase_path();
}

// A Blue Knight walking at a Red Knight straight ahead of it.
struct Walk {
  Board b;
  std::uint32_t k = 0;
  std::uint32_t foe = 0;
};

Walk walk(Vec2 from, Vec2 to, const combat_test::CalibEdit& more = {}) {
  Walk w{field(more)};
  const EntityId k = w.b.put(Team::Blue, "Knight", from);
  const EntityId foe = w.b.put(Team::Red, "Knight", to);
  w.k = k.index;
  w.foe = foe.index;
  w.b.st->ents.target[w.k] = foe;
  return w;
}

TEST(FramePath, AUnitInRangeStandsWithAnEmptyRouteAndPlansOnceItIsOut) {
  Walk w = walk({100000, 100000}, {100000, 110000});
  BattleState& st = *w.b.st;
  st.ents.route[w.k] = {Vec2{1, 2}, Vec2{3, 4}};
  st.ents.route_goal[w.k] = Vec2{5, 6};
  st.ents.last_plan_tick[w.k] = 7;
  path(st);
  EXPECT_TRUE(st.ents.route[w.k].empty());
  EXPECT_EQ(st.ents.route_goal[w.k], (Vec2{5, 6}));
  EXPECT_EQ(st.ents.last_plan_tick[w.k], 7u);
  EXPECT_EQ(st.scratch.path_steps[w.k], Vec2{});

  // Out of range again: the empty route is planned on the same tick.
  st.ents.pos[w.foe] = Vec2{100000, 200000};
  path(st);
  EXPECT_EQ(st.ents.route[w.k], std::vector<Vec2>{(Vec2{100000, 200000})});
  EXPECT_EQ(st.ents.route_goal[w.k], (Vec2{100000, 200000}));
  EXPECT_EQ(st.ents.last_plan_tick[w.k], st.tick);
  EXPECT_EQ(st.scratch.path_steps[w.k], (Vec2{0, st.effective_speed(w.k)}));
}

TEST(FramePath, ATargetMovingMoreThanACellFromThePlannedGoalReplans) {
  struct Case {
    Vec2 moved;
    bool replans;
  };
  for (const Case& c : {Case{{9000, 0}, false}, Case{{9001, 0}, true}, Case{{0, -9000}, false},
                        Case{{0, -9001}, true}, Case{{6363, 6364}, false}, Case{{6364, 6364}, true}}) {
    Walk w = walk({100000, 50000}, {100000, 200000});
    BattleState& st = *w.b.st;
    path(st);
    const std::uint32_t planned = st.tick;
    // A route with a waypoint of its own shows whether it was kept.
    const Vec2 mid{120000, 120000};
    st.ents.route[w.k] = {mid, Vec2{100000, 200000}};
    const Vec2 now{100000 + c.moved.x, 200000 + c.moved.y};
    st.ents.pos[w.foe] = now;
    ++st.tick;
    path(st);
    const auto& route = st.ents.route[w.k];
    SCOPED_TRACE(testing::Message() << c.moved.x << "," << c.moved.y);
    ASSERT_FALSE(route.empty());
    EXPECT_EQ(route.back(), now);
    if (c.replans) {
      EXPECT_EQ(route.size(), 1u);
      EXPECT_EQ(st.ents.route_goal[w.k], now);
      EXPECT_EQ(st.ents.last_plan_tick[w.k], planned + 1);
    } else {
      EXPECT_EQ(route.front(), mid);
      EXPECT_EQ(st.ents.route_goal[w.k], (Vec2{100000, 200000}));
      EXPECT_EQ(st.ents.last_plan_tick[w.k], planned);
    }
  }
}

TEST(FramePath, TheRepathIntervalReplansWhenDue) {
  struct Case {
    std::int32_t interval;
    std::vector<bool> replans;  // on each of the ticks after the plan
  };
  for (const Case& c : {Case{1, {true, true, true}}, Case{3, {false, false, true, false}}}) {
    Walk w = walk({100000, 50000}, {100000, 200000}, [&](Calib& cal) { cal.repath_interval_ticks = c.interval; });
    BattleState& st = *w.b.st;
    path(st);
    for (std::size_t i = 0; i < c.replans.size(); ++i) {
      const std::uint32_t before = st.ents.last_plan_tick[w.k];
      ++st.tick;
      path(st);
      EXPECT_EQ(st.ents.last_plan_tick[w.k] == st.tick, c.replans[i]) << c.interval << " tick " << i + 1;
      if (!c.replans[i]) {
        EXPECT_EQ(st.ents.last_plan_tick[w.k], before);
      }
    }
  }
}

TEST(FramePath, ARepathTickPastTheTickRangeNeverComes) {
  Walk w = walk({100000, 50000}, {100000, 200000}, [](Calib& c) { c.repath_interval_ticks = 100; });
  BattleState& st = *w.b.st;
  path(st);
  st.ents.last_plan_tick[w.k] = 4294967290u;
  path(st);
  EXPECT_EQ(st.ents.last_plan_tick[w.k], 4294967290u);
}

TEST(FramePath, TheSequentialModelsEntryIsNeverPlannedThrough) {
  Board b = field();
  const NavRequest req;
  try {
    (void)pathfinder_for(PathModel::Oracle2026).plan(plan_context(*b.st, Team::Blue), req);
    ADD_FAILURE() << "planned";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(),
                 "internal error: entered unreachable code: PathModel::Oracle2026 is driven by state phase_path_2026, "
                 "not by Pathfinder::plan");
  }
  EXPECT_EQ(pathfinder_for(PathModel::Oracle2026).steer(plan_context(*b.st, Team::Blue), req, Vec2{7, 8}), (Vec2{7, 8}));
}

TEST(FramePath, AWalkLeavesAtMostFourWaypointsBehindInATick) {
  struct Case {
    int waypoints;  // 10 subtiles apart, straight ahead
    Vec2 step;      // in units of the unit's speed and of the waypoints' spacing
    std::size_t left;
  };
  Walk probe = walk({100000, 100000}, {100000, 200000});
  const std::int32_t speed = probe.b.st->effective_speed(probe.k);
  ASSERT_GT(speed, 50);
  for (const Case& c : {Case{3, {0, speed}, 1}, Case{4, {0, 40}, 1}, Case{5, {0, 40}, 2}}) {
    Walk w = walk({100000, 100000}, {100000, 200000});
    BattleState& st = *w.b.st;
    // Waypoints this close would count as reached before any leg.
    st.calib.waypoint_arrive_radius = 0;
    std::vector<Vec2> route;
    for (int i = 1; i <= c.waypoints; ++i) route.push_back({100000, 100000 + 10 * i});
    route.push_back({100000, 200000});
    st.ents.route[w.k] = route;
    st.ents.route_goal[w.k] = Vec2{100000, 200000};
    st.ents.last_plan_tick[w.k] = st.tick;
    path(st);
    SCOPED_TRACE(c.waypoints);
    EXPECT_EQ(st.scratch.path_steps[w.k], c.step);
    EXPECT_EQ(st.ents.route[w.k].size(), c.left);
    // The fifth waits at the front for the next tick.
    if (c.waypoints == 5) {
      EXPECT_EQ(st.ents.route[w.k].front(), (Vec2{100000, 100050}));
    }
    EXPECT_EQ(st.ents.pos[w.k], (Vec2{100000, 100000})) << "the arm leaves the position to the Move phase";
  }
}

TEST(FramePath, AWaypointTheWalkPassesBesideIsNotConsumed) {
  // A leg that ends short of its waypoint leaves it in the route and carries the fraction.
  Walk w = walk({100000, 100000}, {100000, 200000});
  BattleState& st = *w.b.st;
  const Vec2 wp{100000 + 70000, 100000 + 70001};
  st.ents.route[w.k] = {wp, Vec2{100000, 200000}};
  st.ents.route_goal[w.k] = Vec2{100000, 200000};
  st.ents.last_plan_tick[w.k] = st.tick;
  path(st);
  EXPECT_EQ(st.ents.route[w.k].front(), wp);
  const Vec2 d = st.scratch.path_steps[w.k];
  EXPECT_GT(d.x, 0);
  EXPECT_GT(d.y, 0);
  EXPECT_NE(st.ents.move_frac[w.k], Vec2{});
}

TEST(FramePath, AUnitThatMayNotWalkKeepsItsRouteAndCarry) {
  struct Case {
    const char* what;
    void (*hold)(Entities&, std::uint32_t, std::uint32_t);
  };
  const Case cases[] = {
      {"deploying", [](Entities& e, std::uint32_t s, std::uint32_t) { e.deploy_ms[s] = 100; }},
      {"knocked", [](Entities& e, std::uint32_t s, std::uint32_t) { e.knock_ms[s] = 50; }},
      {"pushed", [](Entities& e, std::uint32_t s, std::uint32_t) { e.push_active[s] = true; }},
      {"retargeting", [](Entities& e, std::uint32_t s, std::uint32_t) { e.retarget_wait[s] = 1; }},
      {"swinging", [](Entities& e, std::uint32_t s, std::uint32_t) { e.attack_phase[s] = AttackPhase::Windup; }},
      {"under ground", [](Entities& e, std::uint32_t s, std::uint32_t) { e.tunnel_dest[s] = Vec2{200000, 200000}; }},
      {"riding a live mount", [](Entities& e, std::uint32_t s, std::uint32_t foe) { e.attached_to[s] = e.id_of(foe); }},
  };
  for (const Case& c : cases) {
    Walk w = walk({100000, 100000}, {100000, 200000});
    BattleState& st = *w.b.st;
    const std::vector<Vec2> route{{110000, 150000}, {100000, 200000}};
    st.ents.route[w.k] = route;
    st.ents.route_goal[w.k] = Vec2{1, 1};
    st.ents.last_plan_tick[w.k] = 3;
    st.ents.move_frac[w.k] = Vec2{100, -100};
    c.hold(st.ents, w.k, w.foe);
    path(st);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(st.scratch.path_steps[w.k], Vec2{});
    EXPECT_EQ(st.ents.route[w.k], route);
    EXPECT_EQ(st.ents.route_goal[w.k], (Vec2{1, 1}));
    EXPECT_EQ(st.ents.last_plan_tick[w.k], 3u);
    EXPECT_EQ(st.ents.move_frac[w.k], (Vec2{100, -100}));
  }
}

// Under progress_credit any part of a swing holds the walk; under windup_load_time only its windup.
TEST(FramePath, ASwingHoldsTheWalkByTheAttackCycle) {
  for (const AttackCycle cycle : {AttackCycle::ProgressCredit, AttackCycle::WindupLoadTime}) {
    Walk w = walk({100000, 100000}, {100000, 200000}, [&](Calib& c) {
      c.attack_cycle = cycle;
      if (cycle == AttackCycle::WindupLoadTime) {
        c.variable_damage = VariableDamage::NotModelled;
        c.load_first_hit = LoadFirstHit::None;
        c.attack_pushback = AttackPushback::None;
      }
    });
    BattleState& st = *w.b.st;
    st.ents.attack_phase[w.k] = AttackPhase::Cooldown;
    path(st);
    EXPECT_EQ(st.scratch.path_steps[w.k] == Vec2{}, cycle == AttackCycle::ProgressCredit) << static_cast<int>(cycle);
  }
}

// The building a unit attacks is its goal, not an obstacle: the route ends on it, and the walk
// heads straight for it where the building stands within the walker's look ahead.
TEST(FramePath, ARouteEndsOnTheBuildingTheUnitAttacks) {
  Board b = field();
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Blue, "Knight", {100000, 100000});
  st.ents.speed[k.index] = 20000;
  const std::int32_t range = b.db->card(b.row("Knight")).range;
  ASSERT_LT(range + 9000, 2 * st.effective_speed(k.index));
  const Vec2 at{100000, 100000 + range + st.ents.radius[k.index] + b.db->card(b.row("Cannon")).collision_radius + 9000};
  st.ents.target[k.index] = b.put(Team::Red, "Cannon", at);
  path(st);
  EXPECT_EQ(st.ents.route[k.index], std::vector<Vec2>{at});
  EXPECT_EQ(st.scratch.path_steps[k.index].x, 0);
  EXPECT_GT(st.scratch.path_steps[k.index].y, 0);
}

// Nor is the unit it attacks a body to step round, when it stands out of reach straight ahead
// within the walker's look ahead.
TEST(FramePath, AWalkerDoesNotStepRoundItsOwnTarget) {
  Walk w = walk({100000, 100000}, {100000, 100000});
  BattleState& st = *w.b.st;
  st.ents.speed[w.k] = 20000;
  const std::int32_t range = w.b.db->card(w.b.row("Knight")).range;
  const std::int32_t r = st.ents.radius[w.k];
  ASSERT_LT(range + 9000, 2 * st.effective_speed(w.k));
  st.ents.pos[w.foe] = Vec2{100000, 100000 + range + 2 * r + 9000};
  st.rebuild_grid();
  path(st);
  EXPECT_EQ(st.scratch.path_steps[w.k].x, 0);
  EXPECT_GT(st.scratch.path_steps[w.k].y, 0);
  // Any other unit there is stepped round.
  st.ents.target[w.k] = w.b.put(Team::Red, "Knight", {100000, 250000});
  path(st);
  EXPECT_NE(st.scratch.path_steps[w.k].x, 0);
}

TEST(FramePath, ARedUnitWalksInItsOwnFrameAndStepsInTheArenas) {
  Board b = field();
  const EntityId red = b.put(Team::Red, "Knight", {200000, 500000});
  const EntityId blue = b.put(Team::Blue, "Knight", {200000, 330000});
  BattleState& st = *b.st;
  st.ents.target[red.index] = blue;
  path(st);
  EXPECT_EQ(st.ents.route[red.index], std::vector<Vec2>{(Vec2{200000, 330000})});
  EXPECT_EQ(st.scratch.path_steps[red.index], (Vec2{0, -st.effective_speed(red.index)}));
}

// Two Blue Knights walking at each other along x = 100000, each toward its own far target.
struct HeadOn {
  Board b;
  std::uint32_t south = 0;  // walking north
  std::uint32_t north = 0;  // walking south
};

HeadOn head_on(bool south_first) {
  HeadOn h{field()};
  const std::int32_t r = h.b.db->card(h.b.row("Knight")).collision_radius;
  const Vec2 s_at{100000, 100000}, n_at{100000, 100000 + r + r / 2};
  EntityId s, n;
  if (south_first) {
    s = h.b.put(Team::Blue, "Knight", s_at);
    n = h.b.put(Team::Blue, "Knight", n_at);
  } else {
    n = h.b.put(Team::Blue, "Knight", n_at);
    s = h.b.put(Team::Blue, "Knight", s_at);
  }
  h.south = s.index;
  h.north = n.index;
  BattleState& st = *h.b.st;
  st.ents.target[h.south] = h.b.put(Team::Red, "Knight", {100000, 250000});
  st.ents.target[h.north] = h.b.put(Team::Red, "Knight", {100000, 10000});
  return h;
}

TEST(FramePath, UnitsMeetingHeadOnStepToOppositeSidesByTheirKeys) {
  // The smaller key (made first: the smaller team number) steps toward the arena's middle
  // column, here the larger x; the other away from it.
  for (const bool south_first : {true, false}) {
    HeadOn h = head_on(south_first);
    BattleState& st = *h.b.st;
    path(st);
    const Vec2 s = st.scratch.path_steps[h.south], n = st.scratch.path_steps[h.north];
    SCOPED_TRACE(south_first);
    EXPECT_GT(s.y, 0);
    EXPECT_LT(n.y, 0);
    EXPECT_EQ(s.x > 0, south_first);
    EXPECT_EQ(n.x > 0, !south_first);
    EXPECT_NE(s.x, 0);
    EXPECT_NE(n.x, 0);
  }
}

TEST(FramePath, WhoCountsAsANeighbour) {
  struct Case {
    const char* what;
    void (*edit)(BattleState&, std::uint32_t other);
    bool steps_aside;
  };
  const Case cases[] = {
      {"a troop of the same side", [](BattleState&, std::uint32_t) {}, true},
      {"an enemy troop", [](BattleState& st, std::uint32_t o) { st.ents.team[o] = Team::Red; }, true},
      {"a flyer", [](BattleState& st, std::uint32_t o) { st.ents.flying[o] = true; }, false},
      {"a building", [](BattleState& st, std::uint32_t o) { st.ents.kind[o] = EntityKind::Building; }, false},
      {"the walker's own target",
       [](BattleState& st, std::uint32_t o) {
         st.ents.team[o] = Team::Red;
         for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
           if (s != o && st.ents.alive[s] && st.ents.kind[s] == EntityKind::Troop) st.ents.target[s] = st.ents.id_of(o);
       },
       false},
      {"under ground while untouchable",
       [](BattleState& st, std::uint32_t o) { st.ents.tunnel_dest[o] = Vec2{1, 1}; }, false},
      {"under ground as an ordinary troop",
       [](BattleState& st, std::uint32_t o) {
         st.ents.tunnel_dest[o] = Vec2{1, 1};
         st.calib.spawn_pathfind_body = SpawnPathfindBody::OrdinaryTroop;
       },
       true},
  };
  for (const Case& c : cases) {
    HeadOn h = head_on(true);
    BattleState& st = *h.b.st;
    // The northern one stands still, a body in the southern one's way.
    st.ents.deploy_ms[h.north] = 100;
    c.edit(st, h.north);
    // The lane walk's own steering goes round buildings; only the unit avoidance is asked here.
    st.build_obstacles();
    st.path_rt.obstacles.clear();
    st.path_rt.obstacles_red.clear();
    st.phase_path();
    SCOPED_TRACE(c.what);
    EXPECT_EQ(st.scratch.path_steps[h.south].x != 0, c.steps_aside);
  }
}

// The avoidance alone, on the shipped arena (324000 wide, water from y = 270000 to 306000).
FrameNeighbour body(Vec2 at, std::int32_t radius, std::uint32_t team_seq = 5, bool same_team = true) {
  FrameNeighbour n;
  n.pos = at;
  n.radius = radius;
  n.team_seq = team_seq;
  n.same_team = same_team;
  return n;
}

TEST(FrameAvoid, WhereTheWalkerAims) {
  Board b = field();
  const Arena& arena = b.st->arena;
  const path::UnitKey key{0, 0, 0, 0, 3};
  struct Case {
    const char* what;
    Vec2 cur;
    Vec2 steer;
    bool flying;
    std::vector<FrameNeighbour> near;
    Vec2 aim;
  };
  // A walker of radius 1000 and speed 100 looks 2 x 100 + 500 = 700 ahead; the side points
  // stand 1000 + 1000 + 500 = 2500 from the blocker's centre across the line of travel.
  const Case cases[] = {
      {"nothing near", {100000, 100000}, {100000, 110000}, false, {}, {100000, 110000}},
      {"standing still", {100000, 100000}, {100000, 100000}, false, {body({100000, 101000}, 1000)}, {100000, 100000}},
      {"behind", {100000, 100000}, {100000, 110000}, false, {body({100000, 99000}, 1000)}, {100000, 110000}},
      {"out of the way", {100000, 100000}, {100000, 110000}, false, {body({103000, 101000}, 1000)}, {100000, 110000}},
      {"beyond the look", {100000, 100000}, {100000, 110000}, false, {body({100000, 102701}, 1000)}, {100000, 110000}},
      // A blocker on one side of the line of travel is passed on the other.
      {"left of the line", {100000, 100000}, {100000, 110000}, false, {body({99000, 101000}, 1000)}, {101500, 101000}},
      {"right of the line", {100000, 100000}, {100000, 110000}, false, {body({101000, 101000}, 1000)}, {98500, 101000}},
      // Dead ahead, the walker's key the smaller: the side nearer the middle column.
      {"dead ahead, smaller key", {100000, 100000}, {100000, 110000}, false, {body({100000, 101500}, 1000, 5)},
       {102500, 101500}},
      {"dead ahead, greater key", {100000, 100000}, {100000, 110000}, false, {body({100000, 101500}, 1000, 2)},
       {97500, 101500}},
      {"dead ahead east of the middle", {200000, 100000}, {200000, 110000}, false,
       {body({200000, 101500}, 1000, 5)}, {197500, 101500}},
      // On the middle line both side points are as near it: the first (east, for a walker going
      // north) is the near one.
      {"dead ahead on the middle line, smaller key", {162000, 100000}, {162000, 110000}, false,
       {body({162000, 101500}, 1000, 5)}, {164500, 101500}},
      {"dead ahead on the middle line, greater key", {162000, 100000}, {162000, 110000}, false,
       {body({162000, 101500}, 1000, 2)}, {159500, 101500}},
      {"the nearer of two", {100000, 100000}, {100000, 110000}, false,
       {body({99000, 101200}, 1000), body({101000, 101000}, 1000)}, {98500, 101000}},
      // Walking east along the river's bank: the chosen side lies on water, so the other.
      {"water on the chosen side", {100000, 307000}, {110000, 307000}, false, {body({101000, 308000}, 1000)},
       {101000, 310500}},
      {"a flyer takes it", {100000, 307000}, {110000, 307000}, true, {body({101000, 308000}, 1000)},
       {101000, 305500}},
      {"water on both sides", {100000, 288000}, {110000, 288000}, false, {body({101000, 289000}, 1000)},
       {110000, 288000}},
      {"off the arena on the chosen side", {1000, 100000}, {1000, 110000}, false, {body({1500, 101000}, 1000)},
       {4000, 101000}},
  };
  for (const Case& c : cases) {
    const path::Walker w{c.cur, 1000, 100, c.flying, key};
    EXPECT_EQ(path::avoid_aim(arena, w, c.steer, c.near), c.aim) << c.what;
  }
}

// A side point inside a building, widened by the walker's radius, would be pushed back out every
// tick against the unit it passes: the walker takes the other side, unless the building is the
// one it attacks.
TEST(FrameAvoid, AWalkerDoesNotAimIntoABuilding) {
  Board b = field();
  const Arena& arena = b.st->arena;
  const path::Walker w{{100000, 100000}, 1000, 100, false, path::UnitKey{0, 0, 0, 0, 3}};
  const FrameNeighbour near[] = {{{99000, 101000}, 1000, 0, 0, 0, 0, 0, true}};
  const auto building = [](Vec2 at, std::int32_t slot) {
    Obstacle o;
    o.footprint = Footprint::circle(at, 1000);
    o.slot = slot;
    return o;
  };
  const Obstacle east[] = {building({103000, 101000}, 7)};
  const Obstacle both[] = {building({103000, 101000}, 7), building({95500, 101000}, 8)};
  const Vec2 steer{100000, 110000};
  EXPECT_EQ(path::avoid_aim(arena, w, steer, near), (Vec2{101500, 101000})) << "no building";
  EXPECT_EQ(path::avoid_aim(arena, w, steer, near, east), (Vec2{96500, 101000})) << "the other side";
  EXPECT_EQ(path::avoid_aim(arena, w, steer, near, east, EntityId{7, 0}), (Vec2{101500, 101000})) << "attacked";
  EXPECT_EQ(path::avoid_aim(arena, w, steer, near, both), steer) << "both sides";
}

TEST(FramePath, AnEndedDeathSlideIsClearedAtTheEndOfThePhase) {
  Board b = field();
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Blue, "Knight", {100000, 100000});
  // 4500 a tick straight out from the centre, capped at the radius.
  st.ents.death_slide_centre[k.index] = Vec2{100000, 96000};
  st.ents.death_slide_radius[k.index] = 9000;
  st.ents.deploy_ms[k.index] = 500;
  path(st);
  EXPECT_EQ(st.scratch.path_steps[k.index], (Vec2{0, 4500}));
  EXPECT_EQ(st.ents.death_slide_radius[k.index], 9000);
  st.ents.pos[k.index] = Vec2{100000, 104500};
  path(st);
  EXPECT_EQ(st.scratch.path_steps[k.index], (Vec2{0, 500}));
  EXPECT_EQ(st.ents.death_slide_radius[k.index], 0);
  EXPECT_EQ(st.ents.death_slide_centre[k.index], Vec2{});
}

// A slide also ends on the tick its count runs out, however far it has to go; a count of 0 sets
// no end.
TEST(FramePath, ADeathSlideEndsWhenItsTickCountRunsOut) {
  struct Case {
    std::uint32_t until;
    bool ended;
  };
  for (const Case& c : {Case{0, false}, Case{9, true}, Case{10, true}, Case{11, false}}) {
    Board b = field();
    BattleState& st = *b.st;
    st.tick = 10;
    const EntityId k = b.put(Team::Blue, "Knight", {100000, 100000});
    st.ents.death_slide_centre[k.index] = Vec2{100000, 96000};
    st.ents.death_slide_radius[k.index] = 90000;
    st.ents.death_slide_until[k.index] = c.until;
    path(st);
    SCOPED_TRACE(c.until);
    EXPECT_EQ(st.scratch.path_steps[k.index], (Vec2{0, 4500}));
    EXPECT_EQ(st.ents.death_slide_radius[k.index], c.ended ? 0 : 90000);
  }
}

TEST(FramePath, AKnockedDeathSpawnMemberNeitherSlidesNorWalks) {
  Board b = field();
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Blue, "Knight", {100000, 100000});
  st.ents.target[k.index] = b.put(Team::Red, "Knight", {100000, 200000});
  st.ents.death_slide_centre[k.index] = Vec2{100000, 96000};
  st.ents.death_slide_radius[k.index] = 9000;
  st.ents.knock_ms[k.index] = 100;
  path(st);
  EXPECT_EQ(st.scratch.path_steps[k.index], Vec2{});
  EXPECT_EQ(st.ents.death_slide_radius[k.index], 9000);
}

}  // namespace frame_path_test
}  // namespace kobrant
