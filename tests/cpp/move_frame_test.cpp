// The Move phase under the frame-planned arms: water slides, separation, building push-outs and
// ladders without contact.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "move/collide.hpp"

namespace kobrant {
namespace move_frame_test {

struct Field {
  combat_test::Board b;
  BattleState& st;
  explicit Field(PathModel model = PathModel::LaneFlow) : b(combat_test::board()), st(*b.st) {
    b.clear_towers();
    // Reset refuses the frame-planned arms until their planners land; the Move phase needs none.
    st.calib.path_model = model;
    st.build_obstacles();
  }
  // A Blue or Red troop of radius 500 at p.
  std::uint32_t troop(Team team, Vec2 p, std::optional<std::int32_t> mass = std::nullopt) {
    const std::uint32_t s = b.put(team, "Knight", p).index;
    st.ents.radius[s] = 500;
    st.ents.mass[s] = mass;
    return s;
  }
  Vec2 pos(std::uint32_t s) const { return st.ents.pos[s]; }
};

// Interior points of the river's half-tile cells and of the first bridge, in subtiles.
struct River {
  std::int32_t wet_y;     // a row of water
  std::int32_t bank_y;    // the dry row below it
  std::int32_t bridge_x;  // a column on the first bridge
  std::int32_t water_x;   // the column just left of that bridge
};

River river(const Arena& a) {
  const std::int32_t wet_y = a.water_y_min + 4500;
  const std::int32_t bridge_x = a.bridges.at(0).x_min + 4500;
  return River{wet_y, a.water_y_min - 4500, bridge_x, bridge_x - 9000};
}

TEST(MoveFrame, WaterSlideTriesXThenYThenStaysOrWades) {
  Field f;
  const Arena& a = f.st.arena;
  const River r = river(a);
  const auto wet = [&](Vec2 p) { return (a.bits_at(p) & a.bit_water) != 0; };
  ASSERT_TRUE(wet({r.water_x, r.wet_y}));
  ASSERT_FALSE(wet({r.bridge_x, r.wet_y}));
  ASSERT_FALSE(wet({r.water_x, r.bank_y}));
  struct Case {
    const char* name;
    Vec2 from, to, want;
  };
  const Case cases[] = {
      {"dry target", {r.water_x, r.bank_y}, {r.water_x + 900, r.bank_y - 900}, {r.water_x + 900, r.bank_y - 900}},
      {"x alone from the bank", {r.water_x, r.bank_y}, {r.water_x + 900, r.wet_y}, {r.water_x + 900, r.bank_y}},
      {"y alone along the bridge", {r.bridge_x, r.wet_y}, {r.water_x, r.wet_y + 900}, {r.bridge_x, r.wet_y + 900}},
      {"stays on the bank", {r.water_x, r.bank_y}, {r.water_x, r.wet_y}, {r.water_x, r.bank_y}},
      // Already in the water, a unit that stood would never leave it.
      {"wades on in water", {r.water_x, r.wet_y}, {r.water_x + 900, r.wet_y + 900}, {r.water_x + 900, r.wet_y + 900}},
  };
  for (const Case& c : cases) EXPECT_EQ(collide::water_slide(a, c.from, c.to), c.want) << c.name;
}

TEST(MoveFrame, PlannedWalkSlidesGroundUnitsOnly) {
  for (const bool flying : {false, true}) {
    Field f;
    const River r = river(f.st.arena);
    const std::uint32_t u = f.troop(Team::Blue, {r.water_x, r.bank_y});
    f.st.ents.flying[u] = flying;
    f.st.scratch.path_steps.assign(f.st.ents.slot_count(), Vec2{});
    f.st.scratch.path_steps[u] = Vec2{900, 9000};
    f.st.walk_planned(true);
    const Vec2 want{r.water_x + 900, flying ? r.wet_y : r.bank_y};
    EXPECT_EQ(f.pos(u), want) << "flying " << flying;
    EXPECT_EQ(f.st.scratch.pre[u], (Vec2{r.water_x, r.bank_y}));
  }
}

TEST(MoveFrame, AnArenaOfNegativeSizeIsAnInternalFailure) {
  Field f;
  const std::uint32_t u = f.troop(Team::Blue, {90000, 90000});
  f.st.scratch.path_steps.assign(f.st.ents.slot_count(), Vec2{});
  f.st.scratch.path_steps[u] = Vec2{900, 0};
  f.st.arena.width = -1;
  EXPECT_THROW(f.st.walk_planned(false), InternalError);
  EXPECT_THROW(f.st.separate_units(), InternalError);
}

TEST(MoveFrame, SeparationSharesByPushModel) {
  struct Case {
    PushModel model;
    std::optional<std::int32_t> mass_a, mass_b;
    std::int32_t speed_a, speed_b;
    std::int32_t moved_a, moved_b;
  };
  const Case cases[] = {
      {PushModel::MassWeighted, 6, 18, 60, 60, 300, 100},
      {PushModel::MassWeighted, std::nullopt, 18, 60, 60, 200, 200},  // a missing mass splits evenly
      {PushModel::MassWeighted, 0, 0, 60, 60, 200, 200},
      {PushModel::EqualSplit, 6, 18, 60, 60, 200, 200},
      {PushModel::SpeedWeighted, 6, 18, 60, 120, 266, 133},
      {PushModel::SpeedWeighted, 6, 18, 0, 0, 200, 200},
  };
  for (const Case& c : cases) {
    Field f;
    f.st.calib.push_model = c.model;
    const std::uint32_t a = f.troop(Team::Blue, {100000, 100000}, c.mass_a);
    const std::uint32_t b = f.troop(Team::Blue, {100600, 100000}, c.mass_b);
    f.st.ents.speed[a] = c.speed_a;
    f.st.ents.speed[b] = c.speed_b;
    f.st.separate_units();
    EXPECT_EQ(f.pos(a), (Vec2{100000 - c.moved_a, 100000})) << static_cast<int>(c.model);
    EXPECT_EQ(f.pos(b), (Vec2{100600 + c.moved_b, 100000})) << static_cast<int>(c.model);
  }
}

TEST(MoveFrame, SeparationPushesAlongTheLineOfCentres) {
  Field f;
  f.st.calib.push_model = PushModel::EqualSplit;
  // 300 across and 400 up: 500 apart, an overlap of 500 split 250 each, (150, 200) along the line.
  const std::uint32_t a = f.troop(Team::Blue, {100000, 100000});
  const std::uint32_t b = f.troop(Team::Red, {100300, 100400});
  f.st.separate_units();
  EXPECT_EQ(f.pos(a), (Vec2{99850, 99800}));
  EXPECT_EQ(f.pos(b), (Vec2{100450, 100600}));
}

TEST(MoveFrame, CoincidingTroopsPart) {
  struct Case {
    const char* name;
    Team team_b;
    Vec2 moved_a, moved_b;
  };
  // Equal masses: each takes half the sum of the radii.
  const Case cases[] = {
      {"friends part along x, the later one toward +x", Team::Blue, {-500, 0}, {500, 0}},
      {"foes go back to their own sides", Team::Red, {0, -500}, {0, 500}},
  };
  for (const Case& c : cases) {
    Field f;
    const Vec2 at{100000, 100000};
    const std::uint32_t a = f.troop(Team::Blue, at, 6);
    const std::uint32_t b = f.troop(c.team_b, at, 6);
    f.st.separate_units();
    EXPECT_EQ(f.pos(a), Vec2::checked_add(at, c.moved_a)) << c.name;
    EXPECT_EQ(f.pos(b), Vec2::checked_add(at, c.moved_b)) << c.name;
  }
  // Red's x runs the other way: the later Red troop goes toward -x.
  Field f;
  const Vec2 at{100000, 400000};
  const std::uint32_t a = f.troop(Team::Red, at, 6);
  const std::uint32_t b = f.troop(Team::Red, at, 6);
  ASSERT_LT(f.st.ents.team_seq[a], f.st.ents.team_seq[b]);
  f.st.separate_units();
  EXPECT_EQ(f.pos(a), (Vec2{100500, 400000}));
  EXPECT_EQ(f.pos(b), (Vec2{99500, 400000}));
}

TEST(MoveFrame, UnitsWalkingIntoEachOtherGiveWayToTheirRight) {
  // Two troops of radius 500, a 600 apart along y (an overlap of 400, 200 each under equal
  // masses), with this tick's walks. Only when each walks into the other does each also step
  // 200 to its own right, so the two pass, but no further than it walks; any other pair is pushed
  // straight apart.
  struct Case {
    const char* name;
    Team team_b;
    Vec2 walk_a, walk_b;
    Vec2 moved_a, moved_b;
  };
  const Case cases[] = {
      {"foes head-on", Team::Red, {0, 300}, {0, -300}, {200, -200}, {-200, 200}},
      {"friends head-on", Team::Blue, {0, 300}, {0, -300}, {200, -200}, {-200, 200}},
      {"head-on at a slant, one barely walking", Team::Red, {100, 300}, {0, -10}, {200, -200}, {-10, 200}},
      {"one follows the other", Team::Red, {0, 300}, {0, 300}, {0, -200}, {0, 200}},
      {"one walks into one standing", Team::Red, {0, 300}, {0, 0}, {0, -200}, {0, 200}},
      {"one walks across the other's way", Team::Red, {0, 300}, {300, 0}, {0, -200}, {0, 200}},
      {"walking apart", Team::Red, {0, -300}, {0, 300}, {0, -200}, {0, 200}},
  };
  for (const Case& c : cases) {
    Field f;
    const Vec2 at{100000, 100000}, above{100000, 100600};
    const std::uint32_t a = f.troop(Team::Blue, at, 6);
    const std::uint32_t b = f.troop(c.team_b, above, 6);
    f.st.scratch.path_steps.assign(f.st.ents.slot_count(), Vec2{});
    f.st.scratch.path_steps[a] = c.walk_a;
    f.st.scratch.path_steps[b] = c.walk_b;
    f.st.separate_units();
    EXPECT_EQ(f.pos(a), Vec2::checked_add(at, c.moved_a)) << c.name;
    EXPECT_EQ(f.pos(b), Vec2::checked_add(above, c.moved_b)) << c.name;
  }
}

TEST(MoveFrame, HeadOnWalkersGiveWayAlikeInAMirroredMeeting) {
  // The same meeting seen from the other side of the arena: each unit's step to its right is the
  // reflection of its counterpart's, so a mirrored battle stays mirrored.
  Field f;
  const Arena& arena = f.st.arena;
  const auto mirror = [&](Vec2 p) { return Arena::own_frame(arena.width, arena.height, true, p); };
  const Vec2 a0{90000, 250000}, b0{90300, 250700}, c0 = mirror(a0), d0 = mirror(b0);
  const std::uint32_t a = f.troop(Team::Blue, a0, 6);
  const std::uint32_t b = f.troop(Team::Red, b0, 6);
  const std::uint32_t c = f.troop(Team::Red, c0, 6);
  const std::uint32_t d = f.troop(Team::Blue, d0, 6);
  f.st.scratch.path_steps.assign(f.st.ents.slot_count(), Vec2{});
  f.st.scratch.path_steps[a] = {100, 280};
  f.st.scratch.path_steps[b] = {-90, -290};
  f.st.scratch.path_steps[c] = {-100, -280};
  f.st.scratch.path_steps[d] = {90, 290};
  f.st.separate_units();
  EXPECT_NE(f.pos(a), a0);
  EXPECT_EQ(f.pos(c), mirror(f.pos(a)));
  EXPECT_EQ(f.pos(d), mirror(f.pos(b)));
}

TEST(MoveFrame, OnlyMobileTroopsOfOneLayerSeparate) {
  struct Case {
    const char* name;
    std::function<void(Field&, std::uint32_t, std::uint32_t)> set;
  };
  const Case cases[] = {
      {"a flier and a ground troop", [](Field& f, std::uint32_t, std::uint32_t b) { f.st.ents.flying[b] = true; }},
      {"a unit under ground",
       [](Field& f, std::uint32_t, std::uint32_t b) { f.st.ents.tunnel_dest[b] = Vec2{1, 1}; }},
      {"a rider on a live mount",
       [](Field& f, std::uint32_t a, std::uint32_t b) { f.st.ents.attached_to[b] = f.st.ents.id_of(a); }},
  };
  for (const Case& c : cases) {
    Field f;
    const std::uint32_t a = f.troop(Team::Blue, {100000, 100000}, 6);
    const std::uint32_t b = f.troop(Team::Blue, {100600, 100000}, 6);
    c.set(f, a, b);
    f.st.separate_units();
    EXPECT_EQ(f.pos(a), (Vec2{100000, 100000})) << c.name;
    EXPECT_EQ(f.pos(b), (Vec2{100600, 100000})) << c.name;
  }
}

TEST(MoveFrame, SeparationPassesFollowTheIterations) {
  // Three in a row, 600 apart: the middle one is pushed both ways and stays; each further pass
  // spreads the outer ones again from fresh points.
  struct Case {
    std::int32_t passes;
    std::int32_t left, right;
  };
  const Case cases[] = {{0, 100000, 101200}, {1, 99800, 101400}, {3, 99650, 101550}};
  for (const Case& c : cases) {
    Field f;
    f.st.calib.push_model = PushModel::EqualSplit;
    f.st.calib.separation_iterations = c.passes;
    const std::uint32_t a = f.troop(Team::Blue, {100000, 100000});
    const std::uint32_t m = f.troop(Team::Blue, {100600, 100000});
    const std::uint32_t b = f.troop(Team::Blue, {101200, 100000});
    f.st.separate_units();
    EXPECT_EQ(f.pos(a).x, c.left) << c.passes;
    EXPECT_EQ(f.pos(m).x, 100600) << c.passes;
    EXPECT_EQ(f.pos(b).x, c.right) << c.passes;
  }
}

TEST(MoveFrame, SeparationKeepsTheDryPartOfAPush) {
  Field f;
  f.st.calib.push_model = PushModel::EqualSplit;
  const Arena& arena = f.st.arena;
  const River r = river(arena);
  // 100 short of the river, pushed 250 along (300, 400): (150, 200) would end in the water.
  const Vec2 at{r.water_x, arena.water_y_min - 100};
  const std::uint32_t a = f.troop(Team::Blue, at);
  f.troop(Team::Blue, {at.x - 300, at.y - 400});
  ASSERT_NE(arena.bits_at({at.x + 150, at.y + 200}) & arena.bit_water, 0);
  f.st.separate_units();
  EXPECT_EQ(f.pos(a), (Vec2{at.x + 150, at.y}));
}

TEST(MoveFrame, FootprintsPushGroundTroopsOut) {
  Field f;
  const Vec2 c{100000, 100000};
  Obstacle near;
  near.footprint = Footprint::circle(c, 2000);
  f.st.path_rt.obstacles = {near};
  const std::uint32_t a = f.troop(Team::Blue, {102000, 100000});
  const std::uint32_t flier = f.troop(Team::Blue, {100000, 102000});
  f.st.ents.flying[flier] = true;
  const std::uint32_t clear = f.troop(Team::Blue, {100000, 97000});
  f.st.calib.separation_iterations = 0;  // the push-out runs without separation passes
  f.st.separate_units();
  EXPECT_EQ(f.pos(a), (Vec2{102500, 100000}));
  EXPECT_EQ(f.pos(flier), (Vec2{100000, 102000}));
  EXPECT_EQ(f.pos(clear), (Vec2{100000, 97000}));

  // Two footprints that both touch a troop add their push-outs, each from the same point.
  Obstacle box;
  box.footprint = Footprint::box(Rect{{101000, 100300}, {104000, 102000}});
  f.st.path_rt.obstacles = {near, box};
  f.st.ents.pos[a] = Vec2{102400, 100000};
  f.st.separate_units();
  // 100 out of the circle along x, 200 out of the box's lower edge, both from (102400, 100000).
  EXPECT_EQ(f.pos(a), (Vec2{102500, 99800}));
}

TEST(MoveFrame, LaddersWithoutContact) {
  struct Case {
    const char* name;
    Vec2 native;   // the unit's point
    Vec2 target;   // push_target
    std::int32_t speed;
    Vec2 want;     // native point after the tick
    std::int32_t step;
  };
  const Case cases[] = {
      {"capped at the distance left", {5000, 5000}, {5100, 5000}, 300, {5100, 5000}, 100},
      {"capped at 250", {5000, 5000}, {6000, 5000}, 600, {5250, 5000}, 250},
      {"capped at the speed after its drop", {5000, 5000}, {6000, 5000}, 100, {5075, 5000}, 75},
      {"the zero step", {5000, 5000}, {6000, 5000}, 25, {5000, 5000}, 0},
      {"the back step", {5000, 5000}, {6000, 5000}, 0, {4975, 5000}, -25},
      {"held in the right edge cell", {17900, 5000}, {19000, 5000}, 300, {17999, 5000}, 250},
  };
  for (const Case& c : cases) {
    Field f;
    const std::uint32_t u = f.troop(Team::Blue, {c.native.x * 18, c.native.y * 18});
    f.st.ents.push_active[u] = true;
    f.st.ents.push_target[u] = c.target;
    f.st.ents.push_speed[u] = c.speed;
    f.st.ents.route[u] = {Vec2{90000, 90000}};
    f.st.ents.route_goal[u] = Vec2{90000, 90000};
    f.st.ents.seg_dir[u] = Vec2{256, 0};
    f.st.step_pushback_ladders();
    EXPECT_EQ(f.pos(u), (Vec2{c.want.x * 18, c.want.y * 18})) << c.name;
    EXPECT_EQ(f.st.scratch.walk_step[u], c.step) << c.name;
    EXPECT_EQ(f.st.scratch.pushed[u], 1) << c.name;
    EXPECT_EQ(f.st.ents.push_speed[u], c.speed - 25) << c.name;
    const bool ended = c.speed < 25;
    EXPECT_EQ(f.st.ents.push_active[u], !ended) << c.name;
    // Only the end drops the route, whatever the calibration says of the 16.402 ladder.
    EXPECT_EQ(f.st.ents.route[u].empty(), ended) << c.name;
    EXPECT_EQ(f.st.ents.route_goal[u].has_value(), !ended) << c.name;
    EXPECT_EQ(f.st.ents.seg_dir[u], ended ? Vec2{} : (Vec2{256, 0})) << c.name;
  }
}

TEST(MoveFrame, LadderListsCoverEverySlot) {
  Field f;
  const std::uint32_t a = f.troop(Team::Blue, {90000, 90000});
  const std::uint32_t b = f.troop(Team::Blue, {90000, 180000});
  f.st.scratch.walk_step.assign(1, 77);
  f.st.scratch.pushed.assign(1, 1);
  f.st.ents.push_active[b] = true;
  f.st.ents.push_target[b] = Vec2{5000, 11000};
  f.st.ents.push_speed[b] = 100;
  f.st.step_pushback_ladders();
  ASSERT_EQ(f.st.scratch.walk_step.size(), f.st.ents.slot_count());
  ASSERT_EQ(f.st.scratch.pushed.size(), f.st.ents.slot_count());
  EXPECT_EQ(f.st.scratch.walk_step[a], 0);
  EXPECT_EQ(f.st.scratch.pushed[a], 0);
  EXPECT_EQ(f.st.scratch.walk_step[b], 75);
}

TEST(MoveFrame, LadderSettlesGroundOutOfWaterAndLeavesFliersOver) {
  for (const bool flying : {false, true}) {
    Field f;
    const River r = river(f.st.arena);
    const Vec2 start{r.water_x / 18, r.bank_y / 18};
    const std::uint32_t u = f.troop(Team::Blue, {start.x * 18, start.y * 18});
    f.st.ents.flying[u] = flying;
    f.st.ents.push_active[u] = true;
    f.st.ents.push_target[u] = Vec2{start.x, start.y + 1000};
    f.st.ents.push_speed[u] = 300;
    f.st.step_pushback_ladders();
    const Vec2 over{start.x * 18, (start.y + 250) * 18};
    const bool wet = (f.st.arena.bits_at(f.pos(u)) & f.st.arena.bit_water) != 0;
    if (flying) {
      EXPECT_EQ(f.pos(u), over);
    } else {
      EXPECT_FALSE(wet);
    }
  }
}

TEST(MoveFrame, MovePhaseRunsTheFrameStepsOnlyUnderFramePlannedArms) {
  struct Case {
    PathModel model;
    PathSearch search;
    bool frame;
  };
  const Case cases[] = {
      {PathModel::Oracle2026, PathSearch::Client16402, false},
      {PathModel::Oracle2026, PathSearch::TraceFittedAstar, true},
      {PathModel::LaneFlow, PathSearch::Client16402, true},
      {PathModel::GridAStar, PathSearch::Client16402, true},
      {PathModel::Post2025Diagonal, PathSearch::TraceFittedAstar, true},
  };
  for (const Case& c : cases) {
    Field f(c.model);
    f.st.calib.path_search = c.search;
    const std::uint32_t a = f.troop(Team::Blue, {100000, 100000}, 6);
    const std::uint32_t b = f.troop(Team::Blue, {100600, 100000}, 18);
    const std::uint32_t l = f.troop(Team::Blue, {90000, 180000});
    f.st.ents.push_active[l] = true;
    f.st.ents.push_target[l] = Vec2{6000, 10000};
    f.st.ents.push_speed[l] = 100;
    // A walk planned into the river: the 16.402 pass stopped its units itself.
    const River r = river(f.st.arena);
    const std::uint32_t w = f.troop(Team::Blue, {r.water_x, r.bank_y});
    f.st.scratch.path_steps.assign(f.st.ents.slot_count(), Vec2{});
    f.st.scratch.path_steps[w] = Vec2{900, 9000};
    f.st.phase_move();
    const int arm = static_cast<int>(c.model) * 10 + static_cast<int>(c.search);
    EXPECT_EQ(f.pos(a).x, c.frame ? 99700 : 100000) << arm;
    EXPECT_EQ(f.pos(b).x, c.frame ? 100700 : 100600) << arm;
    EXPECT_EQ(f.pos(l).x, c.frame ? 90000 + 75 * 18 : 90000) << arm;
    EXPECT_TRUE(f.st.ents.push_active[l]) << arm;
    const Vec2 walked{r.water_x + 900, c.frame ? r.bank_y : r.wet_y};
    EXPECT_EQ(f.pos(w), walked) << arm;
  }
}

TEST(MoveFrame, ALaddersDeadTickCostsTheChargeUnderFramePlannedArms) {
  // The charge pass reads the ladder's step: a zero step resets a charged unit, a step forward
  // keeps its charge. Under the 16.402 arm the Move phase runs no ladder.
  struct Case {
    PathModel model;
    std::int32_t speed;
    bool charged_after;
  };
  const Case cases[] = {
      {PathModel::LaneFlow, 25, false},
      {PathModel::LaneFlow, 300, true},
      {PathModel::Oracle2026, 25, true},
  };
  for (const Case& c : cases) {
    Field f(c.model);
    const std::uint32_t u = f.b.put(Team::Blue, "Prince", {150000, 200000}).index;
    f.st.ents.charged[u] = true;
    f.st.ents.push_active[u] = true;
    f.st.ents.push_target[u] = Vec2{150000 / 18 + 1000, 200000 / 18};
    f.st.ents.push_speed[u] = c.speed;
    f.st.phase_move();
    EXPECT_EQ(f.st.ents.charged[u], c.charged_after) << static_cast<int>(c.model) << " " << c.speed;
  }
}

}  // namespace move_frame_test
}  // namespace kobrant
