// Dashes in the move pass: the trigger and its blocked first sight, the stand, the range dash's
// half-steps and the timed jump's fixed blow tick, the blows and the reset of ended dashes.
#include <gtest/gtest.h>

#include <random>

#include "card/level.hpp"
#include "combat_support.hpp"
#include "move_support.hpp"
#include "reload_support.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "state/records_effects.hpp"

namespace kobrant {
namespace move_dash_test {

// A dasher of the named card and a Red Knight `gap` millitiles straight ahead, alone on the board.
struct Duel {
  combat_test::Board b;
  EntityId dasher;
  EntityId knight;
};

Duel duel(const char* card, std::int32_t gap, const combat_test::CalibEdit& calib = {}) {
  Duel d{combat_test::board({}, calib), {}, {}};
  d.b.clear_towers();
  // On a column's centre and on multiples of 18, so every step runs straight along y.
  d.dasher = d.b.put(Team::Blue, card, {166500, 150012});
  d.knight = d.b.put(Team::Red, "Knight", {166500, 150012 + gap * 18});
  d.b.st->ents.target[d.dasher.index] = d.knight;
  return d;
}

using move_test::hits_on;
using move_test::tick;

std::int32_t scaled(const Duel& d, std::int32_t v) {
  const auto pct = level_multiplier(*d.b.db, d.b.st->ents.card[d.dasher.index], d.b.st->ents.level[d.dasher.index]);
  return v * *pct / 100;
}

TEST(MoveDash, RangeDashStandsItsCooldownThenStrikesOnTheHalfStepThatReaches) {
  Duel d = duel("Bandit", 5000);
  BattleState& st = *d.b.st;
  const std::uint32_t u = d.dasher.index;
  // First sight within reach: it stands at once, for cooldown / tick ms ticks in all.
  tick(st);
  ASSERT_EQ(st.ents.dash_state[u], DashState::Standing);
  EXPECT_EQ(st.ents.dash_mark[u], 15u);
  EXPECT_EQ(st.scratch.walk_step[u], 0);
  // Facing the centre of its goal cell, 1100 short of the Knight.
  EXPECT_EQ(st.ents.facing[u], (Vec2{0, 256}));
  EXPECT_EQ(move16402::dash_goal_native({9250, 8334}, {9250, 13334}, 1100), (Vec2{9250, 12250}));
  while (st.ents.dash_state[u] == DashState::Standing) {
    EXPECT_EQ(st.scratch.path_steps[u], Vec2{});
    tick(st);
  }
  // The entry tick: dashing, its route dropped, no step yet.
  EXPECT_EQ(st.tick, 16u);
  EXPECT_EQ(st.ents.dash_state[u], DashState::Dashing);
  EXPECT_EQ(st.ents.dash_mark[u], 15u);
  EXPECT_EQ(st.ents.dash_immune_until[u], UINT32_MAX);
  EXPECT_EQ(st.scratch.path_steps[u], Vec2{});
  EXPECT_TRUE(st.ents.route[u].empty());
  // Two half-steps of 250 a tick until the Knight is within range and both radii (1850 apart).
  std::int32_t travelled = 0;
  while (st.ents.dash_state[u] == DashState::Dashing) {
    st.ents.attack_load_ms[u] = 777;  // the dash's end reloads it
    tick(st);
    travelled += st.scratch.path_steps[u].y / 18;
    EXPECT_EQ(st.scratch.walk_step[u], 0);
  }
  EXPECT_EQ(travelled, 3250);  // 13 half-steps: the last tick took no second one
  EXPECT_EQ(st.scratch.path_steps[u], (Vec2{0, 250 * 18}));
  const auto hits = hits_on(st, d.knight);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].amount, scaled(d, 320));
  // The ended dash resets the attack and keeps the immunity for its own time.
  EXPECT_FALSE(st.ents.dash_target[u].has_value());
  EXPECT_EQ(st.ents.attack_phase[u], AttackPhase::Idle);
  EXPECT_EQ(st.ents.attack_load_ms[u], std::max(st.db().card(st.ents.card[u]).load_time_ms, 0));
  EXPECT_EQ(st.ents.dash_immune_until[u], st.tick - 1 + 100 / 50);
}

// On the tick it sets off, a dasher is no body to the units that move after it.
TEST(MoveDash, ADasherSettingOffIsNoBodyToTheUnitsAfterIt) {
  Duel d = duel("Bandit", 5000);
  BattleState& st = *d.b.st;
  const std::uint32_t u = d.dasher.index;
  while (st.tick + 1 < 16) tick(st);
  ASSERT_EQ(st.ents.dash_state[u], DashState::Standing);
  const Vec2 at = st.ents.pos[u];
  const EntityId mate = d.b.put(Team::Blue, "Knight", {at.x - 300 * 18, at.y});
  st.ents.deploy_ms[mate.index] = 0;
  tick(st);
  ASSERT_EQ(st.ents.dash_state[u], DashState::Dashing);
  EXPECT_EQ(st.ents.push_neighbours[mate.index], 0);
}

TEST(MoveDash, AStandingDasherFacesItsGoalCell) {
  Duel d = duel("Bandit", 4000);
  BattleState& st = *d.b.st;
  st.ents.pos[d.knight.index].x += 18 * 4000;  // off to the right as far as ahead: beyond the 4700 edge to edge
  tick(st);
  const std::uint32_t u = d.dasher.index;
  ASSERT_EQ(st.ents.dash_state[u], DashState::Standing);
  const Vec2 at{st.ents.pos[u].x / 18, st.ents.pos[u].y / 18};
  const Vec2 k{st.ents.pos[d.knight.index].x / 18, st.ents.pos[d.knight.index].y / 18};
  const std::int32_t reach = (st.ents.radius[u] + st.ents.radius[d.knight.index]) / 18;
  EXPECT_EQ(st.ents.facing[u], move16402::heading_to(at, move16402::dash_goal_native(at, k, reach)));
  EXPECT_GT(st.ents.facing[u].x, 0);
}

TEST(MoveDash, ADasherThatDoesNotMoveKeepsItsFacing) {
  // Its goal where it stands and its target out of range: the dash ends with no step.
  Duel d = duel("Bandit", 9000);
  BattleState& st = *d.b.st;
  const std::uint32_t u = d.dasher.index;
  st.ents.dash_state[u] = DashState::Dashing;
  st.ents.dash_target[u] = d.knight;
  st.ents.dash_goal[u] = st.ents.pos[u];
  st.ents.facing[u] = Vec2{256, 0};
  tick(st);
  EXPECT_EQ(st.scratch.path_steps[u], Vec2{});
  EXPECT_EQ(st.ents.facing[u], (Vec2{256, 0}));
}

TEST(MoveDash, ATargetFirstSeenTooNearIsWalkedToAndNeverDashedAt) {
  // 600 + 500 + 3500 edge to edge is the minimum; 4000 is inside it.
  Duel d = duel("Bandit", 4000);
  BattleState& st = *d.b.st;
  const std::uint32_t u = d.dasher.index;
  for (int i = 0; i < 20; ++i) {
    tick(st);
    ASSERT_EQ(st.ents.dash_state[u], DashState::None) << i;
  }
  EXPECT_TRUE(st.ents.dash_blocked[u]);
  EXPECT_GT(st.ents.pos[u].y, 150012);  // it walked
}

TEST(MoveDash, FirstSightOnTheNextTickStandsFirst) {
  Duel d = duel("Bandit", 5000, [](Calib& c) { c.dash_first_sight_trigger = DashFirstSightTrigger::NextTick; });
  BattleState& st = *d.b.st;
  const std::uint32_t u = d.dasher.index;
  tick(st);
  EXPECT_EQ(st.ents.dash_state[u], DashState::None);
  EXPECT_EQ(st.scratch.walk_step[u], 0);
  tick(st);
  EXPECT_EQ(st.ents.dash_state[u], DashState::Standing);
  EXPECT_EQ(st.ents.dash_mark[u], 16u);
}

TEST(MoveDash, TimedJumpStrikesOnItsFixedTickSplashesAndPushes) {
  // Edge to edge 750 + 500 + 3500 is the minimum; 5000 + 500 the maximum.
  Duel d = duel("MegaKnight", 5200);
  BattleState& st = *d.b.st;
  const std::uint32_t u = d.dasher.index;
  while (st.ents.dash_state[u] != DashState::Dashing) tick(st);
  const std::uint32_t entry = st.ents.dash_mark[u];
  EXPECT_EQ(entry, 900 / 50 - 1u);
  // A timed jump takes its first step on its entry tick.
  EXPECT_EQ(st.scratch.path_steps[u], (Vec2{0, 250 * 18}));
  std::uint32_t blow = 0;
  while (st.ents.dash_state[u] == DashState::Dashing) {
    const std::size_t before = st.dmg.hits.size();
    tick(st);
    if (st.dmg.hits.size() > before) {
      EXPECT_EQ(blow, 0u);
      blow = st.tick - 1;
    }
  }
  EXPECT_EQ(blow, entry + 800 / 50);
  EXPECT_EQ(st.tick - 1, blow + 4);  // it ended on the fourth tick after its blow
  const auto hits = hits_on(st, d.knight);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].amount, scaled(d, 444));
  ASSERT_EQ(st.effects.knocks.size(), 1u);
  const auto* push = std::get_if<KnockPush>(&st.effects.knocks[0]);
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(push->id, d.knight);
  EXPECT_EQ(push->strength, 1000);
}

TEST(MoveDash, ABattleWhoseLadderEndedSavesAndLoads) {
  // A ladder ends on its step of 25 backward and keeps that speed in the snapshot.
  Duel d = duel("MegaKnight", 5200);
  BattleState& st = *d.b.st;
  while (st.effects.knocks.empty()) tick(st);
  st.apply_effects();
  const std::uint32_t k = d.knight.index;
  ASSERT_TRUE(st.ents.push_active[k]);
  while (st.ents.push_active[k]) tick(st);
  EXPECT_EQ(st.ents.push_speed[k], -25);
  const auto loaded = BattleState::load(st.save(), d.b.db, st.arena);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->state_hash(false), st.state_hash(false));
}

TEST(MoveDash, AHoldOrALadderStopsTheDashAndResetsTheAttack) {
  struct Case {
    const char* why;
    void (*stop)(BattleState&, std::uint32_t);
  };
  const Case cases[] = {
      {"stun", [](BattleState& st, std::uint32_t u) { st.ents.stun_ms[u] = 500; }},
      {"ladder", [](BattleState& st, std::uint32_t u) { ASSERT_TRUE(st.arm_ladder(u, {9000, 9000}, 200, Team::Red, false)); }},
  };
  for (const Case& c : cases) {
    Duel d = duel("MegaKnight", 5200);
    BattleState& st = *d.b.st;
    const std::uint32_t u = d.dasher.index;
    while (st.ents.dash_state[u] != DashState::Dashing) tick(st);
    st.ents.attack_phase[u] = AttackPhase::Windup;
    c.stop(st, u);
    tick(st);
    EXPECT_EQ(st.ents.dash_state[u], DashState::None) << c.why;
    EXPECT_EQ(st.ents.attack_phase[u], AttackPhase::Idle) << c.why;
    EXPECT_EQ(st.ents.dash_immune_until[u], 0u) << c.why;  // no immune time on this card
    EXPECT_TRUE(hits_on(st, d.knight).empty()) << c.why;
  }
}

// A dasher already dashing at a Red Knight, the Knight created first so that it moves in the
// pass before the dasher does, walking straight at the dasher toward a decoy far behind it.
struct MidDash {
  combat_test::Board b;
  EntityId knight;
  EntityId dasher;
};

MidDash mid_dash(std::int32_t gap, const combat_test::CalibEdit& calib) {
  MidDash m{combat_test::board({}, calib), {}, {}};
  m.b.clear_towers();
  const Vec2 at{166500, 20000 * 18};
  m.knight = m.b.put(Team::Red, "Knight", {at.x, at.y + gap * 18});
  m.dasher = m.b.put(Team::Blue, "Bandit", at);
  const EntityId decoy = m.b.put(Team::Blue, "Knight", {at.x, 6000 * 18});
  Entities& e = m.b.st->ents;
  e.stun_ms[decoy.index] = 100000;
  e.target[m.knight.index] = decoy;
  const std::uint32_t u = m.dasher.index;
  e.target[u] = m.knight;
  e.dash_target[u] = m.knight;
  e.dash_state[u] = DashState::Dashing;
  const Vec2 me{at.x / 18, at.y / 18};
  const Vec2 goal = move16402::dash_goal_native(me, {me.x, me.y + gap}, 1100);
  e.dash_goal[u] = Vec2{goal.x * 18, goal.y * 18};
  return m;
}

TEST(MoveDash, RangeDashTestsItsRangeAgainstTheTargetPointOfTheArm) {
  // 2110 apart: the first half-step leaves 1860 to the Knight's start-of-tick point, outside the
  // 750 + 600 + 500 of range and radii, but some 1826 to where the Knight walked this pass (34
  // nearer, 48 aside, bound for the first waypoint of its route).
  const struct {
    DashRangeTargetPoint arm;
    std::int32_t moved;
  } cases[] = {{DashRangeTargetPoint::StartOfTick, 500}, {DashRangeTargetPoint::Client15535PassPoint, 250}};
  for (const auto& c : cases) {
    MidDash m = mid_dash(2110, [&](Calib& cal) { cal.dash_range_target_point = c.arm; });
    BattleState& st = *m.b.st;
    const Vec2 knight_was = st.ents.pos[m.knight.index];
    const Vec2 was = st.ents.pos[m.dasher.index];
    tick(st);
    ASSERT_EQ(st.ents.pos[m.knight.index], (Vec2{knight_was.x + 48 * 18, knight_was.y - 34 * 18})) << "it walks first";
    EXPECT_EQ(st.ents.pos[m.dasher.index], (Vec2{was.x, was.y + c.moved * 18})) << static_cast<int>(c.arm);
    EXPECT_EQ(st.ents.dash_state[m.dasher.index], DashState::None);
    EXPECT_EQ(hits_on(st, m.knight).size(), 1u);
  }
}

TEST(MoveDash, DashAttackNoneLeavesTheDashBlockUnread) {
  const struct {
    DashAttack arm;
    DashState after;
    bool walked;
  } cases[] = {{DashAttack::ClientDash, DashState::Standing, false}, {DashAttack::None, DashState::None, true}};
  for (const auto& c : cases) {
    Duel d = duel("Bandit", 5000, [&](Calib& cal) { cal.dash_attack = c.arm; });
    BattleState& st = *d.b.st;
    const std::uint32_t u = d.dasher.index;
    tick(st);
    EXPECT_EQ(st.ents.dash_state[u], c.after) << static_cast<int>(c.arm);
    EXPECT_EQ(st.ents.dash_target[u].has_value(), !c.walked);
    EXPECT_EQ(st.ents.pos[u].y > 150012, c.walked);
  }
}

TEST(MoveDash, ATimedJumpFliesOnAfterItsBlowOrHoldsWhereItStruck) {
  // A slow jump is far short of its goal cell on its blow tick.
  const struct {
    TimedJumpBlowStop arm;
    std::int32_t after_blow;
  } cases[] = {{TimedJumpBlowStop::FliesToGoal, 4 * 100}, {TimedJumpBlowStop::Client15535StopsAtBlow, 0}};
  for (const auto& c : cases) {
    Duel d{combat_test::board([](CardDb& db) { combat_test::card(db, "MegaKnight").dash->speed = 100; },
                              [&](Calib& cal) { cal.timed_jump_blow_stop = c.arm; }),
           {}, {}};
    d.b.clear_towers();
    d.dasher = d.b.put(Team::Blue, "MegaKnight", {166500, 150012});
    d.knight = d.b.put(Team::Red, "Knight", {166500, 150012 + 5200 * 18});
    BattleState& st = *d.b.st;
    const std::uint32_t u = d.dasher.index;
    st.ents.target[u] = d.knight;
    // The blow lands far short of the Knight, out of its splash: the tick tells it.
    while (st.ents.dash_state[u] != DashState::Dashing) tick(st);
    while (st.tick <= st.ents.dash_mark[u] + 800 / 50) tick(st);
    const std::int32_t at_blow = st.ents.pos[u].y;
    EXPECT_EQ(at_blow, 150012 + 17 * 100 * 18) << "seventeen steps, the entry's first";
    while (st.ents.dash_state[u] == DashState::Dashing) tick(st);
    EXPECT_EQ(st.ents.pos[u].y - at_blow, c.after_blow * 18) << static_cast<int>(c.arm);
  }
}

TEST(MoveDash, AJumpThatStopsAtItsBlowOverWaterHoldsOnLand) {
  // The goal cell, 1250 short of the Knight, is a river cell; the jump reaches it before its blow.
  const struct {
    TimedJumpBlowStop arm;
    bool wet_after_blow;
  } cases[] = {{TimedJumpBlowStop::FliesToGoal, true}, {TimedJumpBlowStop::Client15535StopsAtBlow, false}};
  for (const auto& c : cases) {
    Duel d{combat_test::board({}, [&](Calib& cal) { cal.timed_jump_blow_stop = c.arm; }), {}, {}};
    d.b.clear_towers();
    d.dasher = d.b.put(Team::Blue, "MegaKnight", {166500, 13000 * 18});
    d.knight = d.b.put(Team::Red, "Knight", {166500, 18200 * 18});
    BattleState& st = *d.b.st;
    const std::uint32_t u = d.dasher.index;
    st.ents.target[u] = d.knight;
    const auto wet = [&] { return (st.arena.bits_at(st.ents.pos[u]) & st.arena.bit_water) != 0; };
    while (hits_on(st, d.knight).empty()) tick(st);
    const Vec2 struck = st.ents.pos[u];
    EXPECT_EQ(wet(), c.wet_after_blow) << static_cast<int>(c.arm);
    while (st.ents.dash_state[u] == DashState::Dashing) {
      tick(st);
      if (st.ents.dash_state[u] == DashState::Dashing) {
        EXPECT_EQ(wet(), c.wet_after_blow) << static_cast<int>(c.arm);
        if (!c.wet_after_blow) { EXPECT_EQ(st.ents.pos[u], struck); }
      }
    }
    EXPECT_FALSE(wet()) << "every jump ends on land";
  }
}

TEST(MoveDash, EveryStopOfARunningDashResetsTheAttackAsABlowWould) {
  struct Case {
    const char* why;
    void (*stop)(BattleState&, std::uint32_t, EntityId);
  };
  const Case cases[] = {
      {"stun", [](BattleState& st, std::uint32_t u, EntityId) { st.ents.stun_ms[u] = 500; }},
      {"knock", [](BattleState& st, std::uint32_t u, EntityId) { st.ents.knock_ms[u] = 300; }},
      {"hook", [](BattleState& st, std::uint32_t u, EntityId by) { st.ents.hooked_by[u] = by; }},
      {"ladder", [](BattleState& st, std::uint32_t u, EntityId) {
         ASSERT_TRUE(st.arm_ladder(u, {9000, 9000}, 200, Team::Red, false));
       }},
  };
  for (const bool dashing : {true, false}) {
    for (const Case& c : cases) {
      Duel d = duel("Bandit", 5000);
      BattleState& st = *d.b.st;
      const std::uint32_t u = d.dasher.index;
      const DashState running = dashing ? DashState::Dashing : DashState::Standing;
      while (st.ents.dash_state[u] != running) tick(st);
      st.ents.attack_phase[u] = AttackPhase::Windup;
      st.ents.attack_ms[u] = 300;
      st.ents.target_locked[u] = true;
      const std::uint32_t immune_before = st.ents.dash_immune_until[u];
      c.stop(st, u, d.knight);
      tick(st);
      const std::string why = std::string(c.why) + (dashing ? " dashing" : " standing");
      EXPECT_EQ(st.ents.dash_state[u], DashState::None) << why;
      EXPECT_TRUE(hits_on(st, d.knight).empty()) << why;
      if (dashing) {
        EXPECT_EQ(st.ents.attack_phase[u], AttackPhase::Idle) << why;
        EXPECT_EQ(st.ents.attack_ms[u], 0) << why;
        EXPECT_EQ(st.ents.attack_load_ms[u], std::max(st.db().card(st.ents.card[u]).load_time_ms, 0)) << why;
        EXPECT_FALSE(st.ents.target_locked[u]) << why;
        EXPECT_EQ(st.ents.dash_immune_until[u], st.tick - 1 + 100 / 50) << why;
      } else {
        // A stand that never moved ends nothing: the attack is left as it was.
        EXPECT_EQ(st.ents.attack_phase[u], AttackPhase::Windup) << why;
        EXPECT_TRUE(st.ents.target_locked[u]) << why;
        EXPECT_EQ(st.ents.dash_immune_until[u], immune_before) << why;
      }
    }
  }
}

TEST(MoveDash, BlowsPushOnlyUnderTheLadderArm) {
  const struct {
    DashPushback arm;
    std::size_t knocks;
  } cases[] = {{DashPushback::ClientLadderFromLanding, 1}, {DashPushback::NotRead, 0}};
  for (const auto& c : cases) {
    Duel m = duel("MegaKnight", 5200, [&](Calib& cal) { cal.dash_pushback = c.arm; });
    move16402::PassLists lists;
    lists.blows = {{m.dasher.index, true, m.knight, m.b.st->ents.pos[m.knight.index]}};
    move16402::after_sweep(*m.b.st, lists);
    EXPECT_EQ(hits_on(*m.b.st, m.knight).size(), 1u);
    EXPECT_EQ(m.b.st->effects.knocks.size(), c.knocks) << static_cast<int>(c.arm);
  }
}

TEST(MoveDash, ABlowOnACrownTowerTakesTheCrownShareWithItsRounding) {
  // A share of 32 per cent leaves a remainder under one half: each rounding lands its own amount.
  const struct {
    const char* card;
    CrownRounding arm;
    std::int32_t add;
  } cases[] = {
      {"Bandit", CrownRounding::CeilKeptShare, 99}, {"Bandit", CrownRounding::Floor, 0},
      {"Bandit", CrownRounding::RoundHalfUp, 50},   {"MegaKnight", CrownRounding::CeilKeptShare, 99},
      {"MegaKnight", CrownRounding::Floor, 0},      {"MegaKnight", CrownRounding::RoundHalfUp, 50},
  };
  for (const auto& c : cases) {
    Duel d{combat_test::board([&](CardDb& db) { combat_test::card(db, c.card).crown_tower_damage_percent = 32; },
                              [&](Calib& cal) { cal.crown_rounding = c.arm; }),
           {}, {}};
    d.dasher = d.b.put(Team::Blue, c.card, {166500, 150012});
    BattleState& st = *d.b.st;
    const EntityId tower = *st.towers[1][1];
    move16402::PassLists lists;
    lists.blows = {{d.dasher.index, true, tower, st.ents.pos[tower.index]}};
    move16402::after_sweep(st, lists);
    const auto hits = hits_on(st, tower);
    ASSERT_EQ(hits.size(), 1u) << c.card;
    EXPECT_EQ(hits[0].amount, (scaled(d, st.db().card(st.ents.card[d.dasher.index]).dash->damage) * 32 + c.add) / 100)
        << c.card << " " << static_cast<int>(c.arm);
  }
}

TEST(MoveDash, BlowsLandInTheirOrderAndASplashNeedsNoLiveTarget) {
  Duel d = duel("Bandit", 5000);
  BattleState& st = *d.b.st;
  const std::uint32_t u = d.dasher.index;
  const Vec2 at = st.ents.pos[d.knight.index];
  move16402::PassLists lists;
  lists.blows = {{u, true, d.knight, at}, {u, true, d.knight, at}};
  move16402::after_sweep(st, lists);
  const auto two = hits_on(st, d.knight);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], two[1]);
  // A blow whose target died deals no single-target hit; a dash with a radius still splashes.
  st.dmg.hits.clear();
  const EntityId gone = d.knight;
  st.ents.remove(gone);
  const EntityId other = d.b.put(Team::Red, "Knight", at);
  lists.blows = {{u, false, gone, at}};
  move16402::after_sweep(st, lists);
  EXPECT_TRUE(st.dmg.hits.empty());
  Duel m = duel("MegaKnight", 5200);
  lists.blows = {{m.dasher.index, false, EntityId{}, m.b.st->ents.pos[m.knight.index]}};
  move16402::after_sweep(*m.b.st, lists);
  EXPECT_EQ(hits_on(*m.b.st, m.knight).size(), 1u);
  EXPECT_TRUE(hits_on(st, other).empty());
}

// A blow that meets its target counts toward an evolved uppercut as an Attack-phase hit does.
TEST(MoveDash, ABlowOnALiveTargetCountsTowardAnEvolvedUppercut) {
  const struct {
    const char* why;
    std::uint8_t every;
    std::vector<bool> live;  // one blow each
    std::uint8_t count;
    bool queued;
  } cases[] = {
      {"every blow, one blow", 1, {true}, 0, true},
      {"every second blow, one blow", 2, {true}, 1, false},
      {"every second blow, two blows", 2, {true, true}, 0, true},
      {"a blow whose target died counts nothing", 1, {false}, 0, false},
  };
  for (const auto& c : cases) {
    Duel d{combat_test::board([&](CardDb& db) {
             EvoDef evo;
             evo.base = *db.find("Knight");
             evo.uppercut = UppercutDef{c.every, 1200, 100, 1500};
             combat_test::card(db, "Bandit").evo = evo;
           }),
           {}, {}};
    d.b.clear_towers();
    d.dasher = d.b.put(Team::Blue, "Bandit", {166500, 150012});
    d.knight = d.b.put(Team::Red, "Knight", {166500, 150012 + 2000 * 18});
    BattleState& st = *d.b.st;
    st.tick = 40;
    move16402::PassLists lists;
    for (const bool live : c.live) lists.blows.push_back({d.dasher.index, live, d.knight, st.ents.pos[d.knight.index]});
    move16402::after_sweep(st, lists);
    const bool counted = c.live.front();
    ASSERT_EQ(st.evo.uppercut_counts.size(), counted ? 1u : 0u) << c.why;
    if (counted) { EXPECT_EQ(st.evo.uppercut_counts[0], (IdU8{d.dasher, c.count})) << c.why; }
    ASSERT_EQ(st.evo.uppercuts.size(), c.queued ? 1u : 0u) << c.why;
    if (c.queued) { EXPECT_EQ(st.evo.uppercuts[0], (UppercutRun{d.knight, 40, 1200, 42, 72, std::nullopt})) << c.why; }
  }
}

// Evolved Bandits that count their dash blows toward an uppercut, against Knights a dash away
// and Giants behind them: saved and loaded at random ticks, the battle runs on alike.
struct Uppercutters {
  combat_test::Board b = combat_test::board([](CardDb& db) {
    EvoDef evo;
    evo.base = *db.find("Knight");
    evo.uppercut = UppercutDef{2, 1500, 100, 1000};
    combat_test::card(db, "Bandit").evo = evo;
  });
  std::vector<EntityId> bandits;
  Uppercutters() {
    b.clear_towers();
    for (std::int32_t k = 0; k < 3; ++k) {
      const std::int32_t x = 60000 + 100000 * k;
      bandits.push_back(b.put(Team::Blue, "Bandit", {x, 150012}));
      b.put(Team::Red, "Knight", {x, 150012 + (5000 + 400 * k) * 18});
      b.put(Team::Red, "Giant", {x + 9000, 300000});
    }
  }
};

TEST(MoveDash, BattlesOfEvolvedDashersLoadedAtRandomTicksRunOnAlike) {
  bool counted = false;  // a dash blow after the save counted toward an uppercut
  for (const unsigned seed : {3u, 17u, 29u}) {
    Uppercutters u;
    BattleState& st = *u.b.st;
    std::mt19937 rnd(seed);
    const auto save_at = static_cast<std::uint32_t>(1 + rnd() % 15);
    // Each bandit's count as the last tick began, and whether it was dashing then.
    std::vector<std::pair<std::optional<std::uint8_t>, bool>> before;
    const auto count_of = [&](const BattleState& s, EntityId id) -> std::optional<std::uint8_t> {
      for (const IdU8& c : s.evo.uppercut_counts)
        if (c.first == id) return c.second;
      return std::nullopt;
    };
    const auto watch = [&](const BattleState& s) {
      for (std::size_t k = 0; k < before.size(); ++k)
        if (before[k].second && count_of(s, u.bandits[k]) != before[k].first) counted = true;
      before.clear();
      for (const EntityId id : u.bandits)
        before.emplace_back(count_of(s, id), s.ents.is_live(id) && s.ents.dash_state[id.index] == DashState::Dashing);
    };
    EXPECT_TRUE(combat_test::reloads_alike(u.b, st, save_at, save_at + 200, rnd,
                                           [](BattleState&, std::mt19937&) {}, watch))
        << "seed " << seed;
  }
  EXPECT_TRUE(counted);
}

TEST(MoveDash, GoalCellIsTheCellOfThePointShortOfTheTarget) {
  const struct {
    Vec2 from, target;
    std::int32_t dist;
    Vec2 want;
  } cases[] = {
      {{8000, 8000}, {8000, 13000}, 1100, {8250, 11750}},  // 11900 lies in row 23
      {{8000, 8000}, {8000, 8000}, 100, {8250, 8250}},     // coinciding points step along +y
      {{100, 100}, {100, 1000}, 2000, {250, -750}},        // short of the edge: the cell below row 0
  };
  for (const auto& c : cases) EXPECT_EQ(move16402::dash_goal_native(c.from, c.target, c.dist), c.want);
}

}  // namespace move_dash_test
}  // namespace kobrant
