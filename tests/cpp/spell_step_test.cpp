/*
 * Tests for the spell step code, which advances live spell records one tick at a time and buffers
 * what they do. Each test builds a board through combat_test::board, with optional edits to the
 * card data and the calibration, and places units. It then drives one entry point: step_spells,
 * step_spell, step_rolling, step_capture_roll, strike, catch_strike, impact or a phase function.
 * It reads the results back from BattleState's buffers: dmg.hits, the effects lists,
 * scratch.outcomes and projectiles. Most tests loop over calibration options and expect a
 * different step, count or position under each. Positions are in subtiles, and several checks
 * divide by 18 to work in millitiles, as the flight test's own comment says.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "spell/cast.hpp"
#include "combat/path_step.hpp"
#include "spell/push.hpp"
#include "spell/roll.hpp"
#include "spell/step.hpp"
#include "spell/strike.hpp"

namespace kobrant {
namespace spell_step_test {

using combat_test::Board;

// One record stepped alone, the buffers emptied before each step.
struct Stepper {
  // The board owns the battle state and the card database, so tests reach everything through st()
  // and b.db.
  Board b;
  // The records that step() advances. step_spells drops each record that finishes, so an empty
  // list means the last record has ended.
  std::vector<Spell> list;

  // The battle state every buffer is read from. It is the board's own state, not a copy, so edits
  // made here show up in later steps.
  BattleState& st() { return *b.st; }
  // Clears the hit, effect and outcome buffers first, so a test that reads them afterwards sees
  // only this step's output. It builds a fresh pass from the current state each time and returns
  // whether any record is still live. Projectiles are not cleared here, so the strike tests clear
  // them themselves.
  bool step() {
    st().dmg.hits.clear();
    st().effects.clear();
    st().scratch.outcomes.clear();
    spell::SpellPass pass = spell::battle_pass(st(), *b.db);
    spell::step_spells(pass, list);
    return !list.empty();
  }
};

// The towers are cleared so that only the units a test places can be reached or damaged. The tests
// that need a crown tower build their Stepper directly instead.
Stepper stepper(const combat_test::CardEdit& cards = {}, const combat_test::CalibEdit& calib = {}) {
  Stepper s{combat_test::board(cards, calib), {}};
  s.b.clear_towers();
  return s;
}

// A Blue record of the named card with the given motion, passing 11 through as it stands. Damage
// is 100 unless a test gives another, and the remaining numeric fields are zero.
Spell record(const Board& b, const char* card, SpellMotion motion, std::int32_t damage = 100) {
  return Spell{Team::Blue, b.row(card), 11, damage, 0, std::move(motion), 0, 0};
}

// Arrows is cast at tick 0, and the test reads its first three flight records as the waves.
TEST(SpellStep, WavesStartMovingAfterTheirDelays) {
  Stepper s = stepper();
  ASSERT_TRUE(spell::cast(*s.b.db, s.st().calib, s.st().arena, Team::Blue, s.b.row("Arrows"), 11, {90000, 300000}, 0,
                          s.list));
  // Each wave's cast position, so that the first step on which it has moved shows as a change from
  // this point.
  std::vector<Vec2> start;
  for (const Spell& sp : s.list) start.push_back(std::get<FlightMotion>(sp.motion).pos);
  // Zero means the wave has not moved yet. The expected {1, 5, 9} puts four steps between the
  // starts of the waves.
  std::vector<int> first_move(3, 0);
  for (int step = 1; step <= 12; ++step) {
    s.step();
    // The bound on the list size keeps the check within range if fewer records are live.
    for (std::size_t i = 0; i < 3 && i < s.list.size(); ++i)
      if (first_move[i] == 0 && std::get<FlightMotion>(s.list[i].motion).pos != start[i]) first_move[i] = step;
  }
  EXPECT_EQ(first_move, (std::vector<int>{1, 5, 9}));
}

// A flight whose position already equals its aim finishes on its first step: step_spell returns
// false and flown counts that one step.
TEST(SpellStep, AFlightAtItsAimLandsOnItsFirstMovingStep) {
  Stepper s = stepper();
  const EntityId knight = s.b.put(Team::Red, "Knight", {90000, 300000});
  s.list.push_back(record(s.b, "Fireball", FlightMotion{{90000, 300000}, {90000, 300000}, {}, 0}));
  // A pointer into the list, which stays valid because nothing is pushed to the list after this.
  Spell* sp = &s.list[0];
  spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
  // A single call to step_spell, without step_spells, so the record stays in the list after it
  // ends.
  EXPECT_FALSE(spell::step_spell(pass, *sp));
  EXPECT_EQ(sp->flown, 1);
  ASSERT_EQ(s.st().dmg.hits.size(), 1u);
  EXPECT_EQ(s.st().dmg.hits[0].target, knight);
  // The hit carries the record's default damage of 100 unchanged.
  EXPECT_EQ(s.st().dmg.hits[0].amount, 100);
  EXPECT_EQ(s.st().effects.knocks.size(), 1u) << "the fireball pushes";
}

// A flight moves its speed times the projectile speed a step, and the two sides move alike.
TEST(SpellStep, FlightStepsMirrorAcrossTheSides) {
  // Blue and Red flights are stepped with the same pass and compared through the mirror below.
  Stepper s = stepper();
  const Arena& a = s.st().arena;
  const auto& proj = *s.b.db->card(s.b.row("Fireball")).spell->shape.get<shape::Projectile>();
  // One step's travel in millitiles. The integer division truncates, so multiplying by 18 gives a
  // subtile step that lies on the millitile grid.
  const std::int32_t reach = proj.speed * s.st().calib.projectile_speed_to_subtiles_per_tick / 18;
  // from lies on the grid because both of its coordinates are multiples of 18. to sits 3 by 7
  // steps away, plus 5 subtiles in y, so the direction is neither axis-aligned nor on the grid. At
  // about 7.6 steps away, three steps never arrive, which is why the ASSERT_TRUE calls hold.
  const Vec2 from{2778 * 18, 3334 * 18}, to{from.x + 3 * reach * 18, from.y + 7 * reach * 18 + 5};
  // A point reflected through the arena's centre, which turns a Blue path into the matching Red
  // one.
  const auto mirror = [&](Vec2 p) { return Vec2{a.width - p.x, a.height - p.y}; };
  spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
  // Off the millitile grid, each side rounds its own way, so the two stay mirrored.
  for (const Vec2 off : {Vec2{0, 0}, Vec2{5, 7}}) {
    // The off {5, 7} run starts the flight off the millitile grid, where rounding could pull the
    // two sides apart.
    Spell blue = record(s.b, "Fireball", FlightMotion{Vec2::checked_add(from, off), to, {}, 0});
    Spell red = record(s.b, "Fireball", FlightMotion{mirror(Vec2::checked_add(from, off)), mirror(to), {}, 0});
    // The team is switched so that the step rounds the way the Red side does.
    red.team = Team::Red;
    for (int step = 1; step <= 3; ++step) {
      ASSERT_TRUE(spell::step_spell(pass, blue));
      ASSERT_TRUE(spell::step_spell(pass, red));
      const Vec2 b = std::get<FlightMotion>(blue.motion).pos, r = std::get<FlightMotion>(red.motion).pos;
      // Each of the three steps must leave the Red flight exactly at the mirror of the Blue one.
      EXPECT_EQ(r, mirror(b)) << step << " off " << off.x;
    }
  }
  // Straight along an axis the step is exact: the reach in millitiles, back in subtiles.
  Spell straight = record(s.b, "Fireball", FlightMotion{from, {from.x, from.y + 100 * reach * 18}, {}, 0});
  ASSERT_TRUE(spell::step_spell(pass, straight));
  // Exactly reach * 18: the millitile reach converted back to subtiles, with no loss.
  EXPECT_EQ(std::get<FlightMotion>(straight.motion).pos, (Vec2{from.x, from.y + reach * 18}));
}

// An airborne log lands at its roll start and rolls its length from there, by the calibration's
// first step; a capture roll's flight turns into the roll where it lands.
TEST(SpellStep, LandingsTurnIntoTheirRolls) {
  // An airborne Log aimed at aim that turns into a roll at start, 2000 subtiles further along y.
  const Vec2 aim{90000, 250000}, start{90000, 252000};
  // Each case gives a rule for the roll's first step and the roll length, with the expected
  // return, hit, release and y.
  struct Case {
    RollFirstStep law;
    std::int32_t len;
    bool kept, hit, released;
    std::int32_t y;  // the roll's y after the landing step
  };
  // On the landing step the roll stays at start in every case. The rules differ only in whether it
  // hits now and whether a zero-length roll ends at once and releases its spawn.
  const Case cases[] = {
      {RollFirstStep::TickAfterLanding, 5000, true, false, false, start.y},
      {RollFirstStep::HitOnLandingTickStepAfter, 5000, true, true, false, start.y},
      {RollFirstStep::OnLandingTick, 0, false, true, true, start.y},
  };
  // A fresh board per case, so no hit or spawn carries over from one case into the next.
  for (const Case& c : cases) {
    Stepper s = stepper(
        [](CardDb& db) {
          // One Skeleton is set as the Log roll's spawn, so a roll that ends has something to
          // release into landing_spawns.
          auto* roll = combat_test::card(db, "Log").spell->shape.get<shape::Rolling>();
          roll->spawn = SpawnDef{*db.find("Skeleton"), 1, 0, std::nullopt};
        },
        [&](Calib& cal) { cal.roll_first_step = c.law; });
    // The knight stands at the roll's start, so only a rule that hits on the landing step reaches
    // it.
    s.b.put(Team::Red, "Knight", start);
    Spell sp = record(s.b, "Log", AirborneMotion{aim, aim, {}, start, c.len});
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    EXPECT_EQ(spell::step_spell(pass, sp), c.kept) << static_cast<int>(c.law);
    // The motion must have become a RollingMotion; otherwise std::get throws and the test fails.
    const auto& r = std::get<RollingMotion>(sp.motion);
    EXPECT_EQ(r.pos, (Vec2{start.x, c.y})) << static_cast<int>(c.law);
    EXPECT_EQ(r.len, c.len);
    EXPECT_EQ(s.st().dmg.hits.size(), c.hit ? 1u : 0u) << static_cast<int>(c.law);
    EXPECT_EQ(s.st().scratch.outcomes.landing_spawns.size(), c.released ? 1u : 0u) << static_cast<int>(c.law);
  }
  // A roll that ends on a later step releases its unit where it stops.
  {
    // The same spawn as above, set on a fresh board.
    Stepper s = stepper([](CardDb& db) {
      combat_test::card(db, "Log").spell->shape.get<shape::Rolling>()->spawn = SpawnDef{*db.find("Skeleton"), 1, 0, std::nullopt};
    });
    Spell sp = record(s.b, "Log", RollingMotion{start, 0, 100, {}});
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    // This roll ends on the step it is given, and its ending releases the one Skeleton spawn.
    EXPECT_FALSE(spell::step_spell(pass, sp));
    ASSERT_EQ(s.st().scratch.outcomes.landing_spawns.size(), 1u);
  }
  // Fireball is turned into a capture roll, and its flight is checked as it lands.
  Stepper s = stepper([](CardDb& db) {
    CaptureRollDef roll;
    roll.flight_speed = 100;
    roll.roll_len = 1000;
    roll.roll_speed = 100;
    combat_test::card(db, "Fireball").spell->shape = shape::CaptureRoll{roll};
  });
  Spell sp = record(s.b, "Fireball", FlightMotion{aim, aim, {}, 0});
  spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
  // A capture roll's flight does not end when it lands: the record stays, and its motion becomes a
  // capture roll at the aim with zeroed counters.
  EXPECT_TRUE(spell::step_spell(pass, sp));
  EXPECT_EQ(sp.motion, SpellMotion(CaptureRollMotion{aim, 0, 0, {}}));
}

// A bomb dropped by an ability pushes by its card's death pushback, as a container does.
TEST(SpellStep, ADroppedBombPushesByItsDeathPushback) {
  // The same bomb with and without dropped_by_ability, landing on a knight.
  for (const bool dropped : {false, true}) {
    Stepper s = stepper([&](CardDb& db) {
      CardDef& bomb = combat_test::card(db, "BalloonBomb");
      bomb.dropped_by_ability = dropped;
      // The test expects 1800 / 18 = 100 as the push strength, the same division by 18 the roll
      // knock test applies to a knock's distance.
      bomb.death_pushback = 1800;
    });
    s.b.put(Team::Red, "Knight", {90000, 300000});
    s.list.push_back(record(s.b, "BalloonBomb", FlightMotion{{90000, 300000}, {90000, 300000}, {}, 0}));
    s.step();
    // Without dropped_by_ability the bomb buffers no knock at all, even with a death pushback set.
    ASSERT_EQ(s.st().effects.knocks.size(), dropped ? 1u : 0u) << dropped;
    if (dropped) { EXPECT_EQ(std::get<KnockPush>(s.st().effects.knocks[0]).strength, 100); }
  }
  // The death pushback is a plain knock: a card that ignores pushback stays.
  Stepper s = stepper([](CardDb& db) {
    CardDef& bomb = combat_test::card(db, "BalloonBomb");
    bomb.dropped_by_ability = true;
    bomb.death_pushback = 1800;
    // With ignore_pushback on the target, even an ability-dropped bomb buffers no knock.
    combat_test::card(db, "Knight").ignore_pushback = true;
  });
  s.b.put(Team::Red, "Knight", {90000, 300000});
  s.list.push_back(record(s.b, "BalloonBomb", FlightMotion{{90000, 300000}, {90000, 300000}, {}, 0}));
  s.step();
  EXPECT_TRUE(s.st().effects.knocks.empty());
}

// One step of a Log's roll from `start`, not yet travelled, over `len`: the units it hit.
std::vector<EntityId> log_step(Stepper& s, Team team, Vec2 start, std::int32_t len) {
  Vec2 pos = start;
  std::int32_t travelled = 0;
  std::vector<EntityId> hit;
  spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
  spell::step_rolling(pass, team, s.b.row("Log"), 50, pos, travelled, len, hit, false);
  return hit;
}

// A fixed push of no length goes the roll's way: down the board for a Red roll.
TEST(SpellStep, ARollsPushWithNoDirectionGoesItsWay) {
  // The roll's push is read as a KnockDisplacement because the FixedDistance law is set.
  Stepper s = stepper();
  s.st().calib.knock_law = KnockLaw::FixedDistance;
  const auto& roll = *s.b.db->card(s.b.row("Log")).spell->shape.get<shape::Rolling>();
  // One step's travel of the roll in subtiles, with the roll's speed scaled by the calibration
  // factor.
  const std::int32_t d = roll.speed * s.st().calib.projectile_speed_to_subtiles_per_tick;
  const Vec2 start{90000, 250000};
  // On the roll's line at the end of its step: no direction to push along.
  s.b.put(Team::Blue, "Knight", {start.x, start.y - d});
  log_step(s, Team::Red, start, roll.range);
  ASSERT_EQ(s.st().effects.knocks.size(), 1u);
  // The fallback direction is the roll's own way, so the knight is displaced by the full distance
  // straight down y.
  EXPECT_EQ(std::get<KnockDisplacement>(s.st().effects.knocks[0]).by, (Vec2{0, -roll.hit.knockback->distance}));
}

// A strike's delivery takes its building rule from the strike under area_row, from itself else.
TEST(SpellStep, AStrikeDeliveryTakesItsBuildingRuleByOption) {
  // Lightning is set to drop its delivery on the area centre. The strike itself ignores buildings,
  // while its delivery's hit leaves ignore_buildings unset.
  for (const auto law : {AreaProjectileIgnoreBuildings::ProjectileRow, AreaProjectileIgnoreBuildings::AreaRow}) {
    Stepper s = stepper(
        [](CardDb& db) {
          StrikeDef& d = *combat_test::card(db, "Lightning").spell->shape.get<shape::Strikes>()->def;
          d.pick = StrikePick::AreaCentre;
          d.hit.ignore_buildings = true;
          shape::Projectile delivery;
          SpellHit hit;
          hit.radius = 3000;
          hit.hits_ground = true;
          delivery.hit = hit;
          d.delivery = SpellShape(delivery);
        },
        [&](Calib& c) { c.area_projectile_ignore_buildings = law; });
    // A Cannon at the point. Whether it is hit shows which building rule the delivery used.
    s.b.put(Team::Red, "Cannon", {90000, 300000});
    Spell sp = record(s.b, "Lightning", FlightMotion{{90000, 300000}, {90000, 300000}, {}, 0});
    // Depth 1 marks this record as the delivery a strike made, the same depth the due-strike test
    // expects of a made delivery.
    sp.depth = 1;
    s.list.push_back(sp);
    s.step();
    // Under AreaRow the delivery takes the strike's rule, so it skips the building. Under
    // ProjectileRow it keeps its own rule and hits the building.
    EXPECT_EQ(s.st().dmg.hits.size(), law == AreaProjectileIgnoreBuildings::AreaRow ? 0u : 1u) << static_cast<int>(law);
  }
}

// Steps on which the record applied a buff, and the step it ended on.
std::pair<std::vector<int>, int> pulses(Stepper& s, int steps) {
  std::vector<int> applied;
  for (int step = 1; step <= steps; ++step) {
    const bool kept = s.step();
    if (!s.st().effects.buffs.empty()) applied.push_back(step);
    if (!kept) return {applied, step};
  }
  return {applied, 0};
}

// A Poison of 1000 ms life that pulses every 500 ms, checked both without and with a pulling buff.
TEST(SpellStep, PulsingAreaAppliesOnItsPeriodAndEndsWithItsLife) {
  for (const bool pulling : {false, true}) {
    Stepper s = stepper(
        [&](CardDb& db) {
          auto& p = *combat_test::card(db, "Poison").spell->shape.get<shape::PulsingAreaEffect>();
          p.life_ms = 1000;
          p.hit_speed_ms = 500;
          // A non-zero attract_pct makes the Poison's buff pull, which brings the attract onset
          // option into play.
          if (pulling) db.buffs[p.hit.buff->buff].attract_pct = 10;
        },
        [&](Calib& c) { c.attract_onset = pulling ? AttractOnset::ClientNextTick : AttractOnset::AreaFirstTick; });
    s.b.put(Team::Red, "Knight", {90000, 300000});
    // Damage 0, so only the buff matters. The pulse sits on the knight's position with the same
    // 1000 ms life.
    s.list.push_back(record(s.b, "Poison", PulsingMotion{Pulse{{90000, 300000}, 1000, 0}}, 0));
    const auto [applied, ended] = pulses(s, 30);
    // The pulses fall on steps 1 and 11: 500 ms is ten steps, so each step is 50 ms.
    EXPECT_EQ(applied, (std::vector<int>{1, 11}));
    // The life of 1000 ms ends the record on step 20, or one step later when a pulling buff starts
    // on the next tick.
    EXPECT_EQ(ended, pulling ? 21 : 20);
  }
}

// A pulsing area casts its child once, on its first step.
TEST(SpellStep, APulsingAreaCastsItsChildOnItsFirstStep) {
  // A pulsing Poison whose child shape is a plain area effect.
  Stepper s = stepper([](CardDb& db) {
    auto& p = *combat_test::card(db, "Poison").spell->shape.get<shape::PulsingAreaEffect>();
    p.life_ms = 1000;
    p.hit_speed_ms = 500;
    p.child = SpellShape(shape::AreaEffect{});
  });
  s.list.push_back(record(s.b, "Poison", PulsingMotion{Pulse{{90000, 300000}, 1000, 0}}, 0));
  std::vector<std::size_t> made;
  // step_spells is called directly and only the outcomes are cleared, because new_spells is all
  // this test reads.
  for (int step = 1; step <= 3; ++step) {
    s.st().scratch.outcomes.clear();
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    spell::step_spells(pass, s.list);
    made.push_back(s.st().scratch.outcomes.new_spells.size());
  }
  // The child is made once, on the first step. Later steps add none, although the pulse keeps
  // living.
  EXPECT_EQ(made, (std::vector<std::size_t>{1, 0, 0}));
  EXPECT_EQ(s.st().scratch.outcomes.new_spells.size(), 0u);
}

// The buffs a unit's spawn area hangs first pulse one period less a tick after it lands.
TEST(SpellStep, ASpawnAreasBuffsPulseAfterOnePeriodLessATick) {
  // Set inside the edit lambda to the row of the new poison buff. It is passed by reference, so
  // the value the lambda assigns is the one the area uses.
  BuffRow row = 0;
  Stepper s = stepper([&](CardDb& db) {
    BuffDef poison;
    poison.damage_per_second = 10;
    poison.hit_frequency_ms = 1000;
    db.buffs.push_back(poison);
    // The buff's row is the last index, because it was just pushed.
    row = static_cast<BuffRow>(db.buffs.size() - 1);
    shape::AreaEffect area;
    area.hit.radius = 3000;
    area.hit.hits_ground = true;
    area.hit.buff = BuffApply{row, 2000};
    // Knight's spawn area applies this buff for 2000 ms to ground units within 3000.
    combat_test::card(db, "Knight").spawn_area_effect = SpellDef{SpellShape(area), PlacementAnywhere{}};
  });
  s.b.put(Team::Red, "Giant", {90000, 300000});
  // A record of the Knight card with an area motion stands in for the area that a Knight's spawn
  // hangs.
  s.list.push_back(record(s.b, "Knight", AreaMotion{{90000, 300000}}));
  s.step();
  ASSERT_EQ(s.st().effects.buffs.size(), 1u);
  // First pulse at 950 ms, which is the buff's 1000 ms period less one 50 ms tick.
  EXPECT_EQ(s.st().effects.buffs[0].first_pulse_ms, 950);
}

// A due strike by its pick: an area-centre strike is due at zero and drops its delivery on the
// point; the others are due below zero, and a selector strike without a selector does nothing.
TEST(SpellStep, DueStrikesByPick) {
  // due_step is the step on which anything first shows: a projectile, a buff or a new spell.
  struct Case {
    StrikePick pick;
    bool selector;
    int due_step;  // 0: nothing on the first three steps
  };
  // Every pick is given a 50 ms first gap. Only AreaCentre is due on step 1. The selector picks
  // need a selector to do anything at all.
  const Case cases[] = {
      {StrikePick::AreaCentre, false, 1},      {StrikePick::HighestHp, false, 2},
      {StrikePick::RankedCatches, true, 2},    {StrikePick::RankedCatches, false, 0},
      {StrikePick::CountTiers, true, 2},       {StrikePick::CountTiers, false, 0},
  };
  for (const Case& c : cases) {
    // Encodes the case as pick times ten plus selector, so a failure names its case.
    SCOPED_TRACE(static_cast<int>(c.pick) * 10 + c.selector);
    Stepper s = stepper([&](CardDb& db) {
      auto& d = *combat_test::card(db, "Lightning").spell->shape.get<shape::Strikes>()->def;
      d.gaps_ms = {50, 400};
      d.life_ms = 5000;
      d.pick = c.pick;
      if (c.selector) {
        SelectorDef sel;
        // A selector that applies buff row 0 for 300 ms.
        sel.buffs = {BuffApply{0, 300}};
        sel.limits = {};
        d.selector = Box<SelectorDef>(sel);
      } else {
        d.selector.reset();
      }
    });
    s.b.put(Team::Red, "Knight", {90000, 300000});
    const Vec2 at{90000, 300000};
    // Life of 5000 ms, with a first wait of 50 ms matching the first gap.
    s.list.push_back(record(s.b, "Lightning", StrikesMotion{at, 5000, 50, 0, {}}));
    int due = 0;
    for (int step = 1; step <= 3 && due == 0; ++step) {
      // Stepper::step does not clear projectiles, so they are cleared here to leave only this
      // step's.
      s.st().projectiles.clear();
      s.step();
      const auto& made = s.st().scratch.outcomes.new_spells;
      // The loop stops at the first step with any output, so a selector strike's later strikes are
      // never read.
      if (!s.st().projectiles.empty() || !s.st().effects.buffs.empty() || !made.empty()) due = step;
      if (!made.empty()) {
        ASSERT_EQ(made.size(), 1u);
        // The delivery is a flight from the point to the point, at depth 1, carrying the record's
        // 100 damage.
        EXPECT_EQ(made[0].motion, SpellMotion(FlightMotion{at, at, {}, 0}));
        EXPECT_EQ(made[0].depth, 1);
        EXPECT_EQ(made[0].damage, 100);
      }
    }
    EXPECT_EQ(due, c.due_step);
  }
}

TEST(SpellStep, StrikeGapsCarryOrDropTheLeftover) {
  // With gaps {0, 400}, the first strike is due at once and the second 400 ms later.
  for (const auto leftover : {StrikeTimerLeftover::Carried, StrikeTimerLeftover::Dropped}) {
    Stepper s = stepper(
        [](CardDb& db) {
          auto& d = *combat_test::card(db, "Lightning").spell->shape.get<shape::Strikes>()->def;
          d.gaps_ms = {0, 400};
          d.life_ms = 5000;
        },
        [&](Calib& c) { c.strike_timer_leftover = leftover; });
    // A Knight and a Giant side by side. The strike order depends on their hitpoints, not on where
    // they stand.
    const EntityId weak = s.b.put(Team::Red, "Knight", {90000, 300000});
    const EntityId strong = s.b.put(Team::Red, "Giant", {92000, 300000});
    s.list.push_back(record(s.b, "Lightning", StrikesMotion{{90000, 300000}, 5000, 0, 0, {}}));
    std::vector<int> struck;
    std::vector<EntityId> targets;
    for (int step = 1; step <= 12; ++step) {
      s.st().projectiles.clear();
      s.step();
      for (const Projectile& p : s.st().projectiles) {
        struck.push_back(step);
        targets.push_back(p.target);
      }
    }
    // 400 ms is eight 50 ms steps, so the second strike lands on step 9 when the leftover is
    // carried and step 10 when it is dropped.
    EXPECT_EQ(struck, (std::vector<int>{1, leftover == StrikeTimerLeftover::Carried ? 9 : 10}));
    // The Giant has more hitpoints, so it is struck first, and the second strike cannot pick it
    // again.
    EXPECT_EQ(targets, (std::vector<EntityId>{strong, weak})) << "the most hitpoints first, never twice";
  }
}

// A roll of 4000 at 1000 a step that catches up to three foes on the ground within 6000.
CaptureRollDef capture_roll() {
  // Length 4000 at 1000 a step is four moving steps. Together with the catching step, the roll
  // lasts five.
  CaptureRollDef def;
  def.roll_len = 4000;
  def.roll_speed = 1000;
  def.hit.radius = 6000;
  def.hit.hits_ground = true;
  def.hit.only_enemies = true;
  def.max_units = 3;
  return def;
}

// Three knights in a row across the roll's path and a Cannon further on, stepped by hand until the
// roll ends.
TEST(SpellStep, CaptureRollCatchesCarriesAndReleases) {
  Stepper s = stepper();
  CaptureRollDef def = capture_roll();
  // A hide distance of 0 means no captive joins the roll early through the pull.
  def.hide_distance = 0;
  const Vec2 at{90000, 300000};
  std::vector<EntityId> caught;
  // Each knight is 1500 ahead of the point, spread 3000 apart across it.
  for (const std::int32_t dx : {-3000, 0, 3000}) caught.push_back(s.b.put(Team::Red, "Knight", {at.x + dx, at.y + 1500}));
  // The Cannon lies on the roll's path, 4000 ahead, yet it is never added to the captives.
  s.b.put(Team::Red, "Cannon", {at.x, at.y + 4000});  // a building is never caught
  Vec2 pos = at;
  std::int32_t travelled = 0;
  std::uint32_t age = 0;
  std::vector<Captive> captives;
  const CardRow card = s.b.row("Log");
  spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
  int steps = 0;
  bool on = true;
  while (on && steps < 10) {
    s.st().scratch.outcomes.clear();
    // The 10 is passed through as it stands. The call returns false once the roll has ended.
    on = spell::step_capture_roll(pass, Team::Blue, card, 11, 10, def, pos, travelled, age, captives);
    ++steps;
    if (steps == 2) {
      EXPECT_EQ(captives.size(), 3u) << "caught on the second step";
    }
  }
  // One catching step plus four steps of 1000 each cover the 4000.
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(pos, (Vec2{at.x, at.y + 4000}));
  const auto& moves = s.st().scratch.outcomes.relocations;
  ASSERT_EQ(moves.size(), 3u);
  // The three releases sit 2700 ahead of the end point, 2700 behind it, and on it, in the order
  // the captives were created.
  EXPECT_EQ(moves[0].pos, (Vec2{pos.x, pos.y + 2700}));
  EXPECT_EQ(moves[1].pos, (Vec2{pos.x, pos.y - 2700}));
  EXPECT_EQ(moves[2].pos, pos);
  EXPECT_EQ(moves[0].unit, caught[0]) << "released in creation order";
}

// Where a capture roll drops what it holds, by its side and by how many live captives it has.
TEST(SpellStep, CaptureRollReleasesBySideAndCount) {
  // drop gives each release's y offset from the roll's end point, in creation order.
  struct Case {
    const char* name;
    Team team;
    int knights;
    bool one_dies;  // the last knight dies while carried
    std::vector<std::int32_t> drop;  // each release's y off the roll's point, in creation order
  };
  // Blue drops two captives at +2700 and -2700. Red mirrors three as -2700, +2700 and 0. One
  // captive lands on the point. With a captive that has died, the live count sets the layout.
  const std::vector<Case> cases = {
      {"two, Blue", Team::Blue, 2, false, {2700, -2700}},
      {"three, Red", Team::Red, 3, false, {-2700, 2700, 0}},
      {"one, Red", Team::Red, 1, false, {0}},
      {"three, one dead on the way", Team::Blue, 3, true, {2700, -2700}},
  };
  for (const Case& c : cases) {
    Stepper s = stepper();
    const CaptureRollDef def = capture_roll();
    // f is the sign of the roll's travel along y: positive for Blue and negative for Red.
    const std::int32_t f = c.team == Team::Blue ? 1 : -1;
    const Vec2 at{90000, 280000};
    std::vector<EntityId> knights;
    for (int i = 0; i < c.knights; ++i)
      knights.push_back(s.b.put(other_side(c.team), "Knight", {at.x - 3000 + 3000 * i, at.y + f * 1500}));
    Vec2 pos = at;
    std::int32_t travelled = 0;
    std::uint32_t age = 0;
    std::vector<Captive> captives;
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    bool on = true;
    for (int step = 1; on && step <= 10; ++step) {
      s.st().scratch.outcomes.clear();
      // The last knight is removed before the third step, so that carry and the final release see
      // one captive fewer.
      if (step == 3 && c.one_dies) s.st().ents.remove(knights.back());
      on = spell::step_capture_roll(pass, c.team, s.b.row("Log"), 11, 10, def, pos, travelled, age, captives);
      // The count of live knights from step 3 on. It is checked against the carry relocations of
      // that step.
      const std::size_t live = c.one_dies && step >= 3 ? knights.size() - 1 : knights.size();
      if (step == 3) {
        EXPECT_EQ(s.st().scratch.outcomes.relocations.size(), live) << c.name << ": a carry";
      }
    }
    // The roll ends 4000 along its direction, whichever side cast it.
    EXPECT_EQ(pos, (Vec2{at.x, at.y + f * 4000})) << c.name;
    const auto& moves = s.st().scratch.outcomes.relocations;
    ASSERT_EQ(moves.size(), c.drop.size()) << c.name;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      EXPECT_EQ(moves[i].unit, knights[i]) << c.name;
      EXPECT_EQ(moves[i].pos, (Vec2{pos.x, pos.y + c.drop[i]})) << c.name << " " << i;
    }
  }
}

// A 9000-long capture roll over one Red knight, stepped by hand.
struct OneCaptive {
  // A default stepper whose towers are cleared.
  Stepper s = stepper();
  CaptureRollDef def;
  Vec2 pos{90000, 300000};
  std::int32_t travelled = 0;
  std::uint32_t age = 0;
  std::vector<Captive> captives;

  // One captive at most, over a 9000 roll at 1000 a step. The knight stands 4000 across and 1500
  // ahead, so the pull has a sideways part.
  explicit OneCaptive(std::int32_t hide) {
    def.roll_len = 9000;
    def.roll_speed = 1000;
    def.hit.radius = 6000;
    def.hit.hits_ground = true;
    def.max_units = 1;
    def.hide_distance = hide;
    s.b.put(Team::Red, "Knight", {pos.x + 4000, pos.y + 1500});
  }
  // One step; the captives it placed.
  const std::vector<Relocation>& step() {
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    s.st().scratch.outcomes.clear();
    spell::step_capture_roll(pass, Team::Blue, s.b.row("Log"), 11, 10, def, pos, travelled, age, captives);
    return s.st().scratch.outcomes.relocations;
  }
};

// How many a capture roll catches, how long it lives and holds them, and its first pull.
TEST(SpellStep, CaptureRollCountsClocksAndPull) {
  // steps is the expected number of calls until the roll ends, and caught is the expected number
  // of captives.
  struct Case {
    const char* name;
    std::int32_t roll_len, max_units, knights;
    int steps;
    std::size_t caught;
  };
  // Four knights are capped at three captives. A Cannon beside one knight is never caught. With
  // 4500 the last step is a partial one, which adds a step.
  const Case cases[] = {
      {"four knights, three at most", 4000, 3, 4, 5, 3},
      {"a building beside one knight", 4000, 5, 1, 5, 1},
      {"a length the speed does not divide", 4500, 3, 1, 6, 1},
  };
  for (const Case& c : cases) {
    Stepper s = stepper();
    CaptureRollDef def;
    def.roll_len = c.roll_len;
    def.roll_speed = 1000;
    def.hit.radius = 6000;
    def.hit.hits_ground = true;
    def.hit.only_enemies = true;
    def.max_units = c.max_units;
    // A hold of 1 and a release buff of 900 ms, so the buffs list shows the hold buff during the
    // roll and the release buff at its end.
    def.hold = 1;
    def.release = BuffApply{0, 900};
    const Vec2 at{90000, 300000};
    // Knights 1000 apart across the path, and the Cannon further ahead on it.
    for (std::int32_t i = 0; i < c.knights; ++i) s.b.put(Team::Red, "Knight", {at.x + 1000 * i, at.y + 1500});
    s.b.put(Team::Red, "Cannon", {at.x, at.y + 4000});
    Vec2 pos = at;
    std::int32_t travelled = 0;
    std::uint32_t age = 0;
    std::vector<Captive> captives;
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    int steps = 0;
    bool on = true;
    while (on && steps < 10) {
      s.st().scratch.outcomes.clear();
      // Buffs are cleared each step so that the check at step 2 and the check after the end each
      // read that step's buffs alone.
      s.st().effects.buffs.clear();
      on = spell::step_capture_roll(pass, Team::Blue, s.b.row("Log"), 11, 10, def, pos, travelled, age, captives);
      ++steps;
      if (steps == 2) {
        // Held through every step left before the release, N = ceil(len / speed).
        const std::int32_t n = (c.roll_len + 999) / 1000;
        ASSERT_FALSE(s.st().effects.buffs.empty()) << c.name;
        EXPECT_EQ(s.st().effects.buffs[0].time_ms, (n - 1) * 50) << c.name;
      }
      if (steps == 3) {
        // The first carry pulls each captive 367 / 10000 of its distance at the catch.
        const Captive& first = captives.at(0);
        // The captive's position before this carry is applied: relocations are only buffered.
        const Vec2 u = s.st().ents.pos[first.id.index];
        // Offsets in millitiles, from the captive to the roll's point.
        const std::int64_t dx = pos.x / 18 - u.x / 18, dy = pos.y / 18 - u.y / 18;
        // The distance in millitiles, with the square root taken exactly.
        const std::int64_t dist = isqrt_exact(dx * dx + dy * dy);
        // d0 is the captive's distance at the catch, and this first carry takes 367 of every 10000
        // of it.
        const std::int64_t pull = std::int64_t{first.d0} * 367 / 10000;
        ASSERT_LT(pull, dist);
        // The unit is moved towards the point by the pull over the distance in each axis,
        // truncated in millitiles and converted back to subtiles.
        const Vec2 want{static_cast<std::int32_t>((u.x / 18 + pull * dx / dist) * 18),
                        static_cast<std::int32_t>((u.y / 18 + pull * dy / dist) * 18)};
        EXPECT_EQ(s.st().scratch.outcomes.relocations.at(0).pos, want) << c.name;
      }
    }
    // 4000 takes five steps; 4500 at 1000 a step takes six.
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(captives.size(), c.caught) << c.name;
    if (c.caught == 1) {
      // One captive lands on the roll's point, with the release buff for its time.
      ASSERT_EQ(s.st().scratch.outcomes.relocations.size(), 1u) << c.name;
      EXPECT_EQ(s.st().scratch.outcomes.relocations[0].pos, pos) << c.name;
      ASSERT_EQ(s.st().effects.buffs.size(), 1u) << c.name;
      EXPECT_EQ(s.st().effects.buffs[0].buff, def.release.buff) << c.name;
      EXPECT_EQ(s.st().effects.buffs[0].time_ms, 900) << c.name;
    }
  }
  // A captive joins the roll once the pull brings it within the hide distance, and after the
  // fifth carry whatever its distance.
  for (const std::int32_t hide : {0, 100000}) {
    OneCaptive c(hide);
    // g counts steps from 0. Steps 0 and 1 are skipped because they place no captive.
    for (std::uint32_t g = 0; g <= 7; ++g) {
      const auto& moves = c.step();
      if (g < 2) continue;
      ASSERT_EQ(moves.size(), 1u) << g;
      // The unit is left where it was caught: only the carry's own clock brings it to the roll.
      const bool joined = hide > 0 || g - 1 > 5;
      EXPECT_EQ(moves[0].pos == c.pos, joined) << hide << " " << g;
      EXPECT_EQ(c.captives[0].joined, joined) << hide << " " << g;
      if (joined) continue;
      // Each carry k pulls the captive its share P[k] / 10000 of its distance at the catch.
      static constexpr std::int64_t kShare[] = {367, 735, 1070, 1300, 1460};
      const Vec2 u = c.s.st().ents.pos[c.captives[0].id.index];
      const std::int64_t dx = c.pos.x / 18 - u.x / 18, dy = c.pos.y / 18 - u.y / 18;
      const std::int64_t dist = isqrt_exact(dx * dx + dy * dy);
      // As in the check above, the pull is a share of the distance at the catch, not of the
      // distance left.
      const std::int64_t pull = std::int64_t{c.captives[0].d0} * kShare[g - 2] / 10000;
      ASSERT_LT(pull, dist) << g;
      const Vec2 want{static_cast<std::int32_t>((u.x / 18 + pull * dx / dist) * 18),
                      static_cast<std::int32_t>((u.y / 18 + pull * dy / dist) * 18)};
      EXPECT_EQ(moves[0].pos, want) << g;
    }
  }
  // The hide distance is reached inclusively, and a captive that has joined stays on the roll's
  // point though the roll moves on.
  const auto first_carry = [](std::int32_t hide, bool joined_before) {
    OneCaptive c(hide);
    c.step();
    c.step();
    if (joined_before) c.captives.at(0).joined = true;
    const Vec2 to = c.step().at(0).pos;
    // Widened to 64 bits before squaring, so the product of two offsets cannot overflow.
    const std::int64_t ox = std::int64_t{to.x} - c.pos.x, oy = std::int64_t{to.y} - c.pos.y;
    return std::pair{to == c.pos, static_cast<std::int32_t>(isqrt_exact(ox * ox + oy * oy))};
  };
  // With no hide distance the first carry leaves the captive short of the point, at a distance
  // left.
  const auto [on_point, left] = first_carry(0, false);
  ASSERT_FALSE(on_point);
  // A hide distance equal to left puts the captive on the point, so the comparison includes
  // equality.
  EXPECT_TRUE(first_carry(left, false).first) << "exactly the hide distance away";
  // One subtile less and the captive stays off the point.
  EXPECT_FALSE(first_carry(left - 1, false).first);
  // A captive already marked joined is put on the roll's point regardless of the hide distance.
  EXPECT_TRUE(first_carry(0, true).first) << "joined before";
}

TEST(SpellStep, TiersByCount) {
  // Two limits give three tiers.
  const std::vector<std::int32_t> limits{1, 3};
  struct Case {
    std::size_t n, tier;
  };
  // A count equal to a limit stays in the lower tier: 1 gives tier 0, 3 gives tier 1, and 5, past
  // both limits, gives tier 2.
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{5, 2}}) EXPECT_EQ(spell::tier_of(limits, c.n), c.tier);
}

TEST(SpellStep, ACaughtFlierIsHeldOnTheGround) {
  Stepper s = stepper();
  // A flying unit, reached only because the hit sets hits_air.
  const EntityId minion = s.b.put(Team::Red, "Minions", {90000, 300000});
  StrikeDef d;
  d.hit.radius = 3000;
  d.hit.hits_air = true;
  d.hit.only_enemies = true;
  SelectorDef sel;
  sel.buffs = {BuffApply{0, 500}};
  // A selector that applies buff row 0 and carries a ground definition. The ground entry the test
  // expects comes from catch_strike.
  sel.ground = GroundDef{300, 1000};
  const Spell sp = record(s.b, "Lightning", StrikesMotion{{90000, 300000}, 1000, 0, 0, {}});
  StrikesMotion m = std::get<StrikesMotion>(sp.motion);
  spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
  // catch_strike works on the copy m, recording in m.struck each unit it caught.
  spell::catch_strike(pass, sp, m, d, sel);
  ASSERT_EQ(s.st().effects.grounds.size(), 1u);
  EXPECT_EQ(s.st().effects.grounds[0], (EntityI32{minion, 1600}));
  EXPECT_EQ(m.struck, (std::vector<EntityId>{minion}));
  // A second call finds the minion already in struck and buffers no second ground.
  spell::catch_strike(pass, sp, m, d, sel);
  EXPECT_EQ(s.st().effects.grounds.size(), 1u) << "never caught twice";
}

// Under the shipped splash rule every unit a landing reaches takes its buff, not only the nearest.
TEST(SpellStep, ALandingsBuffGoesOnTheWholeSplash) {
  // The same landing is checked under both splash rules, with one knight 500 from the point and
  // one 1000 from it.
  for (const TargetBuffOnSplash arm : {TargetBuffOnSplash::WholeSplash, TargetBuffOnSplash::PrimaryTargetOnly}) {
    Stepper s = stepper({}, [&](Calib& c) { c.target_buff_on_splash = arm; });
    const Vec2 at{90000, 300000};
    s.b.put(Team::Red, "Knight", {at.x + 1000, at.y});
    const EntityId near = s.b.put(Team::Red, "Knight", {at.x - 500, at.y});
    SpellHit hit;
    hit.radius = 6000;
    hit.hits_ground = true;
    hit.buff = BuffApply{0, 1000};
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    // A direct impact at the point with 100 damage, without going through a record.
    spell::impact(pass.w, Team::Blue, s.b.row("Fireball"), 11, at, hit, 100, 0, {});
    const auto& buffs = s.st().effects.buffs;
    if (arm == TargetBuffOnSplash::WholeSplash) {
      EXPECT_EQ(buffs.size(), 2u);
    } else {
      ASSERT_EQ(buffs.size(), 1u);
      // Under PrimaryTargetOnly the buff goes to the nearer knight alone.
      EXPECT_EQ(buffs[0].target, near);
    }
  }
}

TEST(SpellStep, CrownTowerSquareReach) {
  struct Case {
    std::int32_t radius;
    bool reached;
  };
  // The same offset point is tried with two radii, one of which reaches the tower and one of which
  // does not.
  for (const Case c : {Case{9000, true}, Case{8485, false}}) {
    // Built without stepper(), so the crown towers stay on the board.
    Stepper s{combat_test::board(), {}};
    BattleState& st = s.st();
    // The tower entry is dereferenced, so it must be present.
    const std::uint32_t tower = st.towers[1][1]->index;
    const Vec2 t = st.ents.pos[tower];
    SpellHit hit;
    hit.radius = c.radius;
    hit.hits_ground = true;
    // Crown towers take 35 percent of the damage.
    hit.crown_pct = 35;
    spell::SpellPass pass = spell::battle_pass(st, *s.b.db);
    // The point is 24000 off the tower's centre on both axes, a diagonal.
    spell::impact(pass.w, Team::Blue, s.b.row("Fireball"), 11, {t.x - 24000, t.y - 24000}, hit, 101, 0, {});
    ASSERT_EQ(st.dmg.hits.size(), c.reached ? 1u : 0u) << c.radius;
    if (c.reached) {
      // 101 * 35 / 100 is 35.35, which is rounded up to 36, the same ceiling the roll test writes
      // as (amount * pct + 99) / 100.
      EXPECT_EQ(st.dmg.hits[0].amount, 36);
    }
  }
}

// The step on which a death bomb's hit lands and the one on which its units come.
struct BombTimes {
  // Each field is the last step on which it was seen, and 0 if it never was.
  int hit = 0;
  int units = 0;
};

// With container set, BalloonBomb also gets a death spawn of three Skeletons. The two calibration
// options are set from the arguments.
BombTimes bomb_times(bool container, DeathBombTimingScope scope, DeathBombSpawnTiming timing) {
  Stepper s = stepper(
      [&](CardDb& db) {
        if (container) combat_test::card(db, "BalloonBomb").death_spawn = DeathSpawnDef{*db.find("Skeleton"), 3, {}, {}};
      },
      [&](Calib& c) {
        c.death_bomb_timing_scope = scope;
        c.death_bomb_spawn_timing = timing;
      });
  s.b.put(Team::Red, "Knight", {90000, 300000});
  // The last FlightMotion field is the wait, read elsewhere as delay_ms: 1000 ms, which is twenty
  // 50 ms steps.
  s.list.push_back(record(s.b, "BalloonBomb", FlightMotion{{90000, 300000}, {90000, 300000}, {}, 1000}));
  BombTimes t;
  for (int step = 1; step <= 25; ++step) {
    s.step();
    if (!s.st().dmg.hits.empty()) t.hit = step;
    if (!s.st().scratch.outcomes.fuse_releases.empty()) t.units = step;
    // Stops once the bomb's record ends, so later steps cannot overwrite the recorded times.
    if (s.list.empty()) break;
  }
  return t;
}

TEST(SpellStep, DeathBombAndContainerTimings) {
  using S = DeathBombTimingScope;
  using T = DeathBombSpawnTiming;
  struct Case {
    bool container;
    S scope;
    T timing;
    int hit, units;
  };
  // A plain bomb hits on step 21, or on step 20 when the scope covers every bomb. A container hits
  // on 20 or 21 by the timing rule, and its units come on 20 or 21 according to that rule.
  const Case cases[] = {
      {false, S::Containers, T::AtFuseEnd, 21, 0},
      {false, S::Client15535EveryBomb, T::AtFuseEnd, 20, 0},
      {true, S::Containers, T::AtFuseEnd, 20, 20},
      {true, S::Containers, T::UnitsAtFuseEnd, 21, 20},
      {true, S::Containers, T::WithTheHit, 21, 21},
  };
  for (const Case& c : cases) {
    const BombTimes t = bomb_times(c.container, c.scope, c.timing);
    EXPECT_EQ(t.hit, c.hit) << c.container << static_cast<int>(c.timing);
    EXPECT_EQ(t.units, c.units) << c.container << static_cast<int>(c.timing);
  }
}

// Every evolved card's flight whose wait is over lands before anything moves: its whole step
// counts, and only the effects it buffered are applied at once.
TEST(SpellStep, EvolvedFlightsLandInThePathPhaseWithTheirWholeStep) {
  Stepper s = stepper([](CardDb& db) {
    combat_test::card(db, "Fireball").evo = EvoDef{};
    combat_test::card(db, "Fireball").evo->barrage = BarrageDef{};
    combat_test::card(db, "Snowball").evo = EvoDef{};
    combat_test::card(db, "GoblinBarrel").evo = EvoDef{};
  });
  // Everything here goes through BattleState directly, so Stepper::step and its clearing are not
  // used.
  BattleState& st = s.st();
  const Vec2 bombed{90000, 300000}, snowed{250000, 150000}, barrel{90000, 120000};
  const EntityId first = s.b.put(Team::Red, "Knight", bombed);
  const EntityId second = s.b.put(Team::Red, "Knight", snowed);
  // Buffered by an earlier phase: left for its own time.
  st.effects.stuns.push_back({second, 500});
  st.effects.knocks.push_back(KnockDisplacement{second, {1000, 0}});
  // Arrows has no evolution, so its record is left for the normal step, even though it sits at its
  // aim.
  st.spells.push_back(record(s.b, "Arrows", FlightMotion{bombed, bombed, {}, 0}));  // no evolution
  st.spells.push_back(record(s.b, "Fireball", FlightMotion{bombed, bombed, {}, 0}));
  st.spells.push_back(record(s.b, "Snowball", FlightMotion{snowed, snowed, {}, 0}));
  // The barrel's damage is 0, so it adds no hit and only a landing spawn.
  st.spells.push_back(record(s.b, "GoblinBarrel", FlightMotion{barrel, barrel, {}, 0}, 0));
  // The wait is still 50 ms, so this Fireball is left in place, with its wait unchanged.
  st.spells.push_back(record(s.b, "Fireball", FlightMotion{bombed, bombed, {}, 50}));  // still waiting
  spell::path_phase_evolved_step(st);

  // Only the Arrows record and the waiting Fireball remain, in their original order.
  ASSERT_EQ(st.spells.size(), 2u);
  EXPECT_EQ(st.spells[0].card, s.b.row("Arrows"));
  EXPECT_EQ(std::get<FlightMotion>(st.spells[1].motion).delay_ms, 50);
  // One hit each from the Fireball and the Snowball, in record order.
  ASSERT_EQ(st.dmg.hits.size(), 2u);
  EXPECT_EQ(st.dmg.hits[0].target, first);
  EXPECT_EQ(st.dmg.hits[1].target, second);
  // Both pushes are armed now, and neither takes a step on this tick: the barrage bomb's own
  // first step is given up too.
  EXPECT_TRUE(st.ents.push_active[first.index]);
  EXPECT_EQ(st.ents.pos[first.index], bombed);
  EXPECT_TRUE(st.ents.push_active[second.index]);
  EXPECT_EQ(st.ents.pos[second.index], snowed);
  // Only the earlier phase's knock remains buffered, because the evolved pushes were applied to
  // the units at once.
  EXPECT_EQ(st.effects.knocks.size(), 1u);
  // The slow waits with what earlier phases buffered, behind it.
  EXPECT_EQ(st.ents.buff(second.index, 0).id, 0);
  ASSERT_EQ(st.effects.stuns.size(), 1u);
  ASSERT_EQ(st.effects.buffs.size(), 1u);
  EXPECT_EQ(st.effects.buffs[0].target, second);
  // The buffered slow, stun and knock are all applied together here.
  st.apply_effects();
  EXPECT_NE(st.ents.buff(second.index, 0).id, 0);
  EXPECT_EQ(st.ents.stun_ms[second.index], 500);
  // The earlier knock's 1000 in x is applied, and the snowball push has moved the unit no further.
  EXPECT_EQ(st.ents.pos[second.index], (Vec2{snowed.x + 1000, snowed.y}));
  // The barrel's goblins follow in the Projectile phase.
  ASSERT_EQ(st.scratch.outcomes.landing_spawns.size(), 1u);
  // The projectile phase consumes the barrel's landing spawn.
  spell::projectile_phase_spells(st);
  EXPECT_TRUE(st.scratch.outcomes.landing_spawns.empty());
}

// A ladder's last step leaves the push speed below 0; the battle saves so and loads back.
TEST(SpellStep, ABattleWhosePushEndedLoadsBack) {
  Stepper s = stepper();
  BattleState& st = s.st();
  const EntityId knight = s.b.put(Team::Red, "Knight", {90000, 300000});
  // A negative push speed, which the test name says is what a ladder's last step leaves.
  st.ents.push_speed[knight.index] = -25;
  // The saved bytes are loaded with the same card database and arena.
  const auto loaded = BattleState::load(st.save(), s.b.db, st.arena);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->ents.push_speed[knight.index], -25);
}

// A Log's roll against a knight placed just beyond the front edge of the strip it sweeps.
TEST(SpellStep, RollsHitWhatTheirStripCovers) {
  struct Case {
    const char* name;
    Team team;
    // The landing step moves the roll nowhere, so d is 0.
    bool first;       // the landing step: hits without moving
    // Negative overlaps the strip, 0 only touches it and positive leaves a gap.
    std::int32_t gap;  // from the knight's edge to the strip's front edge, subtiles
    bool hit;
    RollingHitShape shape = RollingHitShape::ClientMaxYEdgeOpen;
  };
  // Under the default shape the strip's max-y edge is open. A Blue roll's front edge is its max-y
  // edge, so a touch misses, while a Red roll's front edge is its min-y edge, so a touch hits. The
  // circle test treats a touch as a hit.
  const Case cases[] = {
      {"a Blue front edge only touching", Team::Blue, false, 0, false},
      {"a Red front edge only touching", Team::Red, false, 0, true},
      {"a Blue front edge overlapping", Team::Blue, false, -1, true},
      {"the landing step does not move", Team::Blue, true, -1, true},
      {"beyond the front edge", Team::Red, false, 1, false},
      {"a touching edge under the closed circle test", Team::Blue, false, 0, true, RollingHitShape::RectVsCircleEdge},
      {"beyond it under the closed circle test", Team::Blue, false, 1, false, RollingHitShape::RectVsCircleEdge},
  };
  for (const Case& c : cases) {
    Stepper s = stepper({}, [&](Calib& k) { k.rolling_hit_shape = c.shape; });
    const auto& roll = *s.b.db->card(s.b.row("Log")).spell->shape.get<shape::Rolling>();
    const std::int32_t f = c.team == Team::Blue ? 1 : -1;
    const std::int32_t d = c.first ? 0 : roll.speed * s.st().calib.projectile_speed_to_subtiles_per_tick;
    const Vec2 start{90000, 250000};
    // A knight placed only to read a knight's radius, then removed so that it takes no hit.
    const EntityId probe = s.b.put(Team::Red, "Knight", {0, 0});
    const std::int32_t r = s.st().ents.radius[probe.index];
    s.st().ents.remove(probe);
    const EntityId knight = s.b.put(other_side(c.team), "Knight",
                                    {start.x, start.y + f * (d + roll.half_depth + r + c.gap)});
    Vec2 pos = start;
    std::int32_t travelled = 0;
    std::vector<EntityId> hit;
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    EXPECT_TRUE(spell::step_rolling(pass, c.team, s.b.row("Log"), 50, pos, travelled, roll.range, hit, c.first))
        << c.name;
    // The roll moves d in its own direction, whether or not it hits.
    EXPECT_EQ(pos.y, start.y + f * d) << c.name;
    EXPECT_EQ(hit, c.hit ? std::vector<EntityId>{knight} : std::vector<EntityId>{}) << c.name;
    EXPECT_EQ(s.st().dmg.hits.size(), c.hit ? 1u : 0u) << c.name;
    // Never twice by the same roll, though the strip covers it again.
    if (c.hit) {
      // The roll is rewound to cover the knight again, and the same hit list is passed so the
      // knight is already in it.
      pos = start;
      travelled = 0;
      spell::step_rolling(pass, c.team, s.b.row("Log"), 50, pos, travelled, roll.range, hit, c.first);
      EXPECT_EQ(s.st().dmg.hits.size(), 1u) << c.name;
    }
  }
  // A roll with no length ends on its first step, after hitting.
  Stepper s = stepper();
  const EntityId knight = s.b.put(Team::Red, "Knight", {90000, 250000});
  Vec2 pos{90000, 250000};
  std::int32_t travelled = 0;
  std::vector<EntityId> hit;
  spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
  // A length of 0 returns false on this step but still hits the knight at the point.
  EXPECT_FALSE(spell::step_rolling(pass, Team::Blue, s.b.row("Log"), 50, pos, travelled, 0, hit, false));
  EXPECT_EQ(hit, std::vector<EntityId>{knight});
}

// The strip's sides, its last step cut to its length, the centre rule and a tower's share.
TEST(SpellStep, RollStripEdgesAndLength) {
  // One non-landing step of a Blue Log roll with damage 50. Returns whether the roll goes on and
  // how many units it hit.
  const auto roll_once = [](Stepper& s, Vec2& pos, std::int32_t& travelled, std::int32_t len) {
    std::vector<EntityId> hit;
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    const bool on = spell::step_rolling(pass, Team::Blue, s.b.row("Log"), 50, pos, travelled, len, hit, false);
    return std::pair{on, hit.size()};
  };
  {
    Stepper s = stepper();
    Vec2 pos{90000, 250000};
    // With 1000 already travelled of 1100, the step is cut to the 100 left and the roll ends.
    std::int32_t travelled = 1000;
    EXPECT_EQ(roll_once(s, pos, travelled, 1100), (std::pair{false, std::size_t{0}}));
    EXPECT_EQ(pos.y, 250100);
    EXPECT_EQ(travelled, 1100);
  }
  const Vec2 start{90000, 250000};
  // A knight whose edge touches the strip's side (beside 0) or clears it by one subtile.
  for (const std::int32_t beside : {0, 1}) {
    Stepper s = stepper();
    const auto& roll = *s.b.db->card(s.b.row("Log")).spell->shape.get<shape::Rolling>();
    const EntityId knight = s.b.put(Team::Red, "Knight", start);
    const std::int32_t r = s.st().ents.radius[knight.index];
    // The x is moved by hand, after placing, to the half width plus the knight's radius plus
    // beside.
    s.st().ents.pos[knight.index].x = start.x + roll.half_width + r + beside;
    Vec2 pos = start;
    std::int32_t travelled = 0;
    EXPECT_EQ(roll_once(s, pos, travelled, roll.range).second, beside == 0 ? 1u : 0u) << beside;
  }
  {
    Stepper s = stepper({}, [](Calib& c) { c.rolling_hit_shape = RollingHitShape::RectContainsCentre; });
    const auto& roll = *s.b.db->card(s.b.row("Log")).spell->shape.get<shape::Rolling>();
    const std::int32_t d = roll.speed * s.st().calib.projectile_speed_to_subtiles_per_tick;
    // The knight's centre sits exactly on the front edge at the end of the step.
    s.b.put(Team::Red, "Knight", {start.x, start.y + d + roll.half_depth});
    Vec2 pos = start;
    std::int32_t travelled = 0;
    EXPECT_EQ(roll_once(s, pos, travelled, roll.range).second, 1u) << "a centre on the closed front edge";
  }
  {
    // A building is hit but never pushed.
    Stepper s = stepper();
    const auto& roll = *s.b.db->card(s.b.row("Log")).spell->shape.get<shape::Rolling>();
    ASSERT_TRUE(roll.hit.knockback);
    s.b.put(Team::Red, "Cannon", {start.x, start.y + 1000});
    Vec2 pos = start;
    std::int32_t travelled = 0;
    EXPECT_EQ(roll_once(s, pos, travelled, roll.range).second, 1u);
    EXPECT_TRUE(s.st().effects.knocks.empty());
  }
  {
    // Built without stepper(), so the crown tower stays, and the roll starts on its centre.
    Stepper s{combat_test::board(), {}};
    const auto& roll = *s.b.db->card(s.b.row("Log")).spell->shape.get<shape::Rolling>();
    Vec2 pos = s.st().ents.pos[s.st().towers[1][1]->index];
    std::int32_t travelled = 0;
    roll_once(s, pos, travelled, roll.range);
    ASSERT_EQ(s.st().dmg.hits.size(), 1u);
    // The tower's share of the 50 damage is rounded up.
    EXPECT_EQ(s.st().dmg.hits[0].amount, (50 * roll.hit.crown_pct + 99) / 100);
  }
}

// Where a roll pushes from, by the calibration's direction, under both displacement laws.
TEST(SpellStep, RollKnocksByDirection) {
  using D = KnockDirectionRolling;
  // Each direction rule is tried under each of the two knock laws.
  for (const D dir : {D::RadialFromTickEndCentre, D::RadialFromCentre, D::TravelDirection, D::RadialFromContactPoint}) {
    for (const KnockLaw law : {KnockLaw::Client16402, KnockLaw::FixedDistance}) {
      Stepper s = stepper({}, [&](Calib& c) { c.knock_direction_rolling = dir; });
      s.st().calib.knock_law = law;  // the push's form alone: the rest of the fixed law is not run here
      const Calib& calib = s.st().calib;
      const auto& roll = *s.b.db->card(s.b.row("Log")).spell->shape.get<shape::Rolling>();
      ASSERT_TRUE(roll.hit.knockback);
      const std::int32_t strength = roll.hit.knockback->distance;
      const std::int32_t d = roll.speed * calib.projectile_speed_to_subtiles_per_tick;
      const Vec2 start{90000, 250000};
      // The knight is 900 across from the roll and level with the roll's centre at the end of its
      // step.
      const EntityId knight = s.b.put(Team::Red, "Knight", {start.x + 900, start.y + d});
      const std::int64_t x = start.x + 900, y = start.y + d, r = s.st().ents.radius[knight.index];
      const std::int64_t y1 = start.y + d;
      // Where the strip's front edge first meets the knight's edge, kept within the span the roll
      // swept this step. Here y equals y1, so this is y1 - half_depth - r, unless that falls below
      // the start.
      const std::int64_t contact = std::clamp<std::int64_t>(y - roll.half_depth - r, start.y, y1);
      log_step(s, Team::Blue, start, roll.range);
      ASSERT_EQ(s.st().effects.knocks.size(), 1u);
      const Knock& k = s.st().effects.knocks[0];
      // Under Client16402 the knock is a push from a source point, in millitiles, with strength /
      // 18.
      if (law == KnockLaw::Client16402) {
        Vec2 src;
        switch (dir) {
          case D::RadialFromTickEndCentre: src = Vec2{start.x / 18, static_cast<std::int32_t>(y1 / 18)}; break;
          case D::RadialFromCentre: src = Vec2{start.x / 18, static_cast<std::int32_t>(contact / 18)}; break;
          // Travel direction puts the source one millitile behind the knight along y.
          case D::TravelDirection: src = Vec2{static_cast<std::int32_t>(x / 18), static_cast<std::int32_t>(y / 18 - 1)}; break;
          case D::RadialFromContactPoint:
            // The source is the knight's y less its radius and the calibration's contact radius,
            // in millitiles.
            src = Vec2{start.x / 18, static_cast<std::int32_t>(y / 18 - (r / 18 + calib.knock_rolling_contact_radius))};
            break;
        }
        EXPECT_EQ(std::get<KnockPush>(k), (KnockPush{knight, src, strength / 18, Team::Blue, false}))
            << static_cast<int>(dir);
      } else {
        Vec2 by;
        switch (dir) {
          // Under the fixed law the knock is a displacement of the knock's distance along the
          // offset from the chosen centre.
          case D::RadialFromTickEndCentre: by = spell::displacement_along(x - start.x, y - y1, strength); break;
          case D::RadialFromCentre: by = spell::displacement_along(x - start.x, y - contact, strength); break;
          case D::TravelDirection: by = Vec2{0, strength}; break;
          case D::RadialFromContactPoint:
            by = spell::displacement_along(x - start.x, std::int64_t{calib.knock_rolling_contact_radius} * 18 + r, strength);
            break;
        }
        EXPECT_EQ(std::get<KnockDisplacement>(k).by, by) << static_cast<int>(dir);
      }
    }
  }
  // Under the centre test the contact point leaves the unit's radius out.
  Stepper s = stepper({}, [](Calib& c) {
    c.knock_direction_rolling = D::RadialFromCentre;
    c.rolling_hit_shape = RollingHitShape::RectContainsCentre;
  });
  const auto& roll = *s.b.db->card(s.b.row("Log")).spell->shape.get<shape::Rolling>();
  const std::int32_t d = roll.speed * s.st().calib.projectile_speed_to_subtiles_per_tick;
  const Vec2 start{90000, 250000};
  // Half a step's travel past the half depth, so the knight's centre is inside the swept strip.
  const std::int32_t y = start.y + roll.half_depth + d / 2;
  const EntityId knight = s.b.put(Team::Red, "Knight", {start.x + 900, y});
  EXPECT_EQ(log_step(s, Team::Blue, start, roll.range), std::vector<EntityId>{knight});
  ASSERT_EQ(s.st().effects.knocks.size(), 1u);
  // The source's y is the knight's y less only the half depth: under the centre test the radius is
  // not taken off.
  EXPECT_EQ(std::get<KnockPush>(s.st().effects.knocks[0]).src, (Vec2{start.x / 18, (y - roll.half_depth) / 18}));
}

TEST(SpellStep, LandingReachFiltersAndKnocks) {
  const Vec2 at{90000, 250000};
  struct Case {
    const char* name;
    const char* unit;
    // The knight's edge touches the circle at dx 0. A positive dx leaves a gap and a negative one
    // overlaps.
    std::int32_t dx;     // from the point, beyond the hit radius plus the unit's radius
    std::int32_t damage;
    bool hits_air;
    AoeHitTest test;
    std::size_t hits, buffs, knocks;
  };
  // A touching edge counts under EdgeInclusive and not under CentreInRadius. Zero damage still
  // buffs and pushes. A ground-only hit skips a flier. A building is hit and buffed but never
  // knocked.
  const Case cases[] = {
      {"an edge touching the circle", "Knight", 0, 100, true, AoeHitTest::EdgeInclusive, 1, 1, 1},
      {"an edge just outside", "Knight", 1, 100, true, AoeHitTest::EdgeInclusive, 0, 0, 0},
      {"only the centre counts", "Knight", 0, 100, true, AoeHitTest::CentreInRadius, 0, 0, 0},
      {"no damage, still the buff and the push", "Knight", 0, 0, true, AoeHitTest::EdgeInclusive, 0, 1, 1},
      {"a flier out of reach of a ground hit", "Minions", -20000, 100, false, AoeHitTest::EdgeInclusive, 0, 0, 0},
      {"a building is never pushed", "Cannon", -1000, 100, true, AoeHitTest::EdgeInclusive, 1,
       1, 0},
  };
  for (const Case& c : cases) {
    Stepper s = stepper({}, [&](Calib& calib) {
      calib.aoe_hit_test = c.test;
    });
    SpellHit hit;
    hit.radius = 3000;
    hit.hits_ground = true;
    hit.hits_air = c.hits_air;
    hit.only_enemies = true;
    hit.buff = BuffApply{0, 500};
    hit.knockback = KnockbackDef{1800, false};
    // A probe unit of the case's kind, placed only to read its radius and then removed.
    const EntityId probe = s.b.put(Team::Red, c.unit, {0, 0});
    const std::int32_t r = s.st().ents.radius[probe.index];
    s.st().ents.remove(probe);
    s.b.put(Team::Red, c.unit, Vec2{at.x + hit.radius + r + c.dx, at.y});
    spell::SpellPass pass = spell::battle_pass(s.st(), *s.b.db);
    // A direct impact with the case's damage, so no record or step is involved.
    spell::impact(pass.w, Team::Blue, s.b.row("Fireball"), 11, at, hit, c.damage, 0, {});
    EXPECT_EQ(s.st().dmg.hits.size(), c.hits) << c.name;
    EXPECT_EQ(s.st().effects.buffs.size(), c.buffs) << c.name;
    EXPECT_EQ(s.st().effects.knocks.size(), c.knocks) << c.name;
  }
}

// Zap's block replaced by the shape under test.
Stepper zap_as(SpellShape shape, const combat_test::CalibEdit& calib = {}) {
  return stepper(
      [&](CardDb& db) {
        SpellDef& spell = *combat_test::card(db, "Zap").spell;
        const SpellHit hit = spell.shape.get<shape::AreaEffect>()->hit;
        // A Fuse's child and an Echo's hit take Zap's own area hit before Zap's shape is replaced.
        // This reads Zap's shape as an AreaEffect, so that is what it must be.
        if (auto* f = shape.get<shape::Fuse>()) *f->then = shape::AreaEffect{hit};
        if (auto* e = shape.get<shape::Echo>()) e->hit = hit;
        spell.shape = shape;
      },
      calib);
}

TEST(SpellStep, FusesFireTheirChildByTheirLaw) {
  // A 100 ms fuse cast as Zap under both start rules.
  for (const auto law : {SummonFuseStart::UnitDeployLaw, SummonFuseStart::DeathBombFlight}) {
    Stepper s = zap_as(shape::Fuse{100, SpellShape{shape::AreaEffect{}}},
                       [&](Calib& c) { c.summon_fuse_start = law; });
    ASSERT_TRUE(spell::cast(*s.b.db, s.st().calib, s.st().arena, Team::Blue, s.b.row("Zap"), 11, {90000, 250000}, 0,
                            s.list));
    ASSERT_EQ(std::get<FuseMotion>(s.list[0].motion).ms, 100);
    int fired = 0;
    // The loop stops on the first step that makes a new spell.
    for (int step = 1; step <= 5 && fired == 0; ++step) {
      s.step();
      const auto& made = s.st().scratch.outcomes.new_spells;
      if (!made.empty()) {
        fired = step;
        EXPECT_EQ(made[0].depth, 1);
        EXPECT_TRUE(std::holds_alternative<AreaMotion>(made[0].motion));
        // The fuse record is gone once its child is made.
        EXPECT_TRUE(s.list.empty());
      }
    }
    // The deploy rule fires on step 2 and the death-bomb rule one step later.
    EXPECT_EQ(fired, law == SummonFuseStart::UnitDeployLaw ? 2 : 3);
  }
  // An echo's fuse counts from one tick later.
  Stepper s = zap_as(shape::Echo{SpellHit{}, SpellShape{shape::Fuse{100, SpellShape{shape::AreaEffect{}}}}});
  ASSERT_TRUE(spell::cast(*s.b.db, s.st().calib, s.st().arena, Team::Blue, s.b.row("Zap"), 11, {90000, 250000}, 0,
                          s.list));
  ASSERT_EQ(s.list.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<AreaMotion>(s.list[0].motion));
  // 150 ms: the fuse's 100 plus one 50 ms tick.
  EXPECT_EQ(std::get<FuseMotion>(s.list[1].motion).ms, 150);
  EXPECT_EQ(s.list[1].depth, 1);
}

TEST(SpellStep, ScheduledEntriesComeDueOnTheirTicks) {
  for (const SubActionsDelay law : {SubActionsDelay::FromGroupStart, SubActionsDelay::Cumulative}) {
  Stepper s = stepper([](CardDb& db) {
    const CardRow knight = *db.find("Knight");
    shape::ScheduledArea area;
    area.life_ms = 300;
    // Two plain actions at 40 and 120 ms, and an own-spawn entry at 100 ms, within a 300 ms life.
    area.schedule = {ScheduledSpawn{40, knight, {}, SpawnOffsetRelative{}, SpawnVia::Action},
                     ScheduledSpawn{100, knight, {}, SpawnOffsetRelative{}, SpawnVia::OwnSpawn},
                     ScheduledSpawn{120, knight, {}, SpawnOffsetRelative{}, SpawnVia::Action}};
    combat_test::card(db, "Zap").spell->shape = area;
  }, [&](Calib& c) { c.sub_actions_delay = law; });
  ASSERT_TRUE(spell::cast(*s.b.db, s.st().calib, s.st().arena, Team::Blue, s.b.row("Zap"), 11, {90000, 250000},
                          s.st().tick, s.list));
  std::vector<std::pair<std::uint32_t, std::uint8_t>> due;  // (tick offset, spawn mode)
  std::uint32_t t = 0;
  // Nothing advances the tick on its own, so the loop advances it after each step. The loop stops
  // when the list empties or after 10 steps.
  for (; t < 10 && !s.list.empty(); ++t) {
    s.step();
    // Each spawn is logged with its step index and its spawn mode.
    for (const PointSpawn& p : s.st().scratch.outcomes.point_spawns) due.emplace_back(t, p.mode);
    s.st().tick += 1;
  }
  // The own-spawn entry keeps its own delay; the plain ones add up under cumulative (40 + 120).
  using Due = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
  // Under FromGroupStart the entries fall on steps 0, 2 and 3. Under Cumulative the 120 ms action
  // moves to step 3, beside the own-spawn entry.
  const Due want = law == SubActionsDelay::Cumulative ? Due{{0, 0}, {3, 1}, {3, 0}} : Due{{0, 0}, {2, 0}, {3, 1}};
  EXPECT_EQ(due, want);
  // t stops at 6 because the 300 ms life is six 50 ms steps.
  EXPECT_EQ(t, 6u) << "its sixth step, the last tick of its 300 ms, ends it";
  }
}

// How a striking area ends: with its life once a strike is still to come (shipped), or with its
// last strike.
TEST(SpellStep, AStrikingAreaEndsByItsLaw) {
  struct Case {
    StrikeAreaEnd law;
    std::vector<std::int32_t> gaps;
    int ended;
  };
  // With a second strike 5000 ms away, AtLifeEnd runs to the 1000 ms life, which is 20 steps. With
  // a single gap, either law ends on step 2.
  const Case cases[] = {
      {StrikeAreaEnd::AtLifeEnd, {50, 5000}, 20},
      {StrikeAreaEnd::WithLastStrike, {50}, 2},  // a falling shot is due below zero: the second step
      {StrikeAreaEnd::AtLifeEnd, {50}, 2},
  };
  for (const Case& c : cases) {
    Stepper s = stepper(
        [&](CardDb& db) {
          auto& d = *combat_test::card(db, "Lightning").spell->shape.get<shape::Strikes>()->def;
          d.gaps_ms = c.gaps;
          d.life_ms = 1000;
        },
        [&](Calib& cal) { cal.strike_area_end = c.law; });
    // Life of 1000 ms, with a first wait of 50 ms.
    s.list.push_back(record(s.b, "Lightning", StrikesMotion{{90000, 300000}, 1000, 50, 0, {}}));
    int step = 0;
    while (step < 200 && s.step()) ++step;
    EXPECT_EQ(step + 1, c.ended) << static_cast<int>(c.law) << " " << c.gaps.size();
  }
}

TEST(SpellStep, AttachedAreasFollowTheirUnitAndHandOverAtTheEnd) {
  for (const bool stay : {false, true}) {
    Stepper s = stepper([&](CardDb& db) {
      // A following area of 200 ms life that hits every 100 ms. Its end of 1 names the part that
      // comes after it.
      AttachedArea first;
      first.hit.radius = 2000;
      first.hit.hits_ground = true;
      first.hit.only_enemies = true;
      first.hit.damage = 10;
      first.life_ms = 200;
      first.hit_speed_ms = 100;
      first.follow = true;
      first.stay = stay;
      first.end = 1;
      // The second part copies the first, but has no end of its own and waits 100 ms before its
      // first hit.
      AttachedArea second = first;
      second.end.reset();
      second.first_ms = 100;
      combat_test::card(db, "Archer").ability = AbilityDef{0, 0, 0, false, effect::Areas{{first, second}, {0}}};
    });
    BattleState& st = s.st();
    const EntityId parent = s.b.put(Team::Blue, "Knight", {90000, 250000});
    s.b.put(Team::Red, "Knight", {90000, 252000});
    // The area is made for the Archer's ability and attached to the Blue knight.
    auto area = spell::attached_spell(*s.b.db, 0, st.calib.buff_pulse_amount, Team::Blue, s.b.row("Archer"), 11, parent,
                                      {0, 0}, 0);
    ASSERT_TRUE(area) << area.error();
    s.list.push_back(*area);
    std::vector<int> applied;
    for (int step = 1; step <= 4; ++step) {
      // The 200 ms life is four steps, so only the fourth step returns false.
      ASSERT_EQ(s.step(), step < 4) << step;
      if (!st.dmg.hits.empty()) applied.push_back(step);
      if (step < 4) {
        EXPECT_EQ(std::get<AttachedMotion>(s.list[0].motion).pos, (Vec2{90000, 250000})) << "it follows its unit";
      }
    }
    // Hits on steps 1 and 3: 100 ms apart is two 50 ms steps.
    EXPECT_EQ(applied, (std::vector<int>{1, 3}));
    const auto& next = s.st().scratch.outcomes.new_spells;
    ASSERT_EQ(next.size(), 1u) << "the area that follows";
    const auto& m = std::get<AttachedMotion>(next[0].motion);
    EXPECT_EQ(m.part, 1);
    // The handed-over part is part 1, and it waits 50 ms.
    EXPECT_EQ(m.next_ms, 50);
    // Its unit gone, the area that follows stays only when its block says so.
    s.list.assign(next.begin(), next.end());
    st.ents.remove(parent);
    // With its unit removed, the next part stays live only when its stay flag is set.
    EXPECT_EQ(s.step(), stay);
  }
}

TEST(SpellStep, ACloneAreaCopiesEachUnitOnceInCreationOrder) {
  // A clone area that reaches own troops only, and holds each copy with buff row 0 for 1000 ms.
  shape::Clone clone;
  clone.hit.radius = 6000;
  clone.hit.hits_ground = true;
  clone.hit.only_own_troops = true;
  clone.hold = BuffApply{0, 1000};
  Stepper s = zap_as(clone);
  BattleState& st = s.st();
  const EntityId first = s.b.put(Team::Blue, "Knight", {92000, 250000});
  const EntityId copied = s.b.put(Team::Blue, "Knight", {88000, 250000});
  const EntityId last = s.b.put(Team::Blue, "Knight", {90000, 252000});
  // An enemy knight inside the radius, which only_own_troops leaves out.
  s.b.put(Team::Red, "Knight", {90000, 248000});
  // A unit already marked as cloned is not copied again.
  st.ents.cloned[copied.index] = true;
  ASSERT_TRUE(spell::cast(*s.b.db, st.calib, st.arena, Team::Blue, s.b.row("Zap"), 11, {90000, 250000}, 0, s.list));
  // The clone area lasts a single step.
  EXPECT_FALSE(s.step());
  std::vector<EntityId> marked;
  for (const CloneMark& m : st.scratch.outcomes.clone_marks) marked.push_back(m.unit);
  // The marks follow creation order, skipping the cloned unit in the middle.
  EXPECT_EQ(marked, (std::vector<EntityId>{first, last}));
  ASSERT_EQ(st.effects.buffs.size(), 2u) << "each copy is held";
  EXPECT_EQ(st.effects.buffs[0].time_ms, 1000);
  EXPECT_EQ(st.effects.buffs[0].target, first);
}

TEST(SpellStep, ACloneAreaReachesEdgesAndSkipsWhatMayNotBeCopied) {
  shape::Clone clone;
  clone.hit.radius = 6000;
  clone.hit.hits_ground = true;
  clone.hit.only_own_troops = true;
  for (const bool ignored : {false, true}) {
    Stepper s = zap_as(clone);
    if (ignored) {
      // The database is copied and swapped in, so only this case sees ignore_clone set on Knight.
      auto cards = std::make_shared<CardDb>(*s.b.db);
      combat_test::card(*cards, "Knight").ignore_clone = true;
      s.b.db = cards;
    }
    BattleState& st = s.st();
    const EntityId edge = s.b.put(Team::Blue, "Knight", {90000, 250000});
    // Its centre past the radius, its edge on it.
    st.ents.pos[edge.index].x = 90000 + 6000 + st.ents.radius[edge.index];
    // The grid is rebuilt after the position is changed by hand.
    st.rebuild_grid();
    ASSERT_TRUE(spell::cast(*s.b.db, st.calib, st.arena, Team::Blue, s.b.row("Zap"), 11, {90000, 250000}, 0, s.list));
    spell::SpellPass pass = spell::battle_pass(st, *s.b.db);
    spell::step_spells(pass, s.list);
    // The edge-touching knight is marked, unless its card ignores cloning.
    EXPECT_EQ(st.scratch.outcomes.clone_marks.size(), ignored ? 0u : 1u) << ignored;
  }
}

TEST(SpellStep, AStrikeTakesNoUnitItsStepCarriesOutOfReach) {
  for (const auto reach : {StrikeReach::EdgeNowAndNext, StrikeReach::RadiusPlusTarget}) {
    Stepper s = stepper({}, [&](Calib& c) { c.strike_reach = reach; });
    BattleState& st = s.st();
    // A copy of Lightning's strike definition, passed straight to strike().
    StrikeDef d = *s.b.db->card(s.b.row("Lightning")).spell->shape.get<shape::Strikes>()->def;
    const Vec2 at{90000, 250000};
    // A Giant at the radius's edge and a Knight well inside it.
    const EntityId leaving = s.b.put(Team::Red, "Giant", {at.x + d.hit.radius, at.y});
    const EntityId staying = s.b.put(Team::Red, "Knight", {at.x, at.y + 1000});
    // Every unit's path step is zeroed, except the Giant's, which carries it 40000 away this tick.
    st.scratch.path_steps.assign(st.ents.slot_count(), Vec2{});
    st.scratch.path_steps[leaving.index] = Vec2{40000, 0};
    const Spell sp = record(s.b, "Lightning", StrikesMotion{at, 1000, 0, 0, {}});
    StrikesMotion m = std::get<StrikesMotion>(sp.motion);
    spell::SpellPass pass = spell::battle_pass(st, *s.b.db);
    spell::strike(pass, sp, m, d);
    ASSERT_EQ(st.projectiles.size(), 1u);
    // EdgeNowAndNext also checks where the step takes the unit, so it skips the Giant.
    // RadiusPlusTarget looks only at the unit now, and takes the Giant for its hitpoints.
    EXPECT_EQ(st.projectiles[0].target, reach == StrikeReach::EdgeNowAndNext ? staying : leaving)
        << "the giant has more hitpoints";
  }
}

// The buffs an area bound to it keeps on units: a pulsing area down a chain and a carried area.
TEST(SpellStep, LiveAreasHoldTheirBuffs) {
  Stepper s = stepper([](CardDb& db) {
    SpellHit hit;
    hit.radius = 2000;
    hit.buff = BuffApply{3, 500};
    // Zap becomes an Echo whose child is a pulsing area with buff row 3.
    combat_test::card(db, "Zap").spell->shape =
        shape::Echo{SpellHit{}, SpellShape{shape::PulsingAreaEffect{hit, 1000, 500, {}}}};
    AttachedArea carried;
    carried.hit = hit;
    // The Archer's carried area holds buff row 4 instead.
    carried.hit.buff = BuffApply{4, 500};
    carried.life_ms = 1000;
    combat_test::card(db, "Archer").ability = AbilityDef{0, 0, 0, false, effect::Areas{{carried}, {0}}};
  });
  BattleState& st = s.st();
  const Vec2 at{90000, 250000};
  // Cast into st.spells directly, because collect_area_buffs reads the battle's own list.
  ASSERT_TRUE(spell::cast(*s.b.db, st.calib, st.arena, Team::Blue, s.b.row("Zap"), 11, at, 0, st.spells));
  const EntityId parent = s.b.put(Team::Blue, "Knight", {80000, 250000});
  auto area = spell::attached_spell(*s.b.db, 0, st.calib.buff_pulse_amount, Team::Blue, s.b.row("Archer"), 11, parent,
                                    {80000, 250000}, 0);
  ASSERT_TRUE(area);
  st.spells.push_back(*area);
  // The held buffs are rebuilt into scratch.area_buffs from the live records.
  st.collect_area_buffs();
  const auto& held = st.scratch.area_buffs;
  // One entry from the pulsing area and one from the carried area. Their ids are one above the
  // rows 3 and 4.
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].source, at);
  EXPECT_EQ(held[0].id, 4);
  EXPECT_EQ(held[1].source, (Vec2{80000, 250000}));
  EXPECT_EQ(held[1].id, 5);
  // A second buff is held too; an area whose life is over holds nothing.
  std::get<AttachedMotion>(st.spells.back().motion).life_ms = 0;
  // Index 1 is the echo's pulsing child, after the echo's own area.
  auto& pulse = std::get<PulsingMotion>(st.spells.at(1).motion).pulse;
  st.collect_area_buffs();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].source, at);
  // With the pulse's life at 0 as well, nothing is held any more.
  pulse.life_ms = 0;
  st.collect_area_buffs();
  EXPECT_TRUE(held.empty());
}

TEST(SpellStep, AnAreaHoldsItsSecondBuff) {
  Stepper s = stepper([](CardDb& db) {
    SpellHit hit;
    hit.radius = 2000;
    hit.buff = BuffApply{3, 500};
    // A second buff on row 6, which the area must hold beside the first.
    hit.buff2 = BuffApply{6, 500};
    combat_test::card(db, "Zap").spell->shape = shape::PulsingAreaEffect{hit, 1000, 500, {}};
  });
  BattleState& st = s.st();
  const Vec2 at{90000, 250000};
  ASSERT_TRUE(spell::cast(*s.b.db, st.calib, st.arena, Team::Blue, s.b.row("Zap"), 11, at, 0, st.spells));
  st.collect_area_buffs();
  ASSERT_EQ(st.scratch.area_buffs.size(), 2u);
  // The second buff's entry comes after the first, with an id one above its row 6.
  EXPECT_EQ(st.scratch.area_buffs[1].id, 7);
}

}  // namespace spell_step_test
}  // namespace kobrant
