// What the move pass takes besides the board: the attract pull, the bodies a first update is
// handed (blockers and the dying), fused death bombs, and the path requests of the older ladder
// arms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <random>
#include <vector>

#include "combat_support.hpp"
#include "reload_support.hpp"
#include "move_support.hpp"
#include "move/attract.hpp"
#include "move/contact.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "path/grid16402.hpp"

namespace kobrant {
namespace move_pass_extras_test {

TEST(MoveAttract, PullsEachUnitInsideTowardEachSource) {
  auto b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId blue = b.put(Team::Blue, "Knight", {90000, 180000});
  const EntityId red = b.put(Team::Red, "Knight", {90000, 280000});
  const EntityId slow = b.put(Team::Blue, "Knight", {270000, 180000});
  st.ents.speed[slow.index] = 17;
  const std::int32_t len = 50 * (st.ents.speed[blue.index] / 18) / 100;
  const auto toward = [&](EntityId id, Vec2 c) {
    const Vec2 p = st.ents.pos[id.index];
    Vec2 v{(c.x - p.x) / 18, (c.y - p.y) / 18};
    move16402::normalize_to(v, len);
    return v;
  };
  const Vec2 east{126000, 180000}, north{90000, 216000};
  using S = move16402::AttractSource;
  const S ground_east{east, 45000, 50, Team::Red, true, false, false, false};
  const S ground_north{north, 45000, 50, Team::Red, true, false, false, false};
  const S air_only{east, 45000, 50, Team::Red, false, true, false, false};
  const S enemies_east{east, 45000, 50, Team::Blue, true, false, false, true};
  const struct {
    const char* why;
    std::vector<S> sources;
    Vec2 pull;
    std::int32_t n;
  } cases[] = {
      {"one source", {ground_east}, toward(blue, east), 1},
      {"two sources add", {ground_east, ground_north}, Vec2::checked_add(toward(blue, east), toward(blue, north)), 2},
      {"a ground unit is not pulled by an air source", {air_only}, {}, 0},
      {"an enemies-only source spares its own side", {enemies_east}, {}, 0},
  };
  for (const auto& c : cases) {
    move16402::PassLists lists;
    move16402::attract_law(st, c.sources, lists);
    EXPECT_EQ(lists.pull[blue.index], c.pull) << c.why;
    EXPECT_EQ(lists.pull_n[blue.index], c.n) << c.why;
    EXPECT_EQ(lists.pull[red.index], Vec2{}) << c.why;   // out of reach
    EXPECT_EQ(lists.pull[slow.index], Vec2{}) << c.why;  // slower than a millitile a tick
  }
}

// The step a unit takes from its pull alone (native units x 18).
Vec2 pull_alone(combat_test::Board& b, EntityId k, Vec2 pull, bool stagger) {
  BattleState& st = *b.st;
  const std::size_t n = st.ents.slot_count();
  std::vector<move16402::Body> bodies;
  for (std::uint32_t s = 0; s < n; ++s)
    bodies.push_back(st.ents.alive[s] ? move16402::Body::of_entity(st, s) : move16402::Body{});
  const move16402::Index index = move16402::Index::for_grid(st.arena.cols, st.arena.rows, bodies);
  move16402::PassLists lists;
  lists.pull.assign(n, Vec2{});
  lists.pull_n.assign(n, 0);
  lists.pull[k.index] = pull;
  const std::vector<std::uint8_t> none(n, 0);
  st.scratch.path_steps.assign(n, Vec2{});
  const move16402::PassView v{st, bodies, index, path16402::grid_for_pass(st), lists, none, none, none};
  move16402::pull_step(v, k.index, stagger);
  return st.scratch.path_steps[k.index];
}

// A unit that takes only its pull: held, or waiting out its stagger.
TEST(MoveAttract, AUnitThatTakesOnlyItsPullMovesByItAlone) {
  const struct {
    const char* why;
    AttractWhileHeld arm;
    bool stagger;
    Vec2 pull;
    Vec2 moved;
  } cases[] = {
      {"held and pulled", AttractWhileHeld::Pulled, false, {100, -40}, {100, -40}},
      {"held, pull skipped", AttractWhileHeld::Skipped, false, {100, -40}, {}},
      {"waiting, pulled whatever the held arm", AttractWhileHeld::Skipped, true, {100, -40}, {100, -40}},
      {"no pull", AttractWhileHeld::Pulled, false, {}, {}},
  };
  for (const auto& c : cases) {
    auto b = combat_test::board({}, [&](Calib& k) { k.attract_while_held = c.arm; });
    b.clear_towers();
    const EntityId k = b.put(Team::Blue, "Knight", {166500, 180000});
    EXPECT_EQ(pull_alone(b, k, c.pull, c.stagger), (Vec2{c.moved.x * 18, c.moved.y * 18})) << c.why;
  }
}

// A ground unit pulled toward the river from just short of it, waiting out its stagger: the pull
// stops at the water's edge for a deploying unit, and for any unit under the stopping arm.
TEST(MoveAttract, APullStopsAtTheWaterEdgeForTheDeployingOrUnderTheStoppingArm) {
  const struct {
    const char* why;
    AttractWaterEdge arm;
    bool deploying;
    bool stops;
  } cases[] = {
      {"walk rule", AttractWaterEdge::WalkRule, false, false},
      {"walk rule, deploying", AttractWaterEdge::WalkRule, true, true},
      {"pull stops", AttractWaterEdge::Client15535PullStops, false, true},
  };
  for (const auto& c : cases) {
    auto b = combat_test::board({}, [&](Calib& k) { k.attract_water_edge = c.arm; });
    b.clear_towers();
    const Arena& a = b.st->arena;
    // The first water cell up the Knight's column, and the land cell below it.
    const std::int32_t col = 166500 / 18 / 500;
    std::int32_t row = 0;
    while (row < a.rows && (a.cell_at(col, row) & a.bit_water) == 0) ++row;
    ASSERT_LT(row, a.rows) << "no river up the column";
    ASSERT_GT(row, 0);
    const EntityId k = b.put(Team::Blue, "Knight", {166500, (row * 500 - 10) * 18});
    b.st->ents.deploy_ms[k.index] = c.deploying ? 500 : 0;
    const Vec2 moved = pull_alone(b, k, {0, 40}, true);
    if (c.stops)
      EXPECT_LT(moved.y, 40 * 18) << c.why;
    else
      EXPECT_EQ(moved, (Vec2{0, 40 * 18})) << c.why;
  }
}

// A first update of one Knight walking up its lane, alone on the board.
struct Walker {
  combat_test::Board b;
  EntityId u;
};

Walker walker(const combat_test::CalibEdit& calib = {}) {
  Walker w{combat_test::board({}, calib), {}};
  w.u = w.b.put(Team::Blue, "Knight", {63000, 150012});
  w.b.st->phase_path16402_for(std::nullopt, {}, {}, {});  // plans its route
  // With no goal left it walks the route it holds, and no tower touches it.
  w.b.clear_towers();
  return w;
}

Vec2 first_step(Walker& w, std::span<const move16402::Blocker> blockers, std::span<const move16402::Body> dying) {
  const std::uint32_t slots[] = {w.u.index};
  w.b.st->phase_path16402_for(std::span<const std::uint32_t>(slots), {}, blockers, dying);
  return w.b.st->scratch.path_steps[w.u.index];
}

// The walk step a tick records (which a charge gains by) is at most 250, however fast the unit.
TEST(MovePassExtras, TheRecordedWalkStepIsAtMost250) {
  Walker w = walker();
  w.b.st->ents.speed[w.u.index] = 18 * 400;
  const Vec2 step = first_step(w, {}, {});
  EXPECT_EQ(w.b.st->scratch.walk_step[w.u.index], 250) << step.x << "," << step.y;
}

TEST(MovePassExtras, ABlockerAheadTurnsTheFirstStep) {
  Walker w = walker();
  const Vec2 plain = first_step(w, {}, {});
  ASSERT_GT(plain.y, 0);
  const Vec2 at{63000 / 18, 150012 / 18 + 700};
  const move16402::Blocker ahead[] = {{at.x, at.y, 500, 0, 1, 0}};
  const Vec2 turned = first_step(w, ahead, {});
  EXPECT_NE(turned, plain);
  EXPECT_EQ(w.b.st->ents.push_neighbours[w.u.index], 0);  // met by avoidance only
}

TEST(MovePassExtras, TheDyingAreBodiesUnderTheSeenArmOnly) {
  const struct {
    const char* why;
    FirstStepDying arm;
    std::int32_t neighbours;
  } cases[] = {{"seen", FirstStepDying::Seen, 1}, {"hidden", FirstStepDying::Hidden, 0}};
  for (const auto& c : cases) {
    Walker w = walker([&](Calib& k) { k.first_step_dying = c.arm; });
    // A dying Knight overlapping the walker, taken off the board as the Reap would.
    const EntityId d = w.b.put(Team::Red, "Knight", {63000 + 300 * 18, 150012 + 200 * 18});
    move16402::Body row = move16402::Body::measured(w.b.st->ents, d.index);
    row.alive = row.collidable = true;
    w.b.st->ents.remove(d);
    const move16402::Body dying[] = {row};
    first_step(w, {}, dying);
    EXPECT_EQ(w.b.st->ents.push_neighbours[w.u.index], c.neighbours) << c.why;
  }
}

TEST(MovePassExtras, AUnitDoomedThisTickInAFirstUpdate) {
  // A doomed Knight still in its slot, overlapping the walker: pushed apart under seen, met by
  // avoidance alone under avoidance_only, no body at all under hidden.
  const struct {
    const char* why;
    FirstStepDying arm;
    FirstStepDyingContact contact;
    std::int32_t neighbours;
  } cases[] = {{"seen", FirstStepDying::Seen, FirstStepDyingContact::Pushed, 1},
               {"seen, avoidance only", FirstStepDying::Seen, FirstStepDyingContact::Client15535AvoidanceOnly, 0},
               {"hidden", FirstStepDying::Hidden, FirstStepDyingContact::Pushed, 0}};
  for (const auto& c : cases) {
    Walker w = walker([&](Calib& k) {
      k.first_step_dying = c.arm;
      k.first_step_dying_contact = c.contact;
    });
    const EntityId d = w.b.put(Team::Red, "Knight", {63000 + 300 * 18, 150012 + 200 * 18});
    auto& doomed = w.b.st->scratch.move_doomed;
    doomed.resize(w.b.st->ents.slot_count(), 0);
    doomed[d.index] = 1;
    first_step(w, {}, {});
    EXPECT_EQ(w.b.st->ents.push_neighbours[w.u.index], c.neighbours) << c.why;
  }
}

TEST(MovePassExtras, TheExtraBodiesAfterTheSlots) {
  // In a first update: the dying rows as given (met by avoidance alone under avoidance_only),
  // the mount bodies, one static body per blocker; then, under the blocker arm, each death bomb
  // on its fuse. Spells that are no bomb, a bomb with no radius and a burnt fuse give none.
  using move16402::Body;
  const auto fields = [](const Body& b) {
    return std::tuple(b.facing.x, b.facing.y, b.pos.x, b.pos.y, b.index_pos.x, b.index_pos.y, b.radius, b.mass,
                      b.offset, b.seq, b.team, b.layer, b.mobile, b.alive, b.collidable, b.heading_counts,
                      b.avoid_static, b.group_walker);
  };
  const auto stand = [](Vec2 at, std::int32_t radius, std::uint8_t team, std::uint8_t layer, bool group) {
    Body b;
    b.pos = b.index_pos = at;
    b.radius = radius;
    b.team = team;
    b.layer = layer;
    b.seq = UINT32_MAX;
    b.collidable = true;
    b.group_walker = group;
    return b;
  };
  for (const bool avoidance_only : {false, true}) {
    auto b = combat_test::board(
        [](CardDb& db) {
          CardDef& fire = combat_test::card(db, "Fireball");  // a spell with a radius, but no bomb
          fire.collision_radius = 900;
          if (!fire.spell) fire.spell = combat_test::card(db, "Zap").spell;
          CardDef& zap = combat_test::card(db, "Zap");  // summon-only with no radius
          zap.summon_only = true;
          zap.collision_radius = 0;
        },
        [&](Calib& k) {
          k.first_step_dying = FirstStepDying::Seen;
          if (avoidance_only) k.first_step_dying_contact = FirstStepDyingContact::Client15535AvoidanceOnly;
          k.death_bomb_avoidance = DeathBombAvoidance::Client15535StaticBlocker;
        });
    BattleState& st = *b.st;
    Body row;
    row.pos = row.index_pos = Vec2{100, 200};
    row.radius = 300;
    row.seq = 7;
    row.mobile = row.alive = row.collidable = true;
    Body mount = row;
    mount.seq = 8;
    st.scratch.mount_bodies = {mount};
    const move16402::Blocker blockers[] = {{1000, 2000, 400, 1, 1, 1}};
    const Body dying[] = {row};
    const Vec2 at{36000, 72000};
    const auto lay = [&](const char* name, std::int32_t fuse_ms) {
      st.spells.push_back(Spell{Team::Red, b.row(name), 11, 100, 0, FlightMotion{at, at, {}, fuse_ms}});
    };
    lay("Fireball", 1500);
    lay("Zap", 1500);
    lay("BalloonBomb", 0);
    lay("BalloonBomb", 1500);
    std::vector<Body> bodies;
    move16402::add_extra_bodies(st, bodies, move16402::ExtraBodies{true, blockers, dying});
    ASSERT_EQ(bodies.size(), 4u) << avoidance_only;
    Body seen = row;
    seen.alive = !avoidance_only;
    EXPECT_EQ(fields(bodies[0]), fields(seen)) << avoidance_only;
    EXPECT_EQ(fields(bodies[1]), fields(mount)) << avoidance_only;
    EXPECT_EQ(fields(bodies[2]), fields(stand({1000, 2000}, 400, 1, 1, true))) << avoidance_only;
    const std::int32_t r = b.db->card(b.row("BalloonBomb")).collision_radius;
    ASSERT_GE(r, 18);
    EXPECT_EQ(fields(bodies[3]), fields(stand({at.x / 18, at.y / 18}, r / 18, 1, 0, false))) << avoidance_only;
  }
}

// A bomb lying out its fuse, as a dying Balloon leaves it: a static obstacle to the walkers'
// avoidance under the blocker arm, walked through under the other, never a push.
TEST(MovePassExtras, AFusedDeathBombIsAvoidedUnderTheBlockerArmOnly) {
  const struct {
    const char* why;
    DeathBombAvoidance arm;
    std::int32_t fuse_ms;
    const char* card;
    bool turned;
  } cases[] = {
      {"blocker arm, fuse burning", DeathBombAvoidance::Client15535StaticBlocker, 1500, "BalloonBomb", true},
      {"blocker arm, fuse burnt", DeathBombAvoidance::Client15535StaticBlocker, 0, "BalloonBomb", false},
      {"blocker arm, a spell that is no bomb", DeathBombAvoidance::Client15535StaticBlocker, 1500, "Fireball", false},
      {"no bomb bodies", DeathBombAvoidance::None, 1500, "BalloonBomb", false},
  };
  for (const auto& c : cases) {
    const auto calib = [&](Calib& k) { k.death_bomb_avoidance = c.arm; };
    Walker w = walker(calib), alone = walker(calib);
    BattleState& st = *w.b.st;
    const std::uint32_t u = w.u.index;
    const Vec2 start = st.ents.pos[u];
    const Vec2 at{start.x, start.y + 800 * 18};
    st.spells.push_back(Spell{Team::Red, w.b.row(c.card), 11, 100, 0, FlightMotion{at, at, {}, c.fuse_ms}});
    // The bomb keeps its fuse: no Projectile phase runs here.
    bool turned = false;
    for (int t = 0; t < 30; ++t) {
      move_test::tick(st);
      move_test::tick(*alone.b.st);
      turned = turned || st.ents.pos[u] != alone.b.st->ents.pos[alone.u.index];
      EXPECT_EQ(st.ents.push_neighbours[u], 0) << c.why;
    }
    EXPECT_EQ(turned, c.turned) << c.why;
    EXPECT_GT(st.ents.pos[u].y, start.y + 800 * 18) << c.why;  // walking on, round it or through it
  }
}

// A hero holding still to cast, straight ahead of the walker and heading its way: its heading
// counts as a walker's, so the walker's avoidance lets it be, unless the cast-hold arm leaves a
// casting hero's heading uncounted while its hold runs.
TEST(MovePassExtras, ACastingHerosHeadingIsUncountedUnderTheCastHoldArm) {
  const struct {
    const char* why;
    CastHoldHeading arm;
    bool casting;
    std::int32_t stun_ms;
    bool avoided;
  } cases[] = {
      {"counted", CastHoldHeading::Counted, true, 300, false},
      {"uncounted while the hold runs", CastHoldHeading::Client15535NotCounted, true, 300, true},
      {"uncounted arm, hold over", CastHoldHeading::Client15535NotCounted, true, 0, false},
      {"uncounted arm, stunned but not casting", CastHoldHeading::Client15535NotCounted, false, 300, false},
  };
  for (const auto& c : cases) {
    Walker w = walker([&](Calib& k) { k.cast_hold_heading = c.arm; });
    BattleState& st = *w.b.st;
    const Vec2 start = st.ents.pos[w.u.index];
    const EntityId hero = w.b.put(Team::Blue, "Knight", {start.x, start.y + 700 * 18});
    st.ents.facing[w.u.index] = Vec2{0, 256};
    st.ents.facing[hero.index] = Vec2{0, 256};
    st.ents.stun_ms[hero.index] = c.stun_ms;
    HeroUnit h;
    h.id = hero;
    h.casting = c.casting;
    st.hero_units.push_back(h);
    EXPECT_EQ(move16402::Body::of_entity(st, hero.index).heading_counts, !c.avoided) << c.why;
    first_step(w, {}, {});
    EXPECT_EQ(st.ents.avoid_offset[w.u.index] != 0, c.avoided) << c.why;
  }
}

// Columns of Knights walking up the lanes to the towers behind heroes that stop now and then to
// cast: the walkers run into a hero while it holds.
struct CastColumn {
  combat_test::Board b;
  EntityId hero;
  explicit CastColumn(CastHoldHeading arm)
      : b(combat_test::board(
            [](CardDb& db) {
              AbilityDef a;
              a.cast_ms = 1000;
              combat_test::card(db, "Valkyrie").ability = a;
            },
            [&](Calib& k) { k.cast_hold_heading = arm; })) {
    b.st->cards = combat_test::let_through(*b.st, b.row("Valkyrie"));
    for (const std::int32_t x : {63000, 261000}) {
      const EntityId h = b.put(Team::Blue, "Valkyrie", {x, 150012});
      if (x == 63000) hero = h;
      HeroUnit unit;
      unit.id = h;
      b.st->hero_units.push_back(unit);
      for (std::int32_t k = 1; k <= 3; ++k) b.put(Team::Blue, "Knight", {x + 300 * k, 150012 - 1400 * 18 * k});
    }
  }
};

// Every 30 ticks each idle hero starts a cast.
void cast_now_and_then(BattleState& st, std::mt19937&) {
  if (st.tick % 30 != 5) return;
  for (const HeroUnit& h : st.hero_units)
    if (st.ents.is_live(h.id) && st.ents.attack_phase[h.id.index] == AttackPhase::Idle)
      st.start_ability(h.id.index, h.id.generation);
}

TEST(MovePassExtras, BattlesWithCastingHeroesUnderTheCastHoldArmLoadAtRandomTicksAndRunOnAlike) {
  // The arm changes the walk behind a casting hero, and only once a hero has cast.
  CastColumn counted(CastHoldHeading::Counted), uncounted(CastHoldHeading::Client15535NotCounted);
  std::mt19937 r1(1), r2(1);
  const auto h1 = combat_test::hashes_until(*counted.b.st, 300, r1, cast_now_and_then);
  const auto h2 = combat_test::hashes_until(*uncounted.b.st, 300, r2, cast_now_and_then);
  ASSERT_EQ(h1.size(), h2.size());
  std::size_t parted = 0;
  while (parted < h1.size() && h1[parted] == h2[parted]) ++parted;
  EXPECT_GT(parted, 5u);
  EXPECT_LT(parted, h1.size());
  for (const unsigned seed : {7u, 21u, 33u}) {
    CastColumn c(CastHoldHeading::Client15535NotCounted);
    std::mt19937 rnd(seed);
    const auto save_at = static_cast<std::uint32_t>(10 + rnd() % 150);
    bool held = false;  // a hero cast out its hold after the save
    const auto watch = [&](const BattleState& s) {
      for (const HeroUnit& h : s.hero_units)
        held |= s.ents.is_live(h.id) && move16402::casting_hold_runs(s, h.id.index);
    };
    EXPECT_TRUE(combat_test::reloads_alike(c.b, *c.b.st, save_at, save_at + 150, rnd, cast_now_and_then, watch))
        << "seed " << seed;
    EXPECT_TRUE(held) << "seed " << seed;
  }
}

// A bomb the walker stands on is met by no separation scan, in a first update as in the tick's pass.
TEST(MovePassExtras, ADeathBombPushesNobody) {
  Walker w = walker([](Calib& k) { k.death_bomb_avoidance = DeathBombAvoidance::Client15535StaticBlocker; });
  BattleState& st = *w.b.st;
  const Vec2 at = st.ents.pos[w.u.index];
  st.spells.push_back(Spell{Team::Red, w.b.row("BalloonBomb"), 11, 100, 0, FlightMotion{at, at, {}, 1500}});
  const Vec2 step = first_step(w, {}, {});
  EXPECT_EQ(st.ents.push_neighbours[w.u.index], 0);
  EXPECT_NE(st.ents.avoid_offset[w.u.index], 0);  // but its avoidance met it
  EXPECT_GT(step.y, 0);
}

// The pass's working tables serve every battle of the thread: a first update judges a dying
// building by its own battle's buffered hits, never by another battle's last pass.
TEST(MovePassExtras, AFirstUpdateJudgesDyingBuildingsByItsOwnBattlesHits) {
  const struct {
    const char* why;
    bool own_hit;
    bool other_hit;
    std::int32_t neighbours;  // 1: the Cannon is a body the Knight meets
  } cases[] = {
      {"no hit anywhere", false, false, 1},
      {"the other battle's Cannon is dying", false, true, 1},
      {"its own Cannon is dying", true, false, 0},
  };
  const combat_test::CalibEdit doomed_static = [](Calib& k) {
    k.dying_unit_visibility = DyingUnitVisibility::ClientDoomedStatic;
  };
  for (const auto& c : cases) {
    auto mine = combat_test::board({}, doomed_static);
    auto other = combat_test::board({}, doomed_static);
    const Vec2 at{166500, 360000};
    const EntityId cannon = mine.put(Team::Red, "Cannon", at);
    const EntityId twin = other.put(Team::Red, "Cannon", at);
    ASSERT_EQ(cannon.index, twin.index);
    // A Knight pressed against the Cannon, 100 millitiles into it.
    const std::int32_t reach = mine.st->ents.radius[cannon.index] + 500 * 18 - 100 * 18;
    const EntityId k = mine.put(Team::Blue, "Knight", {at.x, at.y - reach});
    const auto dying = [](combat_test::Board& b, EntityId id) {
      b.st->dmg.hits.push_back(Hit{id, b.st->ents.hp[id.index], false, false});
    };
    if (c.own_hit) dying(mine, cannon);
    if (c.other_hit) dying(other, twin);
    // Each battle's tick pass, the other battle's last, then this battle's first update.
    mine.st->phase_path16402_for(std::nullopt, {}, {}, {});
    other.st->phase_path16402_for(std::nullopt, {}, {}, {});
    const std::uint32_t slots[] = {k.index};
    mine.st->phase_path16402_for(std::span<const std::uint32_t>(slots), {}, {}, {});
    EXPECT_EQ(mine.st->ents.push_neighbours[k.index], c.neighbours) << c.why;
  }
}

TEST(MovePassExtras, DashersAndLeapersAreNoBodiesAndMeetNone) {
  const struct {
    const char* why;
    bool dashing, jumping;
    std::int32_t neighbours;
  } cases[] = {{"walking", false, false, 1}, {"dashing", true, false, 0}, {"leaping", false, true, 0}};
  for (const auto& c : cases) {
    auto b = combat_test::board();
    b.clear_towers();
    BattleState& st = *b.st;
    // The MegaKnight is created first; the Knight overlapping it moves after it.
    const EntityId mk = b.put(Team::Blue, "MegaKnight", {166500, 180000});
    const EntityId k = b.put(Team::Blue, "Knight", {166500 + 300 * 18, 180000});
    if (c.dashing) {
      st.ents.dash_state[mk.index] = DashState::Dashing;
      st.ents.dash_goal[mk.index] = Vec2{166500, 270000};
    }
    if (c.jumping) st.ents.route[mk.index] = {Vec2{166500, 270000}};
    st.ents.jumping[mk.index] = c.jumping;
    st.phase_path16402_for(std::nullopt, {}, {}, {});
    EXPECT_EQ(st.ents.push_neighbours[mk.index], c.neighbours) << c.why;
    EXPECT_EQ(st.ents.push_neighbours[k.index], c.neighbours) << c.why;
  }
}

TEST(MovePassExtras, LadderPathRequestsFollowTheirArm) {
  const struct {
    const char* why;
    LadderPathRequest arm;
    bool asked;  // a ladder_asks record owed
    bool routed;
  } cases[] = {
      {"ladder end", LadderPathRequest::LadderEnd, false, false},
      {"on ladder", LadderPathRequest::Client15535OnLadder, false, true},
      {"on release, nothing owed", LadderPathRequest::Client15535OnRelease, false, false},
      {"on release, owed", LadderPathRequest::Client15535OnRelease, true, true},
  };
  for (const auto& c : cases) {
    auto b = combat_test::board({}, [&](Calib& k) { k.ladder_path_request = c.arm; });
    BattleState& st = *b.st;
    const EntityId k = b.put(Team::Blue, "Knight", {63000, 150012});
    ASSERT_TRUE(st.arm_ladder(k.index, {3500, 8000}, 200, Team::Red, false));
    if (c.asked) st.ladder_asks.emplace_back(k, true, std::nullopt);
    st.phase_path16402_for(std::nullopt, {}, {}, {});
    ASSERT_TRUE(st.ents.push_active[k.index]) << c.why;
    EXPECT_EQ(!st.ents.route[k.index].empty(), c.routed) << c.why;
    if (c.asked) {
      ASSERT_EQ(st.ladder_asks.size(), 1u);
      EXPECT_FALSE(std::get<1>(st.ladder_asks[0]));
      EXPECT_TRUE(std::get<2>(st.ladder_asks[0]).has_value());
    }
  }
}

// A knocked Knight that may ask: not attacking, not waiting to retarget, not deploying, not
// held, not flying, and under on_ladder not already in reach of its goal.
TEST(MovePassExtras, OnlyAFreeUnitMakesALadderRequest) {
  using Edit = std::function<void(BattleState&, EntityId)>;
  const struct {
    const char* why;
    Edit edit;
    bool routed;
  } cases[] = {
      {"free", [](BattleState&, EntityId) {}, true},
      {"attacking", [](BattleState& st, EntityId k) { st.ents.attack_phase[k.index] = AttackPhase::Windup; }, false},
      {"waiting to retarget", [](BattleState& st, EntityId k) { st.ents.retarget_wait[k.index] = 1; }, false},
      {"deploying", [](BattleState& st, EntityId k) { st.ents.deploy_ms[k.index] = 500; }, false},
      {"held", [](BattleState& st, EntityId k) { st.ents.stun_ms[k.index] = 500; }, false},
      {"flying", [](BattleState& st, EntityId k) { st.ents.flying[k.index] = true; }, false},
  };
  for (const LadderPathRequest arm : {LadderPathRequest::Client15535OnLadder, LadderPathRequest::Client15535OnRelease}) {
    for (const auto& c : cases) {
      auto b = combat_test::board({}, [&](Calib& k) { k.ladder_path_request = arm; });
      BattleState& st = *b.st;
      const EntityId k = b.put(Team::Blue, "Knight", {63000, 150012});
      ASSERT_TRUE(st.arm_ladder(k.index, {3500, 8000}, 200, Team::Red, false));
      st.ladder_asks.emplace_back(k, true, std::nullopt);
      c.edit(st, k);
      st.phase_path16402_for(std::nullopt, {}, {}, {});
      EXPECT_EQ(!st.ents.route[k.index].empty(), c.routed) << c.why << " " << static_cast<int>(arm);
      EXPECT_EQ(st.ents.route_goal[k.index].has_value(), c.routed) << c.why << " " << static_cast<int>(arm);
    }
  }
  // A goal already in reach is asked for under on_release only.
  for (const LadderPathRequest arm : {LadderPathRequest::Client15535OnLadder, LadderPathRequest::Client15535OnRelease}) {
    auto b = combat_test::board({}, [&](Calib& k) { k.ladder_path_request = arm; });
    BattleState& st = *b.st;
    const EntityId k = b.put(Team::Blue, "Knight", {63000, 150012});
    const EntityId foe = b.put(Team::Red, "Knight", {63000 + 9000, 150012 + 18000});
    st.ents.target[k.index] = foe;
    ASSERT_TRUE(st.arm_ladder(k.index, {3500, 8000}, 200, Team::Red, false));
    st.ladder_asks.emplace_back(k, true, std::nullopt);
    st.phase_path16402_for(std::nullopt, {}, {}, {});
    EXPECT_EQ(st.ents.route_goal[k.index].has_value(), arm == LadderPathRequest::Client15535OnRelease)
        << static_cast<int>(arm);
  }
  // A unit cooling down is attacking under progress_credit only.
  for (const AttackCycle cycle : {AttackCycle::ProgressCredit, AttackCycle::WindupLoadTime}) {
    auto b = combat_test::board({}, [&](Calib& k) {
      k.ladder_path_request = LadderPathRequest::Client15535OnLadder;
      if (cycle == AttackCycle::ProgressCredit) return;
      k.attack_cycle = cycle;
      k.variable_damage = VariableDamage::NotModelled;
      k.load_first_hit = LoadFirstHit::None;
      k.attack_pushback = AttackPushback::None;
    });
    BattleState& st = *b.st;
    const EntityId k = b.put(Team::Blue, "Knight", {63000, 150012});
    ASSERT_TRUE(st.arm_ladder(k.index, {3500, 8000}, 200, Team::Red, false));
    st.ents.attack_phase[k.index] = AttackPhase::Cooldown;
    st.phase_path16402_for(std::nullopt, {}, {}, {});
    EXPECT_EQ(st.ents.route_goal[k.index].has_value(), cycle == AttackCycle::WindupLoadTime) << static_cast<int>(cycle);
  }
  // A dead target gives way to the default tower.
  auto b = combat_test::board({}, [](Calib& k) { k.ladder_path_request = LadderPathRequest::Client15535OnRelease; });
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Blue, "Knight", {63000, 150012});
  const EntityId gone = b.put(Team::Red, "Knight", {63000, 150012 + 90000});
  st.ents.target[k.index] = gone;
  st.ents.remove(gone);
  ASSERT_TRUE(st.arm_ladder(k.index, {3500, 8000}, 200, Team::Red, false));
  st.ladder_asks.emplace_back(k, true, std::nullopt);
  st.phase_path16402_for(std::nullopt, {}, {}, {});
  ASSERT_EQ(st.ladder_asks.size(), 1u);
  const std::optional<EntityId> goal = std::get<2>(st.ladder_asks[0]);
  ASSERT_TRUE(goal);
  EXPECT_TRUE(st.ents.kind[goal->index] == EntityKind::KingTower || st.ents.kind[goal->index] == EntityKind::PrincessTower);
}

TEST(MovePassExtras, ALadderRequestsGoalCellIsInRangePlusItsOwnRadius) {
  // The Knight at (3500, 8334) millitiles, a foe on the centre of cell (7, 24) at (3750, 12250):
  // range 1200 and own radius 500 reach cells (6, 21) and (7, 21), equally near the Knight, and
  // the scan from the left takes (6, 21). Range alone would end a row later.
  auto b = combat_test::board({}, [](Calib& k) { k.ladder_path_request = LadderPathRequest::Client15535OnLadder; });
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Blue, "Knight", {63000, 150012});
  const EntityId foe = b.put(Team::Red, "Knight", {3750 * 18, 12250 * 18});
  st.ents.target[k.index] = foe;
  ASSERT_TRUE(st.arm_ladder(k.index, {3500, 8000}, 200, Team::Red, false));
  st.phase_path16402_for(std::nullopt, {}, {}, {});
  EXPECT_EQ(st.ents.route_goal[k.index], (Vec2{6, 21}));
  // A building boxing that cell demotes it for a ground foe, not for a flying one.
  for (const bool flying : {false, true}) {
    auto f = combat_test::board({}, [](Calib& cal) { cal.ladder_path_request = LadderPathRequest::Client15535OnLadder; });
    BattleState& fs = *f.st;
    const EntityId u = f.put(Team::Blue, "Knight", {63000, 150012});
    const EntityId g = f.put(Team::Red, "Knight", {3750 * 18, 12250 * 18});
    fs.ents.flying[g.index] = flying;
    f.put(Team::Red, "Cannon", {3500 * 18, 10750 * 18});
    fs.ents.target[u.index] = g;
    ASSERT_TRUE(fs.arm_ladder(u.index, {3500, 8000}, 200, Team::Red, false));
    fs.phase_path16402_for(std::nullopt, {}, {}, {});
    ASSERT_TRUE(fs.ents.route_goal[u.index]) << flying;
    EXPECT_EQ(*fs.ents.route_goal[u.index] == (Vec2{6, 21}), flying) << flying;
  }
}

TEST(MovePassExtras, ARouteCrossesTheRiverOnlyForAJumper) {
  // A Knight in the middle of its half, its foe straight across the river, planning as it walks or
  // as a ladder asks: a walker's route bends to a bridge, a jumper's runs straight over.
  const struct {
    const char* why;
    bool jump, hovering;
    HoveringWaterRule rule;
    bool straight;
  } cases[] = {
      {"walker", false, false, HoveringWaterRule::PricedWaterNoHop, false},
      {"jumper", true, false, HoveringWaterRule::PricedWaterNoHop, true},
      {"hovering, priced water", false, true, HoveringWaterRule::PricedWaterNoHop, true},
      {"hovering, walker rule", false, true, HoveringWaterRule::Walker, false},
  };
  for (const auto& c : cases) {
    for (const bool ladder : {true, false}) {
      auto b = combat_test::board(
          [&](CardDb& db) {
            CardDef& knight = combat_test::card(db, "Knight");
            if (c.jump) knight.jump = JumpDef{};
            knight.hovering = c.hovering;
          },
          [&](Calib& k) {
            k.ladder_path_request = LadderPathRequest::Client15535OnLadder;
            k.hovering_water_rule = c.rule;
          });
      b.clear_towers();
      BattleState& st = *b.st;
      const Vec2 from{157500, 216000};
      const EntityId k = b.put(Team::Blue, "Knight", from);
      st.ents.target[k.index] = b.put(Team::Red, "Knight", {157500, 360000});
      if (ladder) {
        ASSERT_TRUE(st.arm_ladder(k.index, {8750, 11000}, 200, Team::Red, false));
      }
      st.phase_path16402_for(std::nullopt, {}, {}, {});
      ASSERT_FALSE(st.ents.route[k.index].empty()) << c.why << ladder;
      std::int32_t widest = 0;
      for (const Vec2 p : st.ents.route[k.index]) widest = std::max(widest, std::abs(p.x - from.x));
      EXPECT_EQ(widest < 36000, c.straight) << c.why << " " << ladder << " " << widest;
    }
  }
}

TEST(MovePassExtras, LadderRequestsKeepAGoodRouteAndTheirRecord) {
  const Vec2 fake{1, 1};
  {
    // on_ladder: a route whose goal cell holds rides out the ladder; with no route the unit plans.
    auto b = combat_test::board({}, [](Calib& k) { k.ladder_path_request = LadderPathRequest::Client15535OnLadder; });
    BattleState& st = *b.st;
    const EntityId k = b.put(Team::Blue, "Knight", {63000, 150012});
    ASSERT_TRUE(st.arm_ladder(k.index, {3500, 8000}, 200, Team::Red, false));
    st.phase_path16402_for(std::nullopt, {}, {}, {});
    ASSERT_FALSE(st.ents.route[k.index].empty());
    st.ents.route[k.index] = {fake};
    st.phase_path16402_for(std::nullopt, {}, {}, {});
    EXPECT_EQ(st.ents.route[k.index], std::vector<Vec2>{fake});
    st.ents.route[k.index].clear();
    st.phase_path16402_for(std::nullopt, {}, {}, {});
    EXPECT_FALSE(st.ents.route[k.index].empty());
    ASSERT_TRUE(st.ents.push_active[k.index]);
  }
  // on_release: a request clears the owed flag and records its goal; the same goal is not asked
  // again unless owed.
  auto b = combat_test::board({}, [](Calib& k) { k.ladder_path_request = LadderPathRequest::Client15535OnRelease; });
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Blue, "Knight", {63000, 150012});
  ASSERT_TRUE(st.arm_ladder(k.index, {3500, 8000}, 200, Team::Red, false));
  st.ladder_asks.emplace_back(k, false, std::nullopt);  // not owed, but no goal recorded yet
  st.phase_path16402_for(std::nullopt, {}, {}, {});
  ASSERT_FALSE(st.ents.route[k.index].empty());
  ASSERT_EQ(st.ladder_asks.size(), 1u);
  const std::optional<EntityId> goal = std::get<2>(st.ladder_asks[0]);
  ASSERT_TRUE(goal);
  st.ents.route[k.index].clear();
  st.phase_path16402_for(std::nullopt, {}, {}, {});
  EXPECT_TRUE(st.ents.route[k.index].empty());
  st.ladder_asks[0] = LadderAsk{k, true, goal};
  st.phase_path16402_for(std::nullopt, {}, {}, {});
  EXPECT_FALSE(st.ents.route[k.index].empty());
  EXPECT_FALSE(std::get<1>(st.ladder_asks.at(0)));
  ASSERT_TRUE(st.ents.push_active[k.index]);
}

}  // namespace move_pass_extras_test
}  // namespace kobrant
