// A hero's ability going off: the run records each effect makes, which lists replace the hero's
// older run and which keep it, and the buffs, units, spells and column changes that come with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "card_table_support.hpp"
#include "fixed/error.hpp"
#include "state/battle_state.hpp"

namespace kobrant {
namespace ability_fire_test {

using card_table_support::copy_named;
using card_table_support::push;

// Made-up buffs, as offsets past the compiled-in table's own.
enum Buff : std::uint16_t { Main, Stay, Rate, Hide, Hold, Stop, BuffCount };

// Test table plus the row where the made-up buffs begin; build sets first_buff to the compiled-in
// buff count, so every Buff value is an offset from it.
struct Fixture : card_table_support::Table {
  std::uint16_t first_buff = 0;
  // Turns an offset into the absolute buff row: with first_buff at 40, Stop (offset 5) is row 45.
  std::uint16_t buff(Buff b) const { return static_cast<std::uint16_t>(first_buff + b); }
};

// A BuffApply for the made-up buff b, lasting ms milliseconds.
BuffApply apply(std::uint16_t first, Buff b, std::int32_t ms) { return BuffApply{static_cast<BuffRow>(first + b), ms}; }

// An area that hangs on the hero for life_ms, first hits at first_ms and deals a fixed damage;
// with level_scaled false the damage stays as given, which the areas test checks as exactly 20 and
// 10.
AttachedArea area(std::int32_t life_ms, std::int32_t first_ms, std::int32_t damage) {
  AttachedArea a;
  a.life_ms = life_ms;
  a.first_ms = first_ms;
  a.hit.damage = damage;
  a.level_scaled = false;
  return a;
}

// Loads the compiled card table, appends the made-up buffs and the test cards, then freezes the
// table as shared and const and builds the card summary from the rows it added.
Fixture build() {
  auto loaded = CardDb::load();
  // A table that fails to load ends the test run through internal_failure instead of yielding an
  // empty fixture.
  if (!loaded) internal_failure(loaded.error());
  CardDb db = std::move(*loaded);
  Fixture out;
  // Read before the buffs are appended, so fb is the first made-up row and first_buff + b lands on
  // the buff pushed in the b-th pass of the loop.
  const std::uint16_t fb = static_cast<std::uint16_t>(db.buffs.size());
  out.first_buff = fb;
  for (int b = 0; b < BuffCount; ++b) {
    db.buffs.push_back(BuffDef{});
    db.buff_names.push_back("FireBuff" + std::to_string(b));
  }
  // Stop takes speed and hit speed down by 100 percent; the run records test expects a self buff
  // of it to stun the hero for the buff's 650 ms.
  db.buffs[fb + Stop].speed_pct = -100;
  db.buffs[fb + Stop].hit_speed_pct = -100;
  std::vector<CardRow> made;
  // Each added row is kept in made, so summary_running covers exactly the cards this fixture
  // created.
  const auto add = [&](CardDef c) {
    const CardRow r = push(db, std::move(c));
    made.push_back(r);
    return r;
  };
  // The compiled Knight, used as the unit most effects spawn, throw or leave behind.
  const CardRow knight = card_table_support::row_named(db, "Knight");
  const CardRow siege_form = add(copy_named(db, "Knight", "FireSiegeForm"));
  const CardRow walker = add(copy_named(db, "Knight", "FireWalker"));
  // The active tomb form gets 2000 hitpoints, so the tomb test can check its health as 2000 scaled
  // by the level multiplier.
  CardDef active = copy_named(db, "Knight", "FireActive");
  active.hitpoints = 2000;
  const CardRow active_row = add(active);
  const CardRow monster = add(copy_named(db, "Knight", "FireMonster"));
  // The lane switch's bomb: a summon-only spell whose 400 death damage and 1500 ms deploy time
  // become the dropped spell's damage and flight time.
  CardDef bomb = copy_named(db, "Knight", "FireBomb");
  bomb.summon_only = true;
  bomb.spell = SpellDef{};
  bomb.death_damage = 400;
  bomb.deploy_time_ms = 1500;
  const CardRow bomb_row = add(bomb);

  // Every hero is a Knight copy carrying only its ability effect, so differences between heroes
  // come from the effect alone.
  const auto hero = [&](const std::string& name, AbilityEffect e) {
    CardDef c = copy_named(db, "Knight", name);
    c.ability = AbilityDef{2, 0, 0, false, std::move(e)};
    add(std::move(c));
  };
  // The dash-chain test finds a foe 5000 away in reach and one 5001 away out of it, and expects
  // the run to start with 3 left.
  hero("FireChain", effect::DashChain{5000, 3, 500, 150, 3000, std::nullopt, 100});
  hero("FireAhead", effect::SpawnAhead{knight, 0, 4, false});
  // Same as FireAhead but placed as a building would be; the building test tells the two apart by
  // their queued points.
  hero("FireAheadBuilding", effect::SpawnAhead{knight, 0, 4, true});
  // The order list {1, 0} starts the second area first: the areas test finds the 500 ms, 20-damage
  // area in spells[0].
  hero("FireAreas", effect::Areas{{area(1000, 200, 10), area(500, 0, 20)}, {1, 0}});
  // A group of taunt, own buff, form-while-buff and shield steps; the group test expects them all
  // applied in a single fire, the Main buff included despite its 300.
  effect::ActionGroup group;
  group.steps.push_back(AbilityStep{0, step::Taunt{}});
  group.steps.push_back(AbilityStep{300, step::OwnBuff{apply(fb, Main, 2500)}});
  group.steps.push_back(AbilityStep{0, step::FormWhileBuff{static_cast<BuffRow>(fb + Stay), false}});
  // The shield comes out as 301 scaled by the level multiplier, then 50 percent of that.
  group.steps.push_back(AbilityStep{0, step::SetShield{301, 50}});
  hero("FireGroup", group);
  // Throw runs pile up: two fires of one hero leave two runs.
  hero("FireThrow", effect::Throw{4000, knight, 0, 0, {100}});
  // Main for 1000 ms, active time 30, and Stay as the buff whose time the deflect test checks
  // against the stay-time calibration.
  hero("FireDeflect", effect::Deflect{apply(fb, Main, 1000), 30, 2000, static_cast<BuffRow>(fb + Stay)});
  hero("FireSelf", effect::SelfBuff{apply(fb, Main, 700)});
  // Same self-buff effect as FireSelf but with the stopping buff, which turns into a stun.
  hero("FireStop", effect::SelfBuff{apply(fb, Stop, 650)});
  hero("FireSpin", effect::SpinChain{});
  hero("FireLift", effect::GroundToAir{knight, 500, 3000, apply(fb, Main, 3000), 2000});
  // Level steps {1, 3} and 50 percent healing: from level 11 the quest stack picks +1 or +3, and
  // half the missing health is restored.
  hero("FireLevel", effect::LevelUp{{1, 3}, 50, {}});
  hero("FireWarp", effect::Warp{});
  hero("FireSlap", effect::Slap{});
  effect::DecoyWarp decoy;
  decoy.decoy = knight;
  hero("FireDecoy", decoy);
  // Siege: Main and Rate for 4000 ms, no attacks for 1030 ms (held as 1000 once floored to whole
  // ticks), and the siege-form row the hero turns into.
  effect::Siege siege;
  siege.buff = apply(fb, Main, 4000);
  siege.rate = apply(fb, Rate, 4000);
  siege.no_attack_ms = 1030;
  siege.unit = siege_form;
  hero("FireSiege", siege);
  effect::WarpBack back;
  back.buff = apply(fb, Main, 600);
  hero("FireWarpBack", back);
  // FireLaneBad names the plain Knight in place of a spell row; firing it must throw.
  hero("FireLane", effect::LaneSwitch{bomb_row, 90});
  hero("FireLaneBad", effect::LaneSwitch{knight, 90});
  // Soul count is base 2 plus the souls collected, capped at the limit 5: none gives 2, one gives
  // 3, nine gives 5.
  effect::SoulSummon soul;
  soul.unit = knight;
  soul.base = 2;
  soul.limit = 5;
  soul.first_ms = 500;
  hero("FireSoul", soul);
  effect::FlagSpawns flag;
  flag.flag = knight;
  hero("FireFlag", flag);
  // Guard runs accumulate like throws: two fires of one hero leave two runs.
  effect::Guard guard;
  guard.hold = apply(fb, Hold, 900);
  guard.unit = knight;
  hero("FireGuard", guard);
  effect::Tether tether;
  tether.monster = monster;
  tether.unit = knight;
  hero("FireTether", tether);
  effect::ReRoll reroll;
  reroll.hide = apply(fb, Hide, 800);
  reroll.unit = knight;
  reroll.log = knight;
  hero("FireReRoll", reroll);
  effect::Dismount dismount;
  dismount.walker = walker;
  dismount.mount = knight;
  hero("FireDismount", dismount);
  // Waking swaps the hero to the active row, drops Hide, and adds Hold for 400 ms.
  effect::TombMonster tomb;
  tomb.active = active_row;
  tomb.passive = knight;
  tomb.base = knight;
  tomb.hide = apply(fb, Hide, 5000);
  tomb.hold = apply(fb, Hold, 400);
  hero("FireTomb", tomb);

  // The table is moved into a shared const pointer, so every battle from this fixture reads the
  // same rows; the deflect test copies it before changing one.
  out.db = std::make_shared<const CardDb>(std::move(db));
  out.cards = card_table_support::summary_running(out.db, made);
  return out;
}

// Built once on first use and shared by every test in this file.
const Fixture& fixture() {
  static const Fixture f = build();
  return f;
}

// A fresh battle over every fixture row with identical plain decks; creation failure aborts with
// the error text.
std::unique_ptr<BattleState> battle() {
  const Fixture& f = fixture();
  auto st = try_new(card_table_support::every_row(f.cards),
                    card_table_support::same_decks(*f.db, card_table_support::plain_deck()));
  if (!st) internal_failure("ability test battle: " + st.error());
  return std::move(*st);
}

// Spawns a troop at level 11 by default at (160000, 200000), the point many expectations in this
// file are written against.
EntityId put(BattleState& st, const std::string& card, Team team = Team::Blue, Vec2 at = Vec2{160000, 200000},
             std::int32_t level = 11) {
  auto id = st.spawn_now(team, fixture().row(card), level, at.x, at.y, EntityKind::Troop, true);
  if (!id) internal_failure("ability test unit: " + id.error());
  // Deploy time cleared so the unit can act and be fired at once.
  st.ents.deploy_ms[id->index] = 0;
  return *id;
}

// Passes the generation along, so a stale handle fires nothing; the gone-hero test relies on this.
void fire(BattleState& st, EntityId hero) { st.fire_ability(hero.index, hero.generation); }

// The time left on the hero's slot of the buff, none without one.
std::optional<std::int32_t> buff_ms(const BattleState& st, EntityId hero, Buff b) {
  // Scans the unit's fixed buff slots and returns the first whose id equals the buff row plus one.
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const BuffSlot& s = st.ents.buff(hero.index, k);
    if (s.id == fixture().buff(b) + 1u) return s.ms;
  }
  return std::nullopt;
}

// For each card, a Red hero fires once, then a Blue hero fires twice five ticks apart; after_two
// is 1 where the second fire replaces the first and 2 where runs accumulate.
TEST(AbilityFire, AHeroFiredTwiceReplacesItsRunExceptWhereRunsAccumulate) {
  struct Case {
    const char* card;
    std::function<std::size_t(const BattleState&)> count;
    std::size_t after_two;
  };
  const std::vector<Case> cases = {
      {"FireChain", [](const BattleState& s) { return s.chains.size(); }, 1},
      {"FireGroup", [](const BattleState& s) { return s.taunts.areas.size(); }, 1},
      {"FireThrow", [](const BattleState& s) { return s.throws.size(); }, 2},
      {"FireDeflect", [](const BattleState& s) { return s.deflects.size(); }, 1},
      {"FireSpin", [](const BattleState& s) { return s.spins.size(); }, 1},
      {"FireLift", [](const BattleState& s) { return s.lifts.size(); }, 1},
      {"FireSlap", [](const BattleState& s) { return s.slaps.runs.size(); }, 1},
      {"FireDecoy", [](const BattleState& s) { return s.warps.magic.size(); }, 1},
      {"FireWarpBack", [](const BattleState& s) { return s.warps.magic.size(); }, 1},
      {"FireLane", [](const BattleState& s) { return s.warps.lanes.size(); }, 1},
      {"FireSoul", [](const BattleState& s) { return s.warps.soul_runs.size(); }, 1},
      {"FireGuard", [](const BattleState& s) { return s.warps.guards.size(); }, 2},
      {"FireReRoll", [](const BattleState& s) { return s.warps.rerolls.size(); }, 1},
  };
  for (const Case& c : cases) {
    auto st = battle();
    // Another hero's run in the same list stays, ahead of the new one.
    const EntityId other = put(*st, c.card, Team::Red, Vec2{100000, 400000});
    fire(*st, other);
    const EntityId hero = put(*st, c.card);
    fire(*st, hero);
    // Advancing the tick makes the second fire a distinct event instead of a repeat on the same
    // tick.
    st->tick += 5;
    fire(*st, hero);
    // The +1 is the Red hero's run, which must survive the Blue hero's refire.
    EXPECT_EQ(c.count(*st), c.after_two + 1) << c.card;
  }
}

// Each fire at tick 100 should record the firing hero and the tick, and apply its own buff at the
// configured time.
TEST(AbilityFire, TheRunRecordsTakeTheHeroAndTheTick) {
  auto st = battle();
  st->tick = 100;
  const Vec2 at{160000, 200000};
  const auto fired = [&](const char* card) {
    const EntityId h = put(*st, card, Team::Blue, at);
    fire(*st, h);
    return h;
  };
  const std::uint16_t row_throw = fixture().row("FireThrow");
  EntityId h = fired("FireThrow");
  // The throw run holds 101, one past the firing tick, while the other runs below hold 100.
  EXPECT_EQ(st->throws.back(), (ThrowRun{h, Team::Blue, row_throw, 11, 101, std::nullopt, 0, false, at, at, Vec2{}, 0}));
  h = fired("FireSpin");
  EXPECT_EQ(st->spins.back(), (SpinRun{h, 100, false, std::nullopt, false, std::nullopt, {}, 0, 0}));
  h = fired("FireSlap");
  EXPECT_EQ(st->slaps.runs.back(), (SlapRun{h, 0, std::nullopt, 100, 0, {}}));
  h = fired("FireWarpBack");
  EXPECT_EQ(st->warps.magic.back(), (MagicRun{h, Team::Blue, fixture().row("FireWarpBack"), 100}));
  EXPECT_EQ(buff_ms(*st, h, Main), 600);
  h = fired("FireReRoll");
  EXPECT_EQ(st->warps.rerolls.back(), (RerollRun{h, fixture().row("FireReRoll"), 11, 100, std::nullopt}));
  EXPECT_EQ(buff_ms(*st, h, Hide), 800);
  h = fired("FireGuard");
  EXPECT_EQ(st->warps.guards.back(),
            (GuardRun{Team::Blue, fixture().row("FireGuard"), 11, 100, at, std::nullopt, 0, std::nullopt, {}}));
  EXPECT_EQ(buff_ms(*st, h, Hold), 900);
  h = fired("FireSelf");
  EXPECT_EQ(buff_ms(*st, h, Main), 700);
  // A buff that does not stop the hero leaves it unstunned.
  EXPECT_EQ(st->ents.stun_ms[h.index], 0);
  // A self buff that stops the hero fully stuns it for the buff's time.
  h = fired("FireStop");
  EXPECT_EQ(st->ents.stun_ms[h.index], 650);
  // A lane switch acts on the tick after the one its run records.
  h = fired("FireLane");
  EXPECT_EQ(st->warps.lanes.back(), (LaneRun{h, 100}));
}

// A card without an ability and a handle with a bumped generation must both leave the spin list
// empty.
TEST(AbilityFire, NothingForAGoneHeroOrACardWithoutAbility) {
  auto st = battle();
  const EntityId knight = put(*st, "Knight");
  fire(*st, knight);
  const EntityId hero = put(*st, "FireSpin");
  fire(*st, EntityId{hero.index, hero.generation + 1});
  EXPECT_TRUE(st->spins.empty());
}

// Picks the nearest Red knight within reach of the hero, the earliest created on equal distance,
// and under whole-chain immunity marks the hero immune without end.
TEST(AbilityFire, ADashChainAimsAtTheNearestEnemyOnTheGround) {
  struct Case {
    const char* name;
    DashChainImmunity arm;
    std::vector<Vec2> foes;  // Red knights; the hero stands at (160000, 200000)
    std::optional<std::size_t> first;
  };
  const std::vector<Case> cases = {
      {"none in reach", DashChainImmunity::None, {{160000, 205001}}, std::nullopt},
      {"at the edge", DashChainImmunity::None, {{160000, 205000}}, 0},
      {"the nearer", DashChainImmunity::None, {{160000, 204000}, {160000, 203000}}, 1},
      {"equal: created first", DashChainImmunity::None, {{163000, 200000}, {157000, 200000}}, 0},
      {"immune for the whole chain", DashChainImmunity::Client15535WholeChain, {{160000, 203000}}, 0},
  };
  for (const Case& c : cases) {
    auto st = battle();
    st->calib.dash_chain_immunity = c.arm;
    const EntityId hero = put(*st, "FireChain");
    std::vector<EntityId> foes;
    for (const Vec2 p : c.foes) foes.push_back(put(*st, "Knight", Team::Red, p));
    // Captured so the no-foe case can check the fire leaves the hero's target as it was.
    const std::optional<EntityId> before = st->ents.target[hero.index];
    fire(*st, hero);
    ASSERT_EQ(st->chains.size(), 1u) << c.name;
    const ChainRun& run = st->chains[0];
    EXPECT_EQ(run.left, 3) << c.name;
    EXPECT_EQ(run.mark, st->tick) << c.name;
    if (!c.first) {
      EXPECT_EQ(run.phase, ChainPhase::Seek) << c.name;
      EXPECT_FALSE(run.target) << c.name;
      EXPECT_EQ(st->ents.target[hero.index], before) << c.name;
      continue;
    }
    EXPECT_EQ(run.phase, ChainPhase::Aim) << c.name;
    EXPECT_EQ(run.target, foes[*c.first]) << c.name;
    EXPECT_EQ(st->ents.target[hero.index], foes[*c.first]) << c.name;
    const bool whole = c.arm == DashChainImmunity::Client15535WholeChain;
    // Whole-chain immunity sets dash_immune_until to the uint32 maximum; the other arm must not.
    EXPECT_EQ(st->ents.dash_immune_until[hero.index] == std::numeric_limits<std::uint32_t>::max(), whole) << c.name;
  }
}

// With 50 ms ticks the cases expect 30 ms active to hold 1 tick and 120 ms to hold 2; Stay lasts
// the active time under ActiveTime and one tick less (30 → 0, 120 → 70) under TickShort.
TEST(AbilityFire, ADeflectHoldsForItsActiveTicks) {
  struct Case {
    DeflectStayTime arm;
    std::int32_t tick_ms;
    std::int32_t active_ms;
    std::uint32_t ticks;
    std::int32_t stay_ms;
  };
  for (const Case c : {Case{DeflectStayTime::ActiveTime, 50, 30, 1, 30}, Case{DeflectStayTime::Client15535TickShort, 50, 30, 1, 0},
                       Case{DeflectStayTime::ActiveTime, 50, 120, 2, 120},
                       Case{DeflectStayTime::Client15535TickShort, 50, 120, 2, 70}}) {
    auto st = battle();
    st->calib.deflect_stay_time = c.arm;
    st->calib.tick_ms = c.tick_ms;
    // The same card at another active time: its definition is read whole at the fire.
    const EntityId hero = put(*st, "FireDeflect");
    // The hero already exists; copying the table and card set and swapping them into the state
    // changes active_ms for the coming fire only in this battle.
    if (c.active_ms != 30) {
      auto db = std::make_shared<CardDb>(*fixture().db);
      std::get<effect::Deflect>(db->cards[fixture().row("FireDeflect")].ability->effect).active_ms = c.active_ms;
      auto cards = std::make_shared<CoreCards>(*st->cards);
      cards->db = db;
      st->cards = cards;
    }
    fire(*st, hero);
    ASSERT_EQ(st->deflects.size(), 1u);
    EXPECT_EQ(st->deflects[0], (std::pair<EntityId, std::uint32_t>{hero, st->tick + c.ticks})) << c.active_ms;
    EXPECT_EQ(buff_ms(*st, hero, Main), 1000);
    EXPECT_EQ(buff_ms(*st, hero, Stay), c.stay_ms) << c.active_ms;
  }
}

// The foe at 300000 is far out of reach; the one at 202000 is close enough for the lift to start a
// swing on the spot.
TEST(AbilityFire, ALiftTakesToTheAirAndStrikesATargetInReach) {
  struct Case {
    std::int32_t foe_y;
    bool strikes;
  };
  // The hero and the knight stand 2000 plus both radii apart at most to strike at once.
  for (const Case c : {Case{300000, false}, Case{200000 + 2000, true}}) {
    auto st = battle();
    st->tick = 100;
    const EntityId hero = put(*st, "FireLift");
    const EntityId foe = put(*st, "Knight", Team::Red, Vec2{160000, c.foe_y});
    st->ents.target[hero.index] = foe;
    fire(*st, hero);
    EXPECT_TRUE(st->ents.flying[hero.index]);
    ASSERT_EQ(st->lifts.size(), 1u);
    // The lift's later turns (at 110, back at 150, the end at 160) count from this tick.
    EXPECT_EQ(st->lifts[0], (LiftRun{hero, 100, fixture().row("FireLift")}));
    EXPECT_EQ(buff_ms(*st, hero, Main), 3000);
    EXPECT_EQ(st->ents.attack_phase[hero.index] == AttackPhase::Windup, c.strikes) << c.foe_y;
    if (c.strikes) {
      const std::int32_t hit_speed = fixture().db->card(fixture().row("FireLift")).hit_speed_ms;
      // The swing's timer starts at hit speed less one tick, but never below one tick.
      EXPECT_EQ(st->ents.attack_ms[hero.index], std::max(hit_speed - st->calib.tick_ms, st->calib.tick_ms));
    }
  }
}

// From level 11 a quest stack picks a level step; a target past the valid levels falls back to the
// highest one the card has.
TEST(AbilityFire, ALevelUpTakesTheEarnedLevelOrTheHighestValidBelowIt) {
  const CardDb& db = *fixture().db;
  const CardRow row = fixture().row("FireLevel");
  std::int32_t top = 11;
  while (level_multiplier(db, row, top + 1)) ++top;
  struct Case {
    std::int32_t from;
    std::optional<std::int32_t> stack;  // the hero's quest, none without one
    std::int32_t to;
  };
  const std::vector<Case> cases = {
      {11, std::nullopt, 12},  // levels[0]
      {11, 0, 12},
      {11, 1, 14},    // levels[1]
      {11, 7, 14},    // past the list: its last
      {11, -3, 12},   // a negative stack counts as none
      {top - 1, 1, top},  // steps down to the highest valid level
      {top, 1, top},      // only its own level is valid: nothing changes
  };
  for (const Case& c : cases) {
    auto st = battle();
    const EntityId hero = put(*st, "FireLevel", Team::Blue, Vec2{160000, 200000}, c.from);
    // Creating the hero started a quest of its own; clearing it lets each case set the stack, or
    // leave none.
    st->quests.clear();  // the quest its creation started: each case puts its own
    if (c.stack) st->quests.push_back(QuestRun{hero, 0, 0, *c.stack, 0, false});
    const std::int32_t old_max = st->ents.max_hp[hero.index];
    st->ents.hp[hero.index] = old_max / 2;
    const std::int32_t hp = st->ents.hp[hero.index];
    const std::int32_t damage = st->ents.damage[hero.index];
    fire(*st, hero);
    EXPECT_EQ(st->ents.level[hero.index], c.to) << c.from << " " << c.to;
    if (c.to == c.from) {
      EXPECT_EQ(st->ents.max_hp[hero.index], old_max);
      EXPECT_EQ(st->ents.hp[hero.index], hp);
      EXPECT_EQ(st->ents.damage[hero.index], damage);
      continue;
    }
    const std::int64_t p = *level_multiplier(db, row, c.to);
    const std::int32_t max = static_cast<std::int32_t>(db.card(row).hitpoints * p / 100);
    EXPECT_EQ(st->ents.max_hp[hero.index], max);
    EXPECT_EQ(st->ents.damage[hero.index], static_cast<std::int32_t>(db.card(row).damage * p / 100));
    // Half the missing health is restored, then scaled by new max over old max and capped at the
    // new max: old max 1000 and hp 500 give 750, and a new max of 1100 gives 825.
    const std::int64_t healed = hp + (old_max - hp) * 50 / 100;
    EXPECT_EQ(st->ents.hp[hero.index], std::min<std::int64_t>(max, healed * max / old_max));
  }
}

// The monster picked is the same-team one whose spawn tick is nearest the doctor's; the Red
// monster born on the doctor's own tick is passed over.
TEST(AbilityFire, ATetherTiesToTheMonsterBornNearestTheDoctor) {
  auto st = battle();
  st->tick = 200;
  const EntityId doctor = put(*st, "FireTether");
  fire(*st, doctor);
  EXPECT_TRUE(st->warps.tethers.empty()) << "no monster: nothing";

  const auto monster_born = [&](std::uint32_t born, Team team = Team::Blue) {
    const EntityId m = put(*st, "FireMonster", team);
    st->ents.spawn_tick[m.index] = born;
    return m;
  };
  st->ents.spawn_tick[doctor.index] = 100;
  monster_born(100, Team::Red);
  monster_born(60);
  // Born at 90 and 110, the two are 10 ticks either side of the doctor's 100; the expected pick is
  // the one born at 90.
  const EntityId early = monster_born(90);
  const EntityId late = monster_born(110);
  fire(*st, doctor);
  ASSERT_EQ(st->warps.tethers.size(), 1u);
  // The last field is 219, the tick 200 plus 19.
  EXPECT_EQ(st->warps.tethers[0], (TetherRun{doctor, early, fixture().row("FireMonster"), 11, 219}));
  // Moving early to 80 leaves late, 10 ticks away, as the nearest; the refire replaces the run, so
  // the list still holds one.
  st->ents.spawn_tick[early.index] = 80;
  fire(*st, doctor);
  ASSERT_EQ(st->warps.tethers.size(), 1u);
  EXPECT_EQ(st->warps.tethers[0].monster, late);

  // At the uint32 maximum less 18, adding 19 passes the range, and the fire must throw.
  st->tick = std::numeric_limits<std::uint32_t>::max() - 18;
  EXPECT_THROW(fire(*st, doctor), InternalError);
}

// A king's collected souls are spent by the fire: its entry leaves the souls list while another
// king's stays, and the run's count grows with them.
TEST(AbilityFire, ASoulSummonCountsTheSoulsItCollected) {
  struct Case {
    std::optional<std::int32_t> collected;
    std::int32_t count;
  };
  for (const Case c : {Case{std::nullopt, 2}, Case{1, 3}, Case{9, 5}}) {
    auto st = battle();
    st->tick = 300;
    const EntityId king = put(*st, "FireSoul");
    const EntityId other = put(*st, "FireSoul", Team::Red, Vec2{100000, 400000});
    st->warps.souls.push_back(SoulKing{other, 4});
    if (c.collected) st->warps.souls.push_back(SoulKing{king, *c.collected});
    fire(*st, king);
    EXPECT_EQ(st->warps.souls, (std::vector<SoulKing>{SoulKing{other, 4}}));
    ASSERT_EQ(st->warps.soul_runs.size(), 1u);
    // The soul pass lays the first soul first_ms (500, 10 ticks) after `made`.
    EXPECT_EQ(st->warps.soul_runs[0], (SoulRun{king, Team::Blue, fixture().row("FireSoul"), 11, 300,
                                               Vec2{160000, 200000}, c.count, 0, {}}));
  }
}

// The fire swaps the hero's card to the siege form, replaces its 100 ms stun with the 1000 ms
// hold, bumps attack_seq and records the siege run at the firing tick.
TEST(AbilityFire, ASiegeHoldsTheHeroInItsOtherForm) {
  auto st = battle();
  st->tick = 400;
  const EntityId hero = put(*st, "FireSiege");
  st->ents.stun_ms[hero.index] = 100;
  fire(*st, hero);
  EXPECT_EQ(st->ents.card[hero.index], fixture().row("FireSiegeForm"));
  // 1030 ms held, floored to whole ticks.
  EXPECT_EQ(st->ents.stun_ms[hero.index], 1000);
  EXPECT_EQ(st->ents.attack_seq[hero.index], 1);
  EXPECT_EQ(buff_ms(*st, hero, Main), 4000);
  EXPECT_EQ(buff_ms(*st, hero, Rate), 4000);
  // The siege ends 80 ticks after `made` for its 4000 ms.
  EXPECT_EQ(st->warps.sieges, (std::vector<SiegeRun>{SiegeRun{hero, fixture().row("FireSiege"), 400}}));
}

// The bomb spell starts and ends at the hero's point with the bomb's scaled death damage and a
// 1500 ms flight.
TEST(AbilityFire, ALaneSwitchDropsItsBombWhereTheHeroStands) {
  auto st = battle();
  const EntityId hero = put(*st, "FireLane");
  fire(*st, hero);
  const CardRow bomb = fixture().row("FireBomb");
  const std::int64_t p = *level_multiplier(*fixture().db, bomb, 11);
  const Vec2 at{160000, 200000};
  ASSERT_EQ(st->spells.size(), 1u);
  EXPECT_EQ(st->spells[0], (Spell{Team::Blue, bomb, 11, static_cast<std::int32_t>(400 * p / 100), 0,
                                  FlightMotion{at, at, Vec2{}, 1500}, 0, 0}));
  const EntityId bad = put(*st, "FireLaneBad");
  EXPECT_THROW(fire(*st, bad), InternalError);
}

// The warp targets the Red troop with the lowest max health, the farther one when tied; the Blue
// knight is never a candidate.
TEST(AbilityFire, AWarpGoesForTheWeakestEnemyTroopAndTheFartherOnATie) {
  auto st = battle();
  const EntityId hero = put(*st, "FireWarp");
  fire(*st, hero);
  EXPECT_TRUE(st->warps.runs.empty()) << "no enemy: nothing";
  const EntityId near = put(*st, "Knight", Team::Red, Vec2{160000, 210000});
  const EntityId far = put(*st, "Knight", Team::Red, Vec2{160000, 260000});
  put(*st, "Knight", Team::Blue, Vec2{160000, 300000});
  fire(*st, hero);
  ASSERT_EQ(st->warps.runs.size(), 1u);
  EXPECT_EQ(st->warps.runs[0], (WarpRun{hero, far, st->tick, 0, 0, false}));
  EXPECT_EQ(st->ents.target[hero.index], far);
  // One point less max health makes the near knight the weakest; the refire replaces the run and
  // now picks it.
  st->ents.max_hp[near.index] -= 1;
  fire(*st, hero);
  ASSERT_EQ(st->warps.runs.size(), 1u);
  EXPECT_EQ(st->warps.runs[0].target, near);
}

// The taunt run already in the list for this hero is replaced by a fresh one at the current tick
// with no units yet.
TEST(AbilityFire, AnActionGroupRunsEveryStepAtOnce) {
  auto st = battle();
  const EntityId hero = put(*st, "FireGroup");
  st->taunts.areas.push_back(TauntRun{hero, 3, {hero}});
  fire(*st, hero);
  EXPECT_EQ(st->taunts.areas, (std::vector<TauntRun>{TauntRun{hero, st->tick, {}}}));
  EXPECT_EQ(buff_ms(*st, hero, Main), 2500);
  EXPECT_FALSE(buff_ms(*st, hero, Stay)) << "a form step waits for its form";
  const std::int64_t p = *level_multiplier(*fixture().db, fixture().row("FireGroup"), 11);
  EXPECT_EQ(st->ents.shield[hero.index], static_cast<std::int32_t>(301 * p / 100) * 50 / 100);
}

// Each area's times are shifted by one tick, and the index field follows the order list: the first
// spell is area 1.
TEST(AbilityFire, AreasHangOnTheHeroInTheOrderStartGives) {
  auto st = battle();
  const EntityId hero = put(*st, "FireAreas");
  fire(*st, hero);
  ASSERT_EQ(st->spells.size(), 2u);
  const auto motion = [&](std::size_t k) { return std::get<AttachedMotion>(st->spells[k].motion); };
  const std::int32_t t = st->calib.tick_ms;
  EXPECT_EQ(motion(0), (AttachedMotion{hero, Vec2{160000, 200000}, 1, 500 + t, 0 + t}));
  EXPECT_EQ(motion(1), (AttachedMotion{hero, Vec2{160000, 200000}, 0, 1000 + t, 200 + t}));
  EXPECT_EQ(st->spells[0].damage, 20);
  EXPECT_EQ(st->spells[1].damage, 10);
}

// The queued unit is the Knight at the hero's level and team, with acquire delay, made by an
// action, no deploy time, owner or source card, and moved off the hero's point.
TEST(AbilityFire, ASpawnAheadQueuesItsUnitAtTheScheduledPoint) {
  auto st = battle();
  const EntityId hero = put(*st, "FireAhead");
  fire(*st, hero);
  ASSERT_EQ(st->spawn_queue.size(), 1u);
  const PendingSpawn& p = st->spawn_queue[0];
  EXPECT_EQ(p.card, fixture().row("Knight"));
  EXPECT_EQ(p.level, 11);
  EXPECT_EQ(p.team, Team::Blue);
  EXPECT_TRUE(p.acquire_delay);
  EXPECT_TRUE(p.action_made);
  EXPECT_FALSE(p.deploy_ms);
  EXPECT_FALSE(p.owner);
  EXPECT_EQ(p.source, kNoCard);
  EXPECT_NE(p.pos, (Vec2{160000, 200000})) << "moved by its offset";
}

// Placed as a building would be, the unit keeps away from the building at its point.
TEST(AbilityFire, ASpawnAheadAsABuildingTakesTheBuildingPoint) {
  // A Red cannon 36000 in front of the hero gives the building placement something to avoid.
  const auto cannon = [](BattleState& st) {
    ASSERT_TRUE(st.spawn_now(Team::Red, fixture().row("Cannon"), 11, 160000, 236000, EntityKind::Building, true));
  };
  const auto queued = [&](const char* card) {
    auto st = battle();
    cannon(*st);
    fire(*st, put(*st, card));
    return st->spawn_queue.at(0).pos;
  };
  // A separate battle with the same cannon computes the expected building point from the hero's
  // spot and the effect's offset.
  auto st = battle();
  cannon(*st);
  const Vec2 point = st->building_point(Team::Blue, 160000, 200000, 0, 4, fixture().row("Knight"));
  EXPECT_EQ(queued("FireAheadBuilding"), point);
  EXPECT_NE(queued("FireAhead"), point);
}

// The decoy is queued at the hero's exact point with no acquire delay; the swing counter is bumped
// and a magic run is recorded.
TEST(AbilityFire, ADecoyWarpReleasesItsDecoyWhereTheHeroStands) {
  auto st = battle();
  st->calib.release_timing = ReleaseTiming::NextSpawnPhase;
  const EntityId hero = put(*st, "FireDecoy");
  fire(*st, hero);
  ASSERT_EQ(st->spawn_queue.size(), 1u);
  EXPECT_EQ(st->spawn_queue[0].pos, (Vec2{160000, 200000}));
  EXPECT_FALSE(st->spawn_queue[0].acquire_delay);
  EXPECT_TRUE(st->spawn_queue[0].action_made);
  EXPECT_EQ(st->ents.attack_seq[hero.index], 1);
  EXPECT_EQ(st->warps.magic, (std::vector<MagicRun>{MagicRun{hero, Team::Blue, fixture().row("FireDecoy"), st->tick}}));
}

// Each case sets three calibration arms and whether the hero is jumping, then checks whether the
// mount is queued, whether the hero turns into the walker, and the due flag in the dismount run.
TEST(AbilityFire, ADismountPutsTheMountOffTheSidesShoulder) {
  using Birth = DismountMountBirth;
  using Acquire = DismountMountAcquire;
  using Leap = DismountLeapStep;
  struct Case {
    const char* name;
    Team team;
    Birth birth;
    Acquire acquire;
    Leap leap;
    bool jumping;
    bool queued;
    bool acquire_delay;
    bool walks;
    std::optional<bool> due;
  };
  const std::vector<Case> cases = {
      {"blue, shipped", Team::Blue, Birth::FittedOffset, Acquire::AtOnce, Leap::RebindFirst, false, true, false, true, std::nullopt},
      {"red, shipped", Team::Red, Birth::FittedOffset, Acquire::AtOnce, Leap::RebindFirst, false, true, false, true, std::nullopt},
      {"eighth frame", Team::Blue, Birth::FittedOffset, Acquire::Client15535EighthFrame, Leap::RebindFirst, false, true, true, true,
       std::nullopt},
      {"hero point", Team::Blue, Birth::Client15535HeroPoint, Acquire::AtOnce, Leap::RebindFirst, false, false, false, true, true},
      {"hero point, jumping", Team::Red, Birth::Client15535HeroPoint, Acquire::AtOnce, Leap::RebindFirst, true, false, false, true,
       false},
      {"leap lands first", Team::Blue, Birth::FittedOffset, Acquire::AtOnce, Leap::Client15535LeapLandsFirst, true, true, false,
       false, std::nullopt},
      {"leap lands first, standing", Team::Blue, Birth::FittedOffset, Acquire::AtOnce, Leap::Client15535LeapLandsFirst, false, true,
       false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    auto st = battle();
    st->calib.release_timing = ReleaseTiming::NextSpawnPhase;
    st->calib.dismount_mount_birth = c.birth;
    st->calib.dismount_mount_acquire = c.acquire;
    st->calib.dismount_leap_step = c.leap;
    const Vec2 at{160000, 200000};
    const EntityId hero = put(*st, "FireDismount", c.team, at);
    st->ents.jumping[hero.index] = c.jumping;
    fire(*st, hero);
    // The expected mount point: an offset toward lower x and y for Blue, toward higher x and y for
    // Red.
    const Vec2 mount = c.team == Team::Blue ? Vec2{at.x - 49 * 18, at.y - 86 * 18} : Vec2{at.x + 60 * 18, at.y + 119 * 18};
    ASSERT_EQ(st->spawn_queue.size(), c.queued ? 1u : 0u) << c.name;
    if (c.queued) {
      const PendingSpawn& p = st->spawn_queue[0];
      EXPECT_EQ(p.pos, mount) << c.name;
      EXPECT_EQ(p.card, fixture().row("Knight")) << c.name;
      // The mount is queued with zero deploy time; its acquire delay follows the acquire arm.
      EXPECT_EQ(p.deploy_ms, 0) << c.name;
      EXPECT_EQ(p.acquire_delay, c.acquire_delay) << c.name;
    }
    EXPECT_EQ(st->ents.card[hero.index] == fixture().row("FireWalker"), c.walks) << c.name;
    EXPECT_EQ(st->warps.dismounts, (std::vector<DismountRun>{DismountRun{hero, c.team, fixture().row("FireDismount"),
                                                                         st->tick, mount, std::nullopt, c.due}}))
        << c.name;
  }
}

// Waking turns the hero into the active form at full scaled health, swaps Hide for Hold, keeps
// Main, and marks as pressed only the first tomb run that names the hero.
TEST(AbilityFire, ATombMonsterWakesAndItsTombRunMarksThePress) {
  auto st = battle();
  const EntityId hero = put(*st, "FireTomb");
  const EntityId tomb = put(*st, "Knight");
  st->apply_buff(hero.index, BuffHit{hero, fixture().buff(Hide), 5000});
  st->apply_buff(hero.index, BuffHit{hero, fixture().buff(Main), 5000});
  st->warps.tombs.clear();  // the runs creation started: the test lays its own
  // Run 0 names the tomb itself; runs 1 and 2 both name the hero, so the test shows that only the
  // first of them is marked.
  st->warps.tombs.push_back(TombRun{Team::Blue, 0, tomb, tomb, 1});
  st->warps.tombs.push_back(TombRun{Team::Blue, 0, tomb, hero, 2});
  st->warps.tombs.push_back(TombRun{Team::Blue, 0, tomb, hero, 3});
  fire(*st, hero);
  EXPECT_EQ(st->ents.card[hero.index], fixture().row("FireActive"));
  const std::int64_t p = *level_multiplier(*fixture().db, fixture().row("FireActive"), 11);
  EXPECT_EQ(st->ents.max_hp[hero.index], 2000 * p / 100);
  EXPECT_EQ(st->ents.hp[hero.index], 2000 * p / 100);
  EXPECT_FALSE(buff_ms(*st, hero, Hide));
  EXPECT_EQ(buff_ms(*st, hero, Main), 5000);
  EXPECT_EQ(buff_ms(*st, hero, Hold), 400);
  EXPECT_FALSE(st->warps.tombs[0].pressed);
  EXPECT_EQ(st->warps.tombs[1].pressed, st->tick);
  EXPECT_FALSE(st->warps.tombs[2].pressed);
}

// A hero without a flag run fires nothing; with two runs, only its first is triggered and another
// hero's run stays untouched.
TEST(AbilityFire, AFlagHeroTriggersItsFirstFlagRun) {
  auto st = battle();
  const EntityId hero = put(*st, "FireFlag");
  fire(*st, hero);
  EXPECT_TRUE(st->warps.flags.empty());
  const EntityId other = put(*st, "FireFlag");
  st->warps.flags.push_back(FlagRun{other, 0, 1, std::nullopt});
  st->warps.flags.push_back(FlagRun{hero, 0, 2, std::nullopt});
  st->warps.flags.push_back(FlagRun{hero, 0, 3, std::nullopt});
  fire(*st, hero);
  EXPECT_FALSE(st->warps.flags[0].trigger);
  EXPECT_EQ(st->warps.flags[1].trigger, st->tick);
  EXPECT_FALSE(st->warps.flags[2].trigger);
}

// Every run a fire makes is saved and read back whole: the battle loaded continues from the same
// records and the same hash.
TEST(AbilityFire, TheRunsAFireMakesSurviveASnapshot) {
  auto st = battle();
  st->calib.release_timing = ReleaseTiming::NextSpawnPhase;
  Vec2 at{60000, 150000};
  for (const char* card : {"FireChain", "FireAhead", "FireAreas", "FireGroup", "FireThrow", "FireDeflect", "FireSelf",
                           "FireSpin", "FireLift", "FireLevel", "FireSlap", "FireDecoy", "FireSiege", "FireWarpBack",
                           "FireLane", "FireSoul", "FireGuard", "FireReRoll", "FireDismount", "FireTomb"}) {
    fire(*st, put(*st, card, Team::Blue, at));
    at.x += 4000;
  }
  put(*st, "Knight", Team::Red, Vec2{60000, 152000});
  fire(*st, put(*st, "FireWarp", Team::Blue, at));
  const std::string text = st->save();
  auto back = BattleState::load(text, fixture().db, st->arena);
  ASSERT_TRUE(back) << back.error();
  // Equal hashes, a byte-equal resave and equal run lists show the loaded battle continues from
  // the same records.
  EXPECT_EQ(back->state_hash(false), st->state_hash(false));
  EXPECT_EQ(back->save(), text);
  EXPECT_EQ(back->warps, st->warps);
  EXPECT_EQ(back->chains, st->chains);
  EXPECT_EQ(back->spells, st->spells);
}

}  // namespace ability_fire_test
}  // namespace kobrant
