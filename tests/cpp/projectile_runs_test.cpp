// The hero runs of the Projectile phase: thrown units, slaps and spins, stepped one run at a
// time on boards the tests lay out, and whole battles that carry them through a save and load.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "card_table_support.hpp"
#include "fixed/error.hpp"

namespace kobrant {
namespace projectile_runs_test {

using combat_test::Board;

// Made-up buffs appended to the table: the slap's stun, two holds and the spin's three.
enum Buff : std::uint16_t { Stun, SpeedStop, FullStop, Pending, Chain, Guard, BuffCount };

// Buff rows are appended after the card table's own buffs, so buff(b) adds the enum's position to
// the first appended row: with 12 buffs already in the table, first_buff is 12 and buff(Chain) is
// 16.
struct Rows {
  std::uint16_t first_buff = 0;
  BuffRow buff(Buff b) const { return static_cast<BuffRow>(first_buff + b); }
};

// The radius of 90000 is the edge the seek test probes: an enemy at exactly 90000 is taken and one
// at 90001 is not.
effect::Throw throw_effect(CardRow unit) {
  // Speeds {100, 300} give the flight's first steps at 100 and every later step at 300, the last
  // entry being held once the table runs out.
  effect::Throw t;
  t.radius = 90000;
  t.unit = unit;
  t.unit_deploy_ms = 700;
  t.start_offset = 1800;
  t.speeds = {100, 300};
  return t;
}

// The landing spell is copied from the Zap card's spell, and its level is not scaled unless a
// test's edit turns that on.
effect::Slap slap_effect(const CardDb& db, const Rows& rows, std::int32_t push) {
  effect::Slap s;
  s.radius = 60000;
  s.hold_ms = 420;  // held 8 + 3 ticks
  s.push_delay_ms = 300;
  s.push = push;
  s.flight_ms = 0;
  s.stun = BuffApply{rows.buff(Stun), 900};
  s.landing = *db.card(*db.find("Zap")).spell;
  s.landing_level_scaled = false;
  // After a miss, the run waits 200 ms, four 50 ms ticks, before it seeks again.
  s.retry_ms = 200;
  return s;
}

// A blow every 1000 ms is one each 20 ticks, so the 3000 ms spin begun at tick 100 blows at ticks
// 100, 120 and 140.
effect::SpinChain spin_effect(const Rows& rows) {
  effect::SpinChain s;
  s.radius = 54000;
  s.count = 3;
  s.every_ms = 1000;
  s.spin_ms = 3000;
  s.pending_buff = BuffApply{rows.buff(Pending), 5000};
  s.chain_buff = BuffApply{rows.buff(Chain), 5000};
  s.guard_buff = BuffApply{rows.buff(Guard), 5000};
  // Rest of 420 ms becomes a retarget wait of 420 / 50 + 1 = 9 ticks under the AttackFinish arm.
  s.rest_ms = 420;
  s.area.life_ms = 1;
  s.area.hit.damage = 50;
  s.area.level_scaled = false;
  return s;
}

// Keeps the board and the appended buff rows together, so each test can reach the state through
// st() and name buffs by row.
struct Table {
  Board b;
  Rows rows;
  BattleState& st() const { return *b.st; }
};

// Thrower, Slapper and Spinner are knights carrying the abilities; the push and the calibration
// are the test's.
Table table(std::int32_t push = 1000, const combat_test::CalibEdit& calib = {},
            const std::function<void(CardDb&, const Rows&)>& edit = {}) {
  Rows rows;
  Board b = combat_test::board(
      [&](CardDb& db) {
        // This is read before anything is pushed, so first_buff is the row of the first appended
        // buff.
        rows.first_buff = static_cast<std::uint16_t>(db.buffs.size());
        for (int k = 0; k < BuffCount; ++k) {
          BuffDef d;
          // SpeedStop zeroes speed only and FullStop zeroes both speed and hit speed; the
          // full-stop-arm test relies on that difference.
          if (k == SpeedStop || k == FullStop) d.speed_pct = -100;
          if (k == FullStop) d.hit_speed_pct = -100;
          db.buffs.push_back(d);
          // Adds one name per appended buff, in the same order as the buff rows.
          db.buff_names.push_back("RunBuff" + std::to_string(k));
        }
        const CardRow knight = *db.find("Knight");
        const auto hero = [&](const char* name, AbilityEffect e) {
          // Each hero is a copy of the Knight under its own name, carrying only the ability given
          // here.
          CardDef c = card_table_support::copy_named(db, "Knight", name);
          c.ability = AbilityDef{2, 0, 0, false, std::move(e)};
          card_table_support::push(db, std::move(c));
        };
        hero("Thrower", throw_effect(knight));
        hero("Slapper", slap_effect(db, rows, push));
        hero("Spinner", spin_effect(rows));
        // Runs after the three heroes are pushed, so an edit can look them up by name and change
        // their abilities.
        if (edit) edit(db, rows);
      },
      calib);
  // let_through is called once per hero row, and each result replaces st->cards before the next
  // call.
  for (const char* name : {"Thrower", "Slapper", "Spinner"}) b.st->cards = combat_test::let_through(*b.st, b.row(name));
  // With the towers cleared, only the units each test lays are on the board.
  b.clear_towers();
  // The run tests count from tick 100: a seek there appears at 101 with a target or at 102 without
  // one, and slap marks start at 100.
  b.st->tick = 100;
  return Table{std::move(b), rows};
}

const Vec2 kHero{160002, 200016};

// --- thrown units ------------------------------------------------------------------------------

ThrowRun throw_run(const Table& t, EntityId hero) {
  // Builds a fresh run that seeks on the current tick from the hero's spot; pos and aim both start
  // on the hero.
  ThrowRun r;
  r.hero = hero;
  r.team = t.st().ents.team[hero.index];
  r.card = t.b.row("Thrower");
  r.level = 11;
  r.seek_at = t.st().tick;
  r.pos = r.aim = t.st().ents.pos[hero.index];
  return r;
}

// Each case gets a fresh table; lay pushes the enemies in order, and want is an index into that
// list.
TEST(ThrowPass, TheSeekTakesTheNearestGroundEnemyThenTheStouterThenTheOlder) {
  struct Case {
    const char* name;
    std::function<void(Table&, std::vector<EntityId>&)> lay;  // lays the enemies
    int want;                                                  // index of the chosen one, -1 none
  };
  const auto foe = [](Table& t, Vec2 at, const char* card = "Knight") {
    return t.b.put(Team::Red, card, at);
  };
  const std::vector<Case> cases = {
      {"nearest", [&](Table& t, auto& f) {
         f.push_back(foe(t, {kHero.x, kHero.y + 30000}));
         f.push_back(foe(t, {kHero.x, kHero.y + 20000}));
       }, 1},
      {"same distance, more hitpoints", [&](Table& t, auto& f) {
         f.push_back(foe(t, {kHero.x - 20000, kHero.y}));
         f.push_back(foe(t, {kHero.x + 20000, kHero.y}));
         // The first foe loses 10 hitpoints, so at equal distance the second one is the stouter
         // and is taken.
         t.st().ents.hp[f[0].index] -= 10;
       }, 1},
      {"same distance and hitpoints, the older", [&](Table& t, auto& f) {
         // Both foes are at the same distance with the same hitpoints; the first one put down is
         // the older and is taken.
         f.push_back(foe(t, {kHero.x + 20000, kHero.y}));
         f.push_back(foe(t, {kHero.x - 20000, kHero.y}));
       }, 0},
      {"outside the radius", [&](Table& t, auto& f) { f.push_back(foe(t, {kHero.x, kHero.y + 90001})); }, -1},
      {"on the radius", [&](Table& t, auto& f) { f.push_back(foe(t, {kHero.x, kHero.y + 90000})); }, 0},
      {"a flyer, unless grounded", [&](Table& t, auto& f) {
         f.push_back(foe(t, {kHero.x, kHero.y + 10000}, "Minions"));
         f.push_back(foe(t, {kHero.x, kHero.y + 20000}, "Minions"));
         // Both Minions fly; only the grounded one, which is the farther, may be taken.
         t.st().ents.grounded_ms[f[1].index] = 1;
       }, 1},
      {"jumping, underground or riding", [&](Table& t, auto& f) {
         f.push_back(foe(t, {kHero.x, kHero.y + 10000}));
         f.push_back(foe(t, {kHero.x, kHero.y + 11000}));
         f.push_back(foe(t, {kHero.x, kHero.y + 12000}));
         // The three near foes are each ruled out (jumping, tunnelling, riding), so the seek falls
         // through to the mount 60000 away, pushed last as index 3.
         const EntityId mount = foe(t, {kHero.x, kHero.y + 60000});
         t.st().ents.jumping[f[0].index] = true;
         t.st().ents.tunnel_dest[f[1].index] = Vec2{0, 0};
         t.st().ents.attached_to[f[2].index] = mount;
         f.push_back(mount);
       }, 3},
      {"invisible", [&](Table& t, auto& f) {
         f.push_back(foe(t, {kHero.x, kHero.y + 10000}));
         f.push_back(foe(t, {kHero.x, kHero.y + 20000}));
         const auto& buffs = t.b.db->buffs;
         // Uses the first buff in the table flagged invisible; a slot stores the buff row plus
         // one.
         const auto cloak = std::find_if(buffs.begin(), buffs.end(), [](const BuffDef& d) { return d.invisible; });
         ASSERT_NE(cloak, buffs.end());
         BuffSlot& slot = t.st().ents.buff(f[0].index, 0);
         slot.id = static_cast<std::uint16_t>(cloak - buffs.begin() + 1);
         slot.ms = 5000;
       }, 1},
      {"a building", [&](Table& t, auto& f) { f.push_back(foe(t, {kHero.x, kHero.y + 20000}, "Cannon")); }, -1},
      {"a friend", [&](Table& t, auto& f) {
         // A blue unit is on the hero's team and must never be chosen.
         f.push_back(t.b.put(Team::Blue, "Knight", {kHero.x, kHero.y + 20000}));
       }, -1},
  };
  for (const Case& c : cases) {
    Table t = table();
    const EntityId hero = t.b.put(Team::Blue, "Thrower", kHero);
    std::vector<EntityId> foes;
    c.lay(t, foes);
    ThrowRun r = throw_run(t, hero);
    bool created = false;
    // The first pass only seeks: the run is kept, nothing is made and the run has not moved off
    // the hero.
    ASSERT_TRUE(t.st().throw_pass(r, created)) << c.name;
    EXPECT_FALSE(created) << c.name;
    EXPECT_EQ(r.pos, kHero) << c.name;
    if (c.want < 0) {
      EXPECT_EQ(r.target, std::nullopt) << c.name;
      EXPECT_EQ(r.appear_at, 102u) << c.name;  // two ticks without a target
    } else {
      EXPECT_EQ(r.target, foes[static_cast<std::size_t>(c.want)]) << c.name;
      // With a target the unit appears one tick after the seek at tick 100.
      EXPECT_EQ(r.appear_at, 101u) << c.name;
    }
  }
}

// Giving the run the plain Knight's row, which carries no ability, drops it, and so does removing
// the hero; neither case makes a unit.
TEST(ThrowPass, AGoneHeroOrALostAbilityDropsTheRun) {
  Table t = table();
  const EntityId hero = t.b.put(Team::Blue, "Thrower", kHero);
  bool created = false;
  ThrowRun lost = throw_run(t, hero);
  lost.card = t.b.row("Knight");
  EXPECT_FALSE(t.st().throw_pass(lost, created));
  ThrowRun gone = throw_run(t, hero);
  t.st().ents.remove(hero);
  EXPECT_FALSE(t.st().throw_pass(gone, created));
  EXPECT_FALSE(created);
}

// The thrown unit's y after each tick from the seek to the landing, the enemy straight ahead.
struct Flight {
  std::vector<std::int32_t> ys;
  ThrowRun last;
  std::optional<EntityId> made;
};

// act, if given, is done to the target after flight step at.
Flight fly(Table& t, EntityId hero, std::int32_t at = -1, const std::function<void(BattleState&, EntityId)>& act = {}) {
  // Steps the run up to 60 times, one tick apart, and returns at the pass that drops it; if it
  // never lands within that, it fails through internal_failure.
  Flight f;
  ThrowRun r = throw_run(t, hero);
  for (int k = 0; k < 60; ++k) {
    bool created = false;
    // The thrown list is emptied before each pass, so a unit landed on this pass is its first
    // entry.
    t.st().scratch.thrown.clear();
    const bool kept = t.st().throw_pass(r, created);
    f.last = r;
    if (!kept) {
      if (created) f.made = t.st().scratch.thrown.at(0);
      return f;
    }
    if (r.flying) f.ys.push_back(r.pos.y);
    // act runs only once, after step at, and only while the run still has a target.
    if (k == at && r.target && act) act(t.st(), *r.target);
    ++t.st().tick;
  }
  internal_failure("the throw never landed");
}

TEST(ThrowPass, TheSpeedTableHoldsItsLastEntryAndEachStepRule) {
  struct Case {
    ProjectileStep arm;
    std::vector<std::int32_t> steps;  // y gained per flight step
  };
  // Speeds [100, 300] at 1 subtile per tick: native steps of 5 and 16 millitiles, or the exact
  // subtiles with the remainder carried. The start offset of 1800 is 100 millitiles.
  const std::vector<Case> cases = {
      {ProjectileStep::ClientNativeTruncated, {90, 90, 90, 288, 288, 288}},
      {ProjectileStep::FractionCarry, {100, 100, 100, 300, 300, 300}},
  };
  // The calibration sets a speed of one subtile per tick and picks the step arm being tested.
  for (const Case& c : cases) {
    Table t = table(1000, [&](Calib& k) {
      k.projectile_step = c.arm;
      k.projectile_speed_to_subtiles_per_tick = 1;
    });
    const EntityId hero = t.b.put(Team::Blue, "Thrower", {162000, 200016});
    // The foe is 5400 ahead of the hero, far enough for at least eight flying ticks.
    const EntityId foe = t.b.put(Team::Red, "Knight", {162000, 205416});  // 300 millitiles ahead
    const Flight f = fly(t, hero);
    // Eight y values give the seven differences the checks read.
    ASSERT_GE(f.ys.size(), 8u);
    // Out at the start offset, toward the enemy.
    EXPECT_EQ(f.ys[0], 201816);
    // In the truncated arm the steps are 5 and 16 whole millitiles at 18 units each: 100 / 18
    // gives 5, which is 90, and 300 / 18 gives 16, which is 288.
    for (std::size_t k = 0; k < c.steps.size(); ++k) EXPECT_EQ(f.ys[k + 1] - f.ys[k], c.steps[k]) << k;
    if (c.arm == ProjectileStep::ClientNativeTruncated) {
      // The truncated arm drops the remainders, so no fraction is left over.
      EXPECT_EQ(f.last.frac, Vec2{});
    }
    // It lands on the enemy's point and is made there at once, deploying for its own time.
    ASSERT_TRUE(f.made);
    EXPECT_EQ(t.st().ents.pos[f.made->index], t.st().ents.pos[foe.index]);
    EXPECT_EQ(t.st().ents.card[f.made->index], t.b.row("Knight"));
    EXPECT_EQ(t.st().ents.team[f.made->index], Team::Blue);
    EXPECT_EQ(t.st().ents.deploy_ms[f.made->index], 700);
  }
}

TEST(ThrowPass, WithoutATargetTheUnitComesOutOnTheHeroAndLandsThere) {
  Table t = table();
  const EntityId hero = t.b.put(Team::Blue, "Thrower", kHero);
  const Flight f = fly(t, hero);
  ASSERT_TRUE(f.made);
  // Out on the third tick, landed on the fourth, where the hero stands.
  EXPECT_EQ(t.st().tick, 103u);
  // With no target the unit flies only on the tick it comes out, and it stays at the hero's y.
  EXPECT_EQ(f.ys, std::vector<std::int32_t>{kHero.y});
  EXPECT_EQ(t.st().ents.pos[f.made->index], kHero);
}

TEST(ThrowPass, AUnitTheBattleRefusesLandsAsNothing) {
  Table t = table();
  const EntityId hero = t.b.put(Team::Blue, "Thrower", kHero);
  // Changes a copy of the card set, so only this state sees the Knight marked unbuilt.
  auto cards = std::make_shared<CoreCards>(*t.st().cards);
  cards->cards[t.b.row("Knight")].unbuilt = "a test mechanic";
  t.st().cards = cards;
  const std::size_t units = t.st().ents.slot_count();
  const Flight f = fly(t, hero);
  EXPECT_FALSE(f.made);
  // The refused unit takes no entity slot.
  EXPECT_EQ(t.st().ents.slot_count(), units);
}

// The unit flies at its target while the target lives, then at the last point it had.
TEST(ThrowPass, TheUnitFollowsALiveTargetAndKeepsTheLastPointOfADeadOne) {
  const Vec2 start{162000, 260010};
  const Vec2 moved{164000, 262010};
  struct Case {
    const char* name;
    std::function<void(BattleState&, EntityId)> act;
    Vec2 lands;
  };
  const std::vector<Case> cases = {
      {"dies", [](BattleState& st, EntityId f) { st.ents.remove(f); }, start},
      {"moves", [&](BattleState& st, EntityId f) { st.ents.pos[f.index] = moved; }, moved},
  };
  for (const Case& c : cases) {
    Table t = table();
    const EntityId hero = t.b.put(Team::Blue, "Thrower", {162000, 200016});
    t.b.put(Team::Red, "Knight", start);
    // act fires after flight step 3: a removed target leaves the unit landing on the start point,
    // and a moved one draws it to the new point.
    const Flight f = fly(t, hero, 3, c.act);
    ASSERT_TRUE(f.made) << c.name;
    EXPECT_EQ(t.st().ents.pos[f.made->index], c.lands) << c.name;
  }
}

TEST(ThrowPass, TheProjectilePhaseEmptiesTheThrownListAndRebuildsTheGridOnALanding) {
  Table t = table();
  const EntityId hero = t.b.put(Team::Blue, "Thrower", kHero);
  BattleState& st = t.st();
  st.scratch.thrown.push_back(hero);  // last tick's
  st.throws.push_back(throw_run(t, hero));
  // The first phase call clears last tick's thrown list and seeks; with no enemy laid, the unit
  // appears at tick 102 and lands at 103.
  st.phase_projectile();
  EXPECT_TRUE(st.scratch.thrown.empty());
  for (int k = 0; k < 3; ++k) {
    ++st.tick;
    st.phase_projectile();
  }
  // After the landing the run is gone and the landed unit is the only entry in the thrown list.
  EXPECT_TRUE(st.throws.empty());
  ASSERT_EQ(st.scratch.thrown.size(), 1u);
  // The grid already files the new unit for the passes after this one.
  std::vector<std::uint32_t> near;
  // A query of radius 100 around the hero's point finds the new unit, which shows the grid was
  // rebuilt on the landing.
  st.grid.query(st.ents.pos, kHero, 100, near);
  EXPECT_NE(std::find(near.begin(), near.end(), st.scratch.thrown[0].index), near.end());
}

// --- slaps -------------------------------------------------------------------------------------

struct Slap {
  Table t;
  EntityId hero, foe;
};

// Lays the Slapper and one red Knight on a fresh table built with the given push, calibration and
// card edit.
Slap slap_board(std::int32_t push, Vec2 hero_at, Vec2 foe_at, const combat_test::CalibEdit& calib = {},
                const std::function<void(CardDb&, const Rows&)>& edit = {}) {
  Slap s{table(push, calib, edit), {}, {}};
  s.hero = s.t.b.put(Team::Blue, "Slapper", hero_at);
  s.foe = s.t.b.put(Team::Red, "Knight", foe_at);
  return s;
}

// Steps the run once per tick; the victim's x after each call while the run lives.
std::vector<std::int32_t> slap_ticks(Slap& s, SlapRun& r, int ticks, bool* ended = nullptr) {
  // The tick is advanced after every pass, including the one that ends the run, and ended is set
  // only when the run is dropped.
  std::vector<std::int32_t> xs;
  for (int k = 0; k < ticks; ++k) {
    bool moved = false;
    const bool kept = s.t.st().slap_pass(r, moved);
    // Records x only while the victim is still live, so an ended or removed victim adds nothing.
    if (r.target && s.t.st().ents.is_live(*r.target)) xs.push_back(s.t.st().ents.pos[r.target->index].x);
    ++s.t.st().tick;
    if (!kept) {
      if (ended) *ended = true;
      return xs;
    }
  }
  return xs;
}

TEST(SlapPass, APickHoldsTheHeroAndThePushStunsTheVictim) {
  Slap s = slap_board(1000, {100000, 200000}, {100000, 240000});
  BattleState& st = s.t.st();
  st.hero_units.push_back(HeroUnit{s.hero});
  // The fields read below come in this order: hero, phase, target, mark, direction and the list of
  // tried units.
  SlapRun r{s.hero, 0, std::nullopt, 100, 0, {}};
  bool moved = false;
  ASSERT_TRUE(st.slap_pass(r, moved));
  EXPECT_EQ(r.phase, 1);
  EXPECT_EQ(r.target, s.foe);
  EXPECT_EQ(r.tried, std::vector<EntityId>{s.foe});
  EXPECT_EQ(r.mark, 100u);
  // 420 / 50 is 8 whole ticks; adding 3 gives 11 ticks, so the hero is held for 550 ms.
  EXPECT_EQ(st.ents.stun_ms[s.hero.index], 50 * (420 / 50 + 3));
  EXPECT_TRUE(st.hero_units[0].casting);
  // The push waits 300 ms: six ticks.
  st.ents.target[s.foe.index] = s.hero;
  for (std::uint32_t now = 101; now < 106; ++now) {
    st.tick = now;
    ASSERT_TRUE(st.slap_pass(r, moved));
    EXPECT_EQ(r.phase, 1) << now;
  }
  st.tick = 106;
  ASSERT_TRUE(st.slap_pass(r, moved));
  EXPECT_EQ(r.phase, 2);
  EXPECT_EQ(r.mark, 106u);
  EXPECT_EQ(st.ents.target[s.foe.index], std::nullopt);
  // (225 / 25 + 2) * 50 = 550 ms of stun on the victim.
  EXPECT_EQ(st.ents.stun_ms[s.foe.index], (225 / 25 + 2) * 50);
  bool stunned = false;
  // The stun buff is stored as its row plus one, in any of the unit's slots.
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) stunned |= st.ents.buff(s.foe.index, k).id == s.t.rows.buff(Stun) + 1u;
  EXPECT_TRUE(stunned);
  // moved stays false because nothing moves on the push tick.
  EXPECT_FALSE(moved);
}

TEST(SlapPass, TheFlightFollowsThePushLadderTowardTheCentreLine) {
  struct Case {
    std::int32_t push;
    std::int32_t foe_x;
    std::vector<std::int32_t> steps;  // native units per flight tick, toward the centre
  };
  const std::vector<Case> cases = {
      {25, 100000, {0, -25}},
      {1000, 100000, {200, 175, 150, 125, 100, 75, 50, 25, 0, -25}},
      {1000, 250000, {200, 175, 150, 125, 100, 75, 50, 25, 0, -25}},
      // Steps above 250 are cut to 250.
      {5000, 100000, {250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 0, -25}},
  };
  for (const Case& c : cases) {
    Slap s = slap_board(c.push, {c.foe_x, 200000}, {c.foe_x, 240000});
    BattleState& st = s.t.st();
    // A victim right of the middle is pushed toward smaller x, and one on the left toward larger
    // x.
    const std::int32_t toward = c.foe_x > st.arena.width / 2 ? -1 : 1;
    // The run starts already in flight with mark 100.
    SlapRun r{s.hero, 2, s.foe, 100, toward, {s.foe}};
    st.tick = 100;
    bool ended = false;
    std::vector<std::int32_t> xs = slap_ticks(s, r, 40, &ended);
    EXPECT_TRUE(ended) << c.push;
    // The starting x goes first, so the differences start from the second recorded tick, since the
    // first recorded one is the push tick.
    xs.insert(xs.begin(), c.foe_x);
    std::vector<std::int32_t> steps;
    // Each difference is divided by 18 units per native unit and signed by the direction: with
    // push 1000 the first step of 200 is 3600 units toward the centre line.
    for (std::size_t k = 2; k < xs.size(); ++k) steps.push_back((xs[k] - xs[k - 1]) / 18 * toward);
    EXPECT_EQ(steps, c.steps) << c.push;
    EXPECT_EQ(xs[1], c.foe_x) << "nothing moves on the push tick";
  }
}

TEST(SlapPass, TheDirectionIsTowardTheCentreAndAwayFromTheHeroOnIt) {
  struct Case {
    std::int32_t hero_dx;  // from the centre line
    std::int32_t foe_dx;
    std::int32_t dir;
  };
  const std::vector<Case> cases = {{0, 5000, -1}, {0, -5000, 1}, {3000, 0, -1}, {-3000, 0, 1}, {0, 0, 1}};
  for (const Case& c : cases) {
    // This table is only used to read the arena width.
    Table probe = table();
    const std::int32_t mid = probe.st().arena.width / 2;
    Slap s = slap_board(1000, {mid + c.hero_dx, 200000}, {mid + c.foe_dx, 240000});
    // A picked run marked at 100 pushes at tick 106, and the push is what sets the direction.
    SlapRun r{s.hero, 1, s.foe, 100, 0, {s.foe}};
    s.t.st().tick = 106;
    bool moved = false;
    ASSERT_TRUE(s.t.st().slap_pass(r, moved));
    EXPECT_EQ(r.dir, c.dir) << c.hero_dx << " " << c.foe_dx;
  }
}

TEST(SlapPass, AVictimAgainstTheWallStopsAtItsRadius) {
  Slap s = slap_board(25, {20000, 200000}, {20000, 240000});
  const std::int32_t radius = s.t.st().ents.radius[s.foe.index];
  // The victim sits 100 units from the left wall and the direction is +1; push 25 steps 0 and then
  // -25, so the second step would carry it 450 units into the wall, and it is clamped at its
  // radius instead.
  s.t.st().ents.pos[s.foe.index].x = radius + 100;
  SlapRun r{s.hero, 2, s.foe, 100, 1, {s.foe}};
  s.t.st().tick = 100;
  const std::vector<std::int32_t> xs = slap_ticks(s, r, 10);
  EXPECT_EQ(xs, (std::vector<std::int32_t>{radius + 100, radius + 100, radius}));
  // An arena narrower than the victim cannot take it.
  Slap narrow = slap_board(25, {20000, 200000}, {radius + 100, 240000});
  // With the width equal to the victim's radius, the clamp's upper bound comes out at 0, below the
  // lower bound of radius, and the pass throws InternalError.
  narrow.t.st().arena.width = radius;
  SlapRun n{narrow.hero, 2, narrow.foe, 100, 1, {narrow.foe}};
  narrow.t.st().tick = 101;
  bool moved = false;
  try {
    narrow.t.st().slap_pass(n, moved);
    ADD_FAILURE() << "no failure";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "min > max. min = " + std::to_string(radius) + ", max = " + std::to_string(0));
  }
}

TEST(SlapPass, TheLandingComesWithTheHeroSlotsDataAfterTheHeroDied) {
  for (const bool scaled : {false, true}) {
    // The landing two ticks after the flight time: e = 4.
    Slap s = slap_board(1000, {100000, 200000}, {100000, 240000}, {}, [&](CardDb& db, const Rows&) {
      auto& slap = std::get<effect::Slap>(db.card_mut(*db.find("Slapper")).ability->effect);
      slap.landing_level_scaled = scaled;
      slap.flight_ms = 100;
    });
    BattleState& st = s.t.st();
    SlapRun r{s.hero, 2, s.foe, 100, 1, {s.foe}};
    // The level is written to the hero's slot before the hero is removed, so the landing reads it
    // after the hero is gone.
    st.ents.level[s.hero.index] = 9;
    st.ents.remove(s.hero);
    const std::size_t before = st.spells.size();
    st.tick = 101;
    bool moved = false;
    // No spell is cast on ticks 101 to 103; the landing comes on the fourth pass.
    for (std::uint32_t now = 101; now < 104; ++now, ++st.tick) ASSERT_TRUE(st.slap_pass(r, moved));
    EXPECT_EQ(st.spells.size(), before);
    ASSERT_TRUE(st.slap_pass(r, moved));  // e = 4
    ASSERT_GT(st.spells.size(), before) << scaled;
    EXPECT_EQ(st.spells.back().team, Team::Blue);
    EXPECT_EQ(st.spells.back().card, s.t.b.row("Slapper"));
    // A level-scaled landing takes the dead hero's level 9, and an unscaled one is cast at level
    // 1.
    EXPECT_EQ(st.spells.back().level, scaled ? 9 : 1);
  }
}

TEST(SlapPass, AHeldHeroWaitsByTheFullStopArm) {
  struct Case {
    FullStopBuffIsStun arm;
    Buff buff;
    bool picks;
  };
  const std::vector<Case> cases = {
      {FullStopBuffIsStun::SpeedAndHitSpeedZero, SpeedStop, true},
      {FullStopBuffIsStun::SpeedAndHitSpeedZero, FullStop, false},
      {FullStopBuffIsStun::StunTimer, SpeedStop, false},
      {FullStopBuffIsStun::StunTimer, FullStop, false},
  };
  for (const Case& c : cases) {
    Slap s = slap_board(1000, {100000, 200000}, {100000, 240000}, [&](Calib& k) { k.full_stop_buff_is_stun = c.arm; });
    BattleState& st = s.t.st();
    // The held buff goes into the hero's first slot as its row plus one, for 1000 ms.
    st.ents.buff(s.hero.index, 0) = BuffSlot{static_cast<std::uint16_t>(s.t.rows.buff(c.buff) + 1), 1000};
    SlapRun r{s.hero, 0, std::nullopt, 100, 0, {}};
    bool moved = false;
    ASSERT_TRUE(st.slap_pass(r, moved));
    // Under SpeedAndHitSpeedZero only the speed-only buff lets the hero pick; under StunTimer
    // neither buff does.
    EXPECT_EQ(r.phase, c.picks ? 1 : 0) << static_cast<int>(c.arm) << " " << c.buff;
  }
  // A stunned hero waits too.
  Slap s = slap_board(1000, {100000, 200000}, {100000, 240000});
  // Even 50 ms of stun keeps the hero from picking.
  s.t.st().ents.stun_ms[s.hero.index] = 50;
  SlapRun r{s.hero, 0, std::nullopt, 100, 0, {}};
  bool moved = false;
  ASSERT_TRUE(s.t.st().slap_pass(r, moved));
  EXPECT_EQ(r.phase, 0);
}

TEST(SlapPass, ADashingOrRidingVictimIsAMissAndTheNextPickIsAnother) {
  for (const bool dashing : {true, false}) {
    Slap s = slap_board(1000, {100000, 200000}, {100000, 240000});
    BattleState& st = s.t.st();
    const EntityId other = s.t.b.put(Team::Red, "Knight", {100000, 250000});
    if (dashing) {
      st.ents.dash_state[s.foe.index] = DashState::Dashing;
    } else {
      st.ents.attached_to[s.foe.index] = other;
    }
    // Marked at 94, the push falls due at tick 100, six ticks later, where the victim is found
    // dashing or riding and the run turns to a miss.
    SlapRun r{s.hero, 1, s.foe, 94, 0, {s.foe}};
    bool moved = false;
    ASSERT_TRUE(st.slap_pass(r, moved));
    EXPECT_EQ(r.phase, 3);
    EXPECT_EQ(r.mark, 100u);
    // The retry waits 200 ms, then the hero seeks again and never takes the same unit.
    for (st.tick = 101; st.tick < 104; ++st.tick) ASSERT_TRUE(st.slap_pass(r, moved));
    EXPECT_EQ(r.phase, 3);
    ASSERT_TRUE(st.slap_pass(r, moved));
    EXPECT_EQ(r.phase, 0);
    EXPECT_EQ(r.target, std::nullopt);
    // Clearing the hero's stun and the victim's dash shows that the first foe is skipped only
    // because it is in the tried list.
    st.ents.stun_ms[s.hero.index] = 0;
    st.ents.dash_state[s.foe.index] = DashState::None;
    ++st.tick;
    ASSERT_TRUE(st.slap_pass(r, moved));
    EXPECT_EQ(r.phase, 1);
    EXPECT_EQ(r.target, other);
  }
}

// A seek whose hero is gone is dropped, a flight goes on without its hero, and a flight whose
// victim is removed is dropped.
TEST(SlapPass, TheRunEndsWithItsHeroOutsideAFlightOrWithItsVictim) {
  Slap s = slap_board(1000, {100000, 200000}, {100000, 240000});
  BattleState& st = s.t.st();
  bool moved = false;
  SlapRun flight{s.hero, 2, s.foe, 100, 1, {s.foe}};
  SlapRun seek{s.hero, 0, std::nullopt, 100, 0, {}};
  st.ents.remove(s.hero);
  EXPECT_FALSE(st.slap_pass(seek, moved));
  st.tick = 101;
  EXPECT_TRUE(st.slap_pass(flight, moved));
  st.ents.remove(s.foe);
  EXPECT_FALSE(st.slap_pass(flight, moved));
}

// --- spins -------------------------------------------------------------------------------------

struct Spin {
  Table t;
  EntityId hero;
};

// The Spinner starts with the pending, chain and guard buffs a running spin holds, each for 5000
// ms.
Spin spin_board(const combat_test::CalibEdit& calib = {}) {
  Spin s{table(1000, calib), {}};
  s.hero = s.t.b.put(Team::Blue, "Spinner", kHero);
  for (const Buff b : {Pending, Chain, Guard}) s.t.st().put_run_buff(s.hero.index, BuffApply{s.t.rows.buff(b), 5000});
  return s;
}

// Buff slots store the row plus one, so that is what is matched.
bool holds(const BattleState& st, EntityId u, BuffRow b) {
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (st.ents.buff(u.index, k).id == b + 1u) return true;
  return false;
}

TEST(SpinPass, BlowsOnTheBeginningTickAndEveryPeriodThenTheSpinEnds) {
  struct Case {
    PostKillWait arm;
    std::int16_t wait;
  };
  // Each arm sets the retarget wait at the end of the spin: 420 / 50 + 1 = 9 under AttackFinish, 9
  // under MeasuredList, and none under None.
  for (const Case& c : {Case{PostKillWait::AttackFinish, 420 / 50 + 1}, Case{PostKillWait::MeasuredList, 9},
                        Case{PostKillWait::None, 0}}) {
    Spin s = spin_board([&](Calib& k) { k.post_kill_wait = c.arm; });
    BattleState& st = s.t.st();
    const EntityId foe = s.t.b.put(Team::Red, "Knight", {kHero.x, kHero.y + 40000});
    st.spins.push_back(SpinRun{s.hero, 100, true, 100u, false, std::nullopt, {}, 0, 0});
    // The hero is left mid-windup on a locked target, so the end of the spin can be seen resetting
    // all of that.
    st.ents.target[s.hero.index] = foe;
    st.ents.target_locked[s.hero.index] = true;
    st.ents.attack_phase[s.hero.index] = AttackPhase::Windup;
    st.ents.attack_ms[s.hero.index] = 300;
    std::vector<std::uint32_t> blows;
    // Stops at tick 160 or as soon as the run is gone, and records each tick that casts a spell.
    for (st.tick = 100; st.tick < 160 && !st.spins.empty(); ++st.tick) {
      const std::size_t before = st.spells.size();
      st.spin_pass();
      if (st.spells.size() != before) {
        blows.push_back(st.tick);
        // Each blow is an area attached to the hero at its position, dealing 50 damage.
        const auto& area = std::get<AttachedMotion>(st.spells.back().motion);
        EXPECT_EQ(area.parent, s.hero);
        EXPECT_EQ(area.pos, kHero);
        EXPECT_EQ(st.spells.back().damage, 50);
      }
    }
    EXPECT_EQ(blows, (std::vector<std::uint32_t>{100, 120, 140}));
    EXPECT_TRUE(st.spins.empty());
    for (const Buff b : {Pending, Chain, Guard}) EXPECT_FALSE(holds(st, s.hero, s.t.rows.buff(b))) << b;
    EXPECT_EQ(st.ents.target[s.hero.index], std::nullopt);
    EXPECT_FALSE(st.ents.target_locked[s.hero.index]);
    EXPECT_EQ(st.ents.attack_phase[s.hero.index], AttackPhase::Idle);
    EXPECT_EQ(st.ents.attack_ms[s.hero.index], 0);
    EXPECT_EQ(st.ents.retarget_wait[s.hero.index], c.wait);
  }
}

TEST(SpinPass, AReachedEnemyCountsDownTheHopsAndTheLastEndsTheChain) {
  struct Case {
    const char* name;
    std::int32_t left;
    bool second_foe;  // another enemy within the hop radius
    bool chaining;
    std::optional<int> next;  // 1: the second foe
  };
  const std::vector<Case> cases = {
      {"the last hop", 1, true, false, std::nullopt},
      {"hops left, the next in reach", 2, true, true, 1},
      {"hops left, nobody to hop to", 2, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    Spin s = spin_board();
    BattleState& st = s.t.st();
    // The first foe is 1000 away, within reach, and the second is 30000 away, inside the 54000 hop
    // radius.
    const EntityId first = s.t.b.put(Team::Red, "Knight", {kHero.x, kHero.y + 1000});
    EntityId second{};
    if (c.second_foe) second = s.t.b.put(Team::Red, "Knight", {kHero.x, kHero.y + 30000});
    // A begun spin that is already chaining toward the first foe, with c.left hops left.
    st.spins.push_back(SpinRun{s.hero, 90, true, 95u, true, first, {}, c.left, 0});
    st.tick = 101;  // not a blow tick
    st.spin_pass();
    ASSERT_EQ(st.spins.size(), 1u) << c.name;
    const SpinRun& r = st.spins[0];
    EXPECT_EQ(r.reached, std::vector<EntityId>{first}) << c.name;
    EXPECT_EQ(r.left, c.left - 1) << c.name;
    EXPECT_EQ(r.chaining, c.chaining) << c.name;
    // Only with hops left and a second enemy in range does the hero keep chaining, now toward the
    // second foe; the chain buff is held only while chaining, and the guard buff stays either way.
    EXPECT_EQ(r.target, c.next ? std::optional<EntityId>(second) : std::nullopt) << c.name;
    EXPECT_EQ(st.ents.target[s.hero.index], r.target) << c.name;
    EXPECT_EQ(holds(st, s.hero, s.t.rows.buff(Chain)), c.chaining) << c.name;
    EXPECT_TRUE(holds(st, s.hero, s.t.rows.buff(Guard))) << c.name;
    EXPECT_TRUE(st.spells.empty()) << c.name;
  }
}

TEST(SpinPass, AnEnemyOutOfReachIsNotReachedYet) {
  Spin s = spin_board();
  BattleState& st = s.t.st();
  // 100000 away is out of reach, so the hop count is untouched.
  const EntityId far = s.t.b.put(Team::Red, "Knight", {kHero.x, kHero.y + 100000});
  st.spins.push_back(SpinRun{s.hero, 90, true, 95u, true, far, {}, 2, 0});
  st.tick = 101;
  st.spin_pass();
  EXPECT_TRUE(st.spins[0].reached.empty());
  EXPECT_EQ(st.spins[0].left, 2);
}

TEST(SpinPass, ADeadHeroOrALostAbilityEndsTheRunAndAnUnbegunSpinWaits) {
  Spin s = spin_board();
  BattleState& st = s.t.st();
  const EntityId plain = s.t.b.put(Team::Blue, "Knight", {kHero.x + 20000, kHero.y});
  const EntityId waiting = s.t.b.put(Team::Blue, "Spinner", {kHero.x - 20000, kHero.y});
  const EntityId dead = s.t.b.put(Team::Blue, "Spinner", {kHero.x - 40000, kHero.y});
  // The plain Knight has no ability and the dead Spinner is removed, so both runs end; the unbegun
  // run for the waiting Spinner is kept exactly as it was.
  st.spins.push_back(SpinRun{plain, 100, true, 100u});
  st.spins.push_back(SpinRun{waiting, 100});
  st.spins.push_back(SpinRun{dead, 100, true, 100u});
  st.ents.remove(dead);
  st.spin_pass();
  ASSERT_EQ(st.spins.size(), 1u);
  EXPECT_EQ(st.spins[0], (SpinRun{waiting, 100}));
  EXPECT_TRUE(st.spells.empty());
}

// --- whole battles -------------------------------------------------------------------------------

// Fires a hero's ability now and then, as presses would.
void fire_some(BattleState& st, const std::vector<EntityId>& heroes, std::mt19937& rnd) {
  // Fires on about one call in seven; the draws are taken whether or not the hero is live, so both
  // battles use the same number.
  if (rnd() % 7 != 0) return;
  const EntityId h = heroes[rnd() % heroes.size()];
  // Fires only for a live hero, by index and generation.
  if (st.ents.is_live(h)) st.fire_ability(h.index, h.generation);
}

void saved_and_loaded(unsigned seed, unsigned& busy) {
  Table t = table(1000);
  BattleState& a = t.st();
  std::vector<EntityId> heroes;
  for (std::int32_t k = 0; k < 3; ++k) {
    // Three columns at x 40000, 130000 and 220000, each with the three heroes at y 150000, 158000
    // and 166000, facing three red Knights at y 190000.
    const std::int32_t x = 40000 + 90000 * k;
    for (const char* name : {"Thrower", "Slapper", "Spinner"}) {
      heroes.push_back(t.b.put(Team::Blue, name, {x, 150000 + 8000 * static_cast<std::int32_t>(heroes.size() % 3)}));
    }
    for (std::int32_t j = 0; j < 3; ++j) t.b.put(Team::Red, "Knight", {x + 6000 * j, 190000});
  }
  std::mt19937 rnd(seed);
  // The save falls after 5 to 64 ticks.
  const auto save_at = static_cast<std::uint32_t>(5 + rnd() % 60);
  for (std::uint32_t k = 0; k < save_at; ++k) {
    fire_some(a, heroes, rnd);
    a.tick_once();
  }
  auto loaded = BattleState::load(a.save(), t.b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  // Takes the first battle's card set before the hashes are compared.
  c.cards = a.cards;
  ASSERT_EQ(c.state_hash(false), a.state_hash(false));
  // A copy of the generator at the save point, so both battles draw the same presses after it.
  std::mt19937 rnd_c = rnd;
  for (std::uint32_t k = 0; k < 120; ++k) {
    fire_some(a, heroes, rnd);
    a.tick_once();
    // Bit 1 is a pending throw, 2 a slap run, 4 a slap in flight (phase 2) and 8 a begun spin; 15
    // means every kind was seen across the seeds.
    busy |= (a.throws.empty() ? 0u : 1u) | (a.slaps.runs.empty() ? 0u : 2u) |
            (std::any_of(a.slaps.runs.begin(), a.slaps.runs.end(), [](const SlapRun& r) { return r.phase == 2; }) ? 4u : 0u) |
            (std::any_of(a.spins.begin(), a.spins.end(), [](const SpinRun& r) { return r.began.has_value(); }) ? 8u : 0u);
    fire_some(c, heroes, rnd_c);
    c.tick_once();
    // The hashes must match after every tick, not only at the end.
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << a.tick;
  }
}

TEST(ProjectileRunsSnapshot, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {3u, 11u, 29u, 40u}) saved_and_loaded(seed, busy);
  EXPECT_EQ(busy, 15u);  // throws, slaps seeking and in flight, and begun spins all went through a load
}

}  // namespace projectile_runs_test
}  // namespace kobrant
