// The champions' runs in the move pass: a dash chain's stand, pending run, dash and blow, a warping
// hero carried to its target and what it takes on arrival, the bodies those runs hide, the body a
// dismount leaves for its mount, and the nearest-enemy search the runs pick their victims with.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat_support.hpp"
#include "move_support.hpp"
#include "move/contact.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "path_arms_support.hpp"

namespace kobrant {
namespace move_chain_test {

using combat_test::Board;
using combat_test::CalibEdit;
using move_test::hits_on;

// On a column's centre and on multiples of 18, so a straight move runs along y.
constexpr Vec2 kAt{166500, 150012};
constexpr Vec2 kNative{9250, 8334};
const char* const kHero = "Valkyrie";  // range 1200, radius 500: in reach at 2200 from a Knight's centre

BuffRow haste(const CardDb& db) {
  for (std::size_t i = 0; i < db.buffs.size(); ++i)
    if (db.buffs[i].speed_pct > 0 && db.buffs[i].hit_speed_pct >= 0) return static_cast<BuffRow>(i);
  return 0;
}

effect::DashChain chain_def() {
  effect::DashChain c;
  c.radius = 90000;
  c.second_range = 72000;
  c.count = 3;
  c.speed = 600;
  c.damage = 200;
  c.pending_speed_pct = 50;
  return c;
}

effect::Warp warp_def(const CardDb& db) {
  effect::Warp w;
  w.speed = 600;
  w.accel = 100;
  w.instant_range = 54000;
  w.strike = BuffApply{haste(db), 2000};
  return w;
}

// The hero carries the ability; the foe is a Red Knight `gap` millitiles ahead, held in place.
struct Duel {
  Board b;
  EntityId hero;
  EntityId foe;
  BattleState& st() { return *b.st; }
  std::uint32_t u() const { return hero.index; }
};

Duel duel(const std::function<AbilityEffect(const CardDb&)>& effect, std::int32_t gap, const CalibEdit& calib = {},
          std::int32_t dx = 0) {
  Duel d{combat_test::board(
             [&](CardDb& db) {
               AbilityDef a;
               a.effect = effect(db);
               combat_test::card(db, kHero).ability = a;
             },
             calib),
         {},
         {}};
  d.b.st->cards = combat_test::let_through(*d.b.st, d.b.row(kHero));
  d.b.clear_towers();
  d.hero = d.b.put(Team::Blue, kHero, kAt);
  d.foe = d.b.put(Team::Red, "Knight", {kAt.x + dx * 18, kAt.y + gap * 18});
  d.b.st->ents.stun_ms[d.foe.index] = 100000;
  d.b.st->ents.target[d.hero.index] = d.foe;
  d.b.st->tick = 100;
  return d;
}

Duel chain_duel(std::int32_t gap, const CalibEdit& calib = {}, std::int32_t dx = 0) {
  return duel([](const CardDb&) { return AbilityEffect{chain_def()}; }, gap, calib, dx);
}

void pass(BattleState& st) { st.phase_path16402_for(std::nullopt, {}, {}, {}); }

Vec2 native_step(const BattleState& st, std::uint32_t u) {
  const Vec2 d = st.scratch.path_steps[u];
  return Vec2{d.x / 18, d.y / 18};
}

// --- dash chains ------------------------------------------------------------------------------

TEST(MoveChain, TheDashRunsItsLengthInPiecesAndStopsOnThePieceThatReaches) {
  Duel d = chain_duel(3000);
  BattleState& st = d.st();
  st.chains.push_back(ChainRun{d.hero, ChainPhase::Dash, 100, d.foe, {}, 3, std::nullopt});
  // 250 + 250 + 100: 2400 short of the Knight's centre, still out of reach.
  pass(st);
  EXPECT_EQ(native_step(st, d.u()), (Vec2{0, 600}));
  EXPECT_EQ(st.scratch.walk_step[d.u()], 0);
  EXPECT_EQ(st.ents.facing[d.u()], (Vec2{0, 256}));
  EXPECT_TRUE(hits_on(st, d.foe).empty());
  EXPECT_EQ(st.chains[0].phase, ChainPhase::Dash);
  st.phase_move();
  ++st.tick;
  // The next tick's first piece brings it to 2150: it stops there and strikes.
  pass(st);
  EXPECT_EQ(native_step(st, d.u()), (Vec2{0, 250}));
  const auto hits = hits_on(st, d.foe);
  ASSERT_EQ(hits.size(), 1u);
  const auto pct = level_multiplier(*d.b.db, st.ents.card[d.u()], st.ents.level[d.u()]);
  EXPECT_EQ(hits[0].amount, 200 * *pct / 100);
  const ChainRun& r = st.chains[0];
  EXPECT_EQ(r.phase, ChainPhase::Landed);
  EXPECT_EQ(r.mark, 101u);
  EXPECT_EQ(r.hit, (std::vector<EntityId>{d.foe}));
  EXPECT_EQ(r.left, 2);
}

TEST(MoveChain, TheAimArmsHeadForTheTargetOrTheCellShortOfIt) {
  struct Case {
    DashChainAim arm;
    bool first;  // the chain's first dash: short by both radii, else by the champion's own
  };
  const Case cases[] = {{DashChainAim::TargetCentre, true},
                        {DashChainAim::Client15535GoalCell, true},
                        {DashChainAim::Client15535GoalCell, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.arm) * 10 + k.first);
    Duel d = chain_duel(3600, [&](Calib& c) { c.dash_chain_aim = k.arm; }, 1300);
    BattleState& st = d.st();
    const Vec2 foe = Vec2{kNative.x + 1300, kNative.y + 3600};
    std::vector<EntityId> hit;
    if (!k.first) hit.push_back(EntityId{});
    st.chains.push_back(ChainRun{d.hero, ChainPhase::Aim, 100, d.foe, hit, 3, std::nullopt});
    // The aim tick stands; only the goal-cell arm takes an aim, handed to the run.
    pass(st);
    EXPECT_EQ(st.scratch.path_steps[d.u()], Vec2{});
    const Vec2 cell = move16402::dash_goal_native(kNative, foe, k.first ? 1000 : 500);
    if (k.arm == DashChainAim::TargetCentre) {
      EXPECT_FALSE(st.chains[0].aim.has_value());
    } else {
      ASSERT_TRUE(st.chains[0].aim.has_value());
      EXPECT_EQ(*st.chains[0].aim, (Vec2{cell.x * 18, cell.y * 18}));
    }
    // The dash tick heads for that aim in pieces of 250.
    st.chains[0].phase = ChainPhase::Dash;
    pass(st);
    const Vec2 aim = k.arm == DashChainAim::TargetCentre ? foe : cell;
    Vec2 p = kNative;
    for (const std::int32_t piece : {250, 250, 100}) p = move16402::step_toward_reached(p, aim, piece).pos;
    EXPECT_EQ(native_step(st, d.u()), Vec2::checked_sub(p, kNative));
  }
}

TEST(MoveChain, AChainStraightFromItsWaitAimsOnItsDashTick) {
  Duel d = chain_duel(3600, [](Calib& c) { c.dash_chain_aim = DashChainAim::Client15535GoalCell; });
  BattleState& st = d.st();
  st.chains.push_back(ChainRun{d.hero, ChainPhase::Dash, 100, d.foe, {}, 3, std::nullopt});
  pass(st);
  ASSERT_TRUE(st.chains[0].aim.has_value());
  const Vec2 cell = move16402::dash_goal_native(kNative, Vec2{kNative.x, kNative.y + 3600}, 1000);
  EXPECT_EQ(*st.chains[0].aim, (Vec2{cell.x * 18, cell.y * 18}));
}

TEST(MoveChain, AWaitingChampionRunsAtItsPendingSpeedUnderItsArm) {
  struct Case {
    DashChainPending arm;
    std::int32_t step;  // a Valkyrie walks 60 a tick
  };
  const Case cases[] = {{DashChainPending::WaitForGroundCharacter, 60},
                        {DashChainPending::ClientRunToCurrentTarget, 30}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.arm));
    Duel d = chain_duel(8000, [&](Calib& c) { c.dash_chain_pending = k.arm; });
    BattleState& st = d.st();
    st.chains.push_back(ChainRun{d.hero, ChainPhase::Seek, 100, std::nullopt, {}, 3, std::nullopt});
    pass(st);
    EXPECT_EQ(native_step(st, d.u()), (Vec2{0, k.step}));
  }
}

TEST(MoveChain, LandedAndPoisedChampionsTakeNoDash) {
  for (const ChainPhase phase : {ChainPhase::Poise, ChainPhase::Landed}) {
    SCOPED_TRACE(static_cast<int>(phase));
    // In reach of the Knight already: a landed champion stands in its reach as well.
    Duel d = chain_duel(2000);
    BattleState& st = d.st();
    st.chains.push_back(ChainRun{d.hero, phase, 100, d.foe, {d.foe}, 2, std::nullopt});
    pass(st);
    EXPECT_EQ(st.scratch.path_steps[d.u()], Vec2{});
    EXPECT_TRUE(hits_on(st, d.foe).empty());
    EXPECT_EQ(st.chains[0].phase, phase);
  }
}

TEST(MoveChain, AChampionDashingIntoWaterIsPutOnLandWhenItStrikes) {
  // A land point whose first piece straight ahead ends over water, on a column's centre.
  Duel d = chain_duel(3000);
  BattleState& st = d.st();
  const Arena& a = st.arena;
  std::optional<Vec2> start;
  for (std::int32_t col = 250; col < a.width / 18 && !start; col += 500) {
    for (std::int32_t y = 18000; y + 60000 < a.height && !start; y += 18) {
      const Vec2 p{col * 18, y};
      const Vec2 ahead{col * 18, y + 250 * 18};
      if ((a.bits_at(p) & a.bit_water) == 0 && (a.bits_at(ahead) & a.bit_water) != 0) start = p;
    }
  }
  st.ents.pos[d.u()] = *start;
  // The Knight stands 2400 ahead: the first piece of 250 reaches it and ends over water.
  st.ents.pos[d.foe.index] = Vec2{start->x, start->y + 2400 * 18};
  st.rebuild_grid();
  st.chains.push_back(ChainRun{d.hero, ChainPhase::Dash, 100, d.foe, {}, 3, std::nullopt});
  pass(st);
  ASSERT_EQ(hits_on(st, d.foe).size(), 1u);
  const Vec2 end = Vec2::checked_add(st.ents.pos[d.u()], st.scratch.path_steps[d.u()]);
  EXPECT_EQ(a.bits_at(end) & a.bit_water, 0u);
  const Vec2 land = *nearest_land_grid(a, Vec2{start->x, start->y + 250 * 18});
  EXPECT_EQ(end, (Vec2{land.x / 18 * 18, land.y / 18 * 18}));
}

// --- carries ----------------------------------------------------------------------------------

TEST(MoveCarry, ACarriedHeroStepsItsRunsStepAndArrivesWhenTheStepCoversTheGap) {
  struct Case {
    const char* name;
    std::int32_t step;
    std::int32_t instant_range;
    Vec2 moved;
    bool arrives;
    bool attacks;
  };
  const Case cases[] = {
      {"short of it", 500, 54000, {0, 500}, false, false},
      {"covers it, in instant range", 3000, 54000, {0, 3000}, true, true},
      {"covers it, out of instant range", 4000, 0, {0, 3000}, true, false},
      {"no step yet", 0, 54000, {0, 0}, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Duel d = duel(
        [&](const CardDb& db) {
          effect::Warp w = warp_def(db);
          w.instant_range = k.instant_range;
          return AbilityEffect{w};
        },
        3000);
    BattleState& st = d.st();
    st.warps.runs.push_back(WarpRun{d.hero, d.foe, 99, k.step, 2, false});
    st.warps.strikes.push_back(StrikeRun{d.hero, 50, 60});
    EXPECT_EQ(move16402::board_hides_body(st, d.u()), k.step > 0);
    pass(st);
    EXPECT_EQ(native_step(st, d.u()), k.moved);
    EXPECT_EQ(st.scratch.walk_step[d.u()], 0);
    if (k.step > 0) { EXPECT_EQ(st.ents.facing[d.u()], (Vec2{0, 256})); }
    EXPECT_EQ(st.warps.runs[0].arrived, k.arrives);
    if (k.arrives) {
      EXPECT_EQ(st.ents.target[d.u()], d.foe);
      bool buffed = false;
      for (std::size_t s = 0; s < kBuffSlotsPerUnit; ++s)
        buffed |= st.ents.buff(d.u(), s).id == haste(*d.b.db) + 1;
      EXPECT_TRUE(buffed);
      ASSERT_EQ(st.warps.strikes.size(), 1u);
      EXPECT_EQ(st.warps.strikes[0], (StrikeRun{d.hero, 100 + 2000 / 50, std::nullopt}));
    } else {
      EXPECT_EQ(st.warps.strikes.size(), 1u);
      EXPECT_EQ(st.warps.strikes[0].until, 50u);
    }
    EXPECT_EQ(st.ents.attack_phase[d.u()] == AttackPhase::Windup, k.attacks);
    if (k.attacks) { EXPECT_EQ(st.ents.attack_ms[d.u()], 1500 - 50); }
  }
}

TEST(MoveCarry, OnlyAWarpingHerosRunCarriesIt) {
  // The same run on a hero whose ability is a chain: it walks as it would.
  Duel d = chain_duel(3000);
  BattleState& st = d.st();
  st.warps.runs.push_back(WarpRun{d.hero, d.foe, 99, 3000, 2, false});
  EXPECT_FALSE(move16402::board_hides_body(st, d.u()));
  pass(st);
  EXPECT_FALSE(st.warps.runs[0].arrived);
  EXPECT_EQ(native_step(st, d.u()), (Vec2{0, 60}));
}

// Under the arms that walk units: the sequential pass and every planned walk.
TEST(MoveCarry, AWarpingHeroArrivesAndStrikesUnderEveryArm) {
  for (const path_arms::Arm& arm : path_arms::kArms) {
    SCOPED_TRACE(arm.name);
    Duel d = duel([](const CardDb& db) { return AbilityEffect{warp_def(db)}; }, 6000, arm.edit);
    BattleState& st = d.st();
    st.warps.runs.push_back(WarpRun{d.hero, d.foe, st.tick, 0, 0, false});
    const std::int32_t hp = st.ents.hp[d.foe.index];
    // Its step climbs from 343 by 100 a tick to 600: some fourteen ticks to the Knight.
    for (int k = 0; k < 40 && !st.warps.runs.empty(); ++k) st.tick_once();
    if (!st.warps.runs.empty()) {
      ADD_FAILURE() << "still on its way after 40 ticks";
      continue;
    }
    const std::int32_t gap = move16402::sat_len((st.ents.pos[d.foe.index].x - st.ents.pos[d.u()].x) / 18,
                                     (st.ents.pos[d.foe.index].y - st.ents.pos[d.u()].y) / 18);
    EXPECT_LT(gap, 1200 + 500 + 500) << "arrived within its reach";
    EXPECT_EQ(st.ents.target[d.u()], d.foe);
    for (int k = 0; k < 40 && st.ents.hp[d.foe.index] == hp; ++k) st.tick_once();
    EXPECT_LT(st.ents.hp[d.foe.index], hp) << "it strikes again";
  }
}

TEST(MoveCarry, AWarpingHeroMidSwingIsCarriedWhereAttackersAreKeptStill) {
  // Its run holds the attack until it arrives, so a swing begun before the warp never ends on the
  // way: kept still as an attacker, the hero would never arrive.
  Duel d = duel([](const CardDb& db) { return AbilityEffect{warp_def(db)}; }, 6000,
                [](Calib& c) { c.attacking_unit_movement = AttackingUnitMovement::Frozen; });
  BattleState& st = d.st();
  st.warps.runs.push_back(WarpRun{d.hero, d.foe, st.tick, 0, 0, false});
  st.ents.target[d.u()] = d.foe;
  st.ents.attack_phase[d.u()] = AttackPhase::Windup;
  for (int k = 0; k < 40 && !st.warps.runs.empty(); ++k) st.tick_once();
  EXPECT_TRUE(st.warps.runs.empty()) << "still on its way after 40 ticks";
}

// --- deflects --------------------------------------------------------------------------------

TEST(MoveDeflect, AHeroStandsWhileItsDeflectStayHolds) {
  // The stay row the card database makes for a deflect: unpushed, nothing else.
  const auto stay_row = [](const CardDb& db) {
    for (std::size_t i = 0; i < db.buffs.size(); ++i)
      if (db.buffs[i].no_pushed_by_ally && db.buffs[i].no_pushed_by_enemy && db.buffs[i].speed_pct == 0)
        return static_cast<BuffRow>(i);
    ADD_FAILURE() << "no stay row in the table";
    return BuffRow{0};
  };
  for (const bool staying : {false, true}) {
    Duel d = duel(
        [&](const CardDb& db) {
          effect::Deflect f;
          f.active_ms = 4000;
          f.radius = 36000;
          f.stay = stay_row(db);
          return AbilityEffect{f};
        },
        3000);
    BattleState& st = d.st();
    if (staying) st.ents.buff(d.u(), 0) = BuffSlot{static_cast<std::uint16_t>(stay_row(*d.b.db) + 1), 4000};
    pass(st);
    EXPECT_EQ(native_step(st, d.u()), staying ? (Vec2{0, 0}) : (Vec2{0, 60})) << staying;
  }
}

// --- the boards' bodies -----------------------------------------------------------------------

TEST(MoveChain, AChainThatEndsHasABodyOnItsEndTickOnlyUnderTheLandedBodyArm) {
  for (const ChainLandedBody arm : {ChainLandedBody::LandedBody, ChainLandedBody::Client15535NoBodyToEnd}) {
    Duel d = chain_duel(3000, [&](Calib& c) { c.chain_landed_body = arm; });
    BattleState& st = d.st();
    st.scratch.chain_ended.push_back(d.hero);
    ASSERT_TRUE(move16402::boards_hold_bodies(st));
    EXPECT_EQ(move16402::board_hides_body(st, d.u()), arm == ChainLandedBody::Client15535NoBodyToEnd);
  }
}

TEST(MoveDismount, AHeroThatKeepsItsBodyLeavesItForItsMountsFirstUpdate) {
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold);
    Board b = combat_test::board([](CardDb& db) {
      effect::Dismount hop;
      hop.walker = *db.find(kHero);
      hop.mount = *db.find("Knight");
      hop.hop_y = 500;
      hop.hop_ms = 150;
      hop.hops = 3;
      hop.no_collide_ms = 500;
      AbilityDef a;
      a.effect = hop;
      combat_test::card(db, kHero).ability = a;
    });
    BattleState& st = *b.st;
    st.cards = combat_test::let_through(st, b.row(kHero));
    b.clear_towers();
    const EntityId hero = b.put(Team::Blue, kHero, kAt);
    st.tick = 100;
    st.warps.dismounts.push_back(DismountRun{hero, Team::Blue, b.row(kHero), 100, kAt, std::nullopt, hold});
    st.dismount_hops();
    ASSERT_EQ(st.scratch.mount_bodies.size(), hold ? 1u : 0u);
    if (hold) {
      const move16402::Body& body = st.scratch.mount_bodies[0];
      EXPECT_EQ(body.pos, kNative);
      EXPECT_EQ(body.radius, 500);
      EXPECT_TRUE(body.collidable);
      // A first update meets it after the slots' bodies; the tick's own pass does not.
      std::vector<move16402::Body> bodies(st.ents.slot_count());
      move16402::add_extra_bodies(st, bodies, move16402::ExtraBodies{true, {}, {}});
      ASSERT_EQ(bodies.size(), st.ents.slot_count() + 1);
      EXPECT_EQ(bodies.back().pos, kNative);
      bodies.resize(st.ents.slot_count());
      move16402::add_extra_bodies(st, bodies, move16402::ExtraBodies{false, {}, {}});
      EXPECT_EQ(bodies.size(), st.ents.slot_count());
    }
    // The Reap gives the mount its first update and lets the bodies go.
    st.phase_reap();
    EXPECT_TRUE(st.scratch.mount_bodies.empty());
  }
}

// --- the nearest enemy ------------------------------------------------------------------------

TEST(EnemiesWithin, TakesTheNearestGroundEnemyTroopFirstCreatedOnATie) {
  struct Case {
    const char* name;
    std::function<void(BattleState&, EntityId)> near_one;  // done to the nearer of two foes
    bool near_taken;
  };
  const Case cases[] = {
      {"plain", [](BattleState&, EntityId) {}, true},
      {"dead", [](BattleState& st, EntityId id) { st.ents.hp[id.index] = 0; }, false},
      {"own side", [](BattleState& st, EntityId id) { st.ents.team[id.index] = Team::Blue; }, false},
      {"a building", [](BattleState& st, EntityId id) { st.ents.kind[id.index] = EntityKind::Building; }, false},
      {"flying", [](BattleState& st, EntityId id) { st.ents.flying[id.index] = true; }, false},
      {"flying but grounded",
       [](BattleState& st, EntityId id) {
         st.ents.flying[id.index] = true;
         st.ents.grounded_ms[id.index] = 500;
       },
       true},
      {"jumping", [](BattleState& st, EntityId id) { st.ents.jumping[id.index] = true; }, false},
      {"hooked", [](BattleState& st, EntityId id) { st.ents.hooked_by[id.index] = id; }, false},
      {"excluded", [](BattleState&, EntityId) {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Board b = combat_test::board();
    b.clear_towers();
    BattleState& st = *b.st;
    const EntityId me = b.put(Team::Blue, "Knight", kAt);
    const EntityId near_one = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 36000});
    const EntityId far_one = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 54000});
    k.near_one(st, near_one);
    const std::vector<EntityId> exclude =
        std::string(k.name) == "excluded" ? std::vector<EntityId>{near_one} : std::vector<EntityId>{};
    EXPECT_EQ(st.enemies_within(me.index, 54000, exclude), k.near_taken ? near_one : far_one);
    // The radius is inclusive, and nothing beyond it counts.
    EXPECT_EQ(st.enemies_within(me.index, 35999, {}), std::nullopt);
  }
}

TEST(EnemiesWithin, EqualDistancesGoToTheUnitCreatedFirst) {
  Board b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId me = b.put(Team::Blue, "Knight", kAt);
  const EntityId right = b.put(Team::Red, "Knight", {kAt.x + 36000, kAt.y});
  const EntityId left = b.put(Team::Red, "Knight", {kAt.x - 36000, kAt.y});
  EXPECT_EQ(st.enemies_within(me.index, 36000, {}), right);
  std::swap(st.ents.creation_seq[right.index], st.ents.creation_seq[left.index]);
  EXPECT_EQ(st.enemies_within(me.index, 36000, {}), left);
}

TEST(EnemiesWithin, SeesTheInvisibleThatTheSpinsSearchSkips) {
  // The table's first buff made a cloak.
  Board b = combat_test::board([](CardDb& db) { db.buffs.at(0).invisible = true; });
  b.clear_towers();
  BattleState& st = *b.st;
  const std::optional<std::size_t> cloak = 0;
  const EntityId me = b.put(Team::Blue, "Knight", kAt);
  const EntityId near_one = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 36000});
  const EntityId far_one = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 54000});
  st.ents.buff(near_one.index, 0).id = static_cast<std::uint16_t>(*cloak + 1);
  EXPECT_EQ(st.enemies_within(me.index, 54000, {}), near_one);
  EXPECT_EQ(st.nearest_enemy_within(me.index, 54000, {}), far_one);
}

}  // namespace move_chain_test
}  // namespace kobrant
