/*
 * Builds one shared fixture for the status tests and hands out battles, units and buff hits that
 * all refer to it. build() asks card_table_support for the compiled-in table with the TestBuff
 * rows appended, then pushes made-up cards copied from Knight and Cannon, and freezes the result
 * as a const CardDb. fixture() builds that once and caches it, so every test sees the same rows.
 * battle(), put() and buff_hit() all go through fixture(), so the row a test names through a
 * TestBuff is the same row the battle's table holds.
 */
#include "status_support.hpp"

#include "card_table_support.hpp"

namespace kobrant::status_test {

namespace {

using card_table_support::copy_named;
using card_table_support::push;

// Maps each TestBuff to its definition. Any field a case leaves unset keeps BuffDef's default.
// Count only marks the end of the enum and gets an empty definition.
BuffDef test_buff(TestBuff b) {
  BuffDef d;
  switch (b) {
    case TestBuff::Slow: d.speed_pct = -30; break;
    case TestBuff::Freeze: d.speed_pct = -100; d.hit_speed_pct = -100; break;
    case TestBuff::SpeedStop: d.speed_pct = -100; break;
    case TestBuff::Poison: d.hit_frequency_ms = 1000; d.crown_pct = 35; d.building_pct = 50; break;
    case TestBuff::Fast: d.hit_frequency_ms = 20; break;
    case TestBuff::Heal: d.hit_frequency_ms = 1000; d.over_heal_pct = 120; break;
    case TestBuff::NoCrown: d.hit_frequency_ms = 1000; d.no_effect_to_crown_towers = true; break;
    case TestBuff::NoBuildings: d.ignore_buildings = true; break;
    case TestBuff::Ignored: d.speed_pct = -50; break;
    case TestBuff::Form: d.hit_speed_pct = 50; break;
    case TestBuff::Count: break;
  }
  return d;
}

Fixture build() {
  Fixture out;
  // out.first_buff is handed to the helper and read by the lambda below. That lambda captures by
  // reference, so it must only be called after this line has run.
  CardDb db = card_table_support::table_with_buffs<TestBuff>("TestBuff", test_buff, out.first_buff);
  // Same arithmetic as Fixture::buff: the first test buff's row plus the enum offset, typed as a
  // BuffRow for card definitions.
  const auto buff = [&](TestBuff b) { return static_cast<BuffRow>(out.first_buff + static_cast<std::uint16_t>(b)); };

  // Every row pushed below goes in here, because summary_running at the end takes this list.
  std::vector<CardRow> made;
  CardDef immune = copy_named(db, "Knight", "TestImmune");
  immune.ignore_buffs = {buff(TestBuff::Ignored)};
  made.push_back(push(db, immune));
  CardDef variable = copy_named(db, "Knight", "TestVariable");
  variable.variable_damage = VariableDamageDef{};
  made.push_back(push(db, variable));
  CardDef ramp = copy_named(db, "Knight", "TestRamp");
  ramp.ramp = RampDef{};
  made.push_back(push(db, ramp));

  // The second forms: a troop with its own damage and a lifetime, and a building.
  CardDef second = copy_named(db, "Knight", "TestSecond");
  // Each stat differs from the Knight's, so the transform tests can tell that the new row's
  // figures were taken. Damage 100 and death damage 70 are later checked after the level-11
  // multiplier is applied.
  second.damage = 100;
  second.speed = 45;  // not the Knight's
  second.collision_radius = 12345;
  second.death_damage = 70;
  second.mass = 23;
  second.lifetime_ms = 20000;
  const CardRow second_row = push(db, second);
  made.push_back(second_row);
  // The building form that TestToBuilding turns into.
  const CardRow tower_row = push(db, copy_named(db, "Cannon", "TestBuildingForm"));
  made.push_back(tower_row);
  // In the transform tests with max hitpoints 1000, the first field acts as a percent of max
  // hitpoints: 500 crosses under AtOrBelow. The third field set true makes TestBrokenReset drop
  // its target. The fourth field, 500, is the delay that TestDelayed schedules.
  const std::pair<const char*, TransformDef> forms[] = {
      {"TestBroken", TransformDef{50, second_row, false, 0}},
      {"TestBrokenReset", TransformDef{50, second_row, true, 0}},
      {"TestDelayed", TransformDef{50, second_row, false, 500}},
      {"TestToBuilding", TransformDef{50, tower_row, false, 0}},
  };
  // Each form card is a Knight copy that differs only in its transform.
  for (const auto& [name, t] : forms) {
    CardDef c = copy_named(db, "Knight", name);
    c.transform_at_hp = t;
    made.push_back(push(db, c));
  }
  CardDef kamikaze = copy_named(db, "Knight", "TestKamikaze");
  kamikaze.kamikaze_time_ms = 1000;
  made.push_back(push(db, kamikaze));
  CardDef ability = copy_named(db, "Knight", "TestAbility");
  effect::ActionGroup group;
  group.steps.push_back(AbilityStep{0, step::FormWhileBuff{buff(TestBuff::Slow), false}});
  group.steps.push_back(AbilityStep{0, step::FormWhileBuff{buff(TestBuff::Form), true}});
  ability.ability = AbilityDef{2, 0, 0, false, group};
  made.push_back(push(db, ability));
  CardDef charger = copy_named(db, "Knight", "TestCharger");
  charger.charge = ChargeDef{100, 0, 200};
  made.push_back(push(db, charger));
  CardDef enchanter = copy_named(db, "Knight", "TestEnchanter");
  // The optional is engaged here first, so that the member access on the next line has a value to
  // write into.
  enchanter.enchant = EnchantDef{};
  enchanter.enchant->finish_ms = 5000;
  made.push_back(push(db, enchanter));

  // From here the table is shared and read-only, so every card has to be pushed before this line.
  out.db = std::make_shared<const CardDb>(std::move(db));
  // The status tests set these units down themselves; what else their mechanics need is not run.
  out.cards = card_table_support::summary_running(out.db, made);
  return out;
}

}  // namespace

const Fixture& fixture() {
  // A function-local static is built on the first call, and C++ makes that initialisation happen
  // once. All tests share this const fixture and none can change it.
  static const Fixture f = build();
  return f;
}

// Each call returns a fresh battle, so tests do not share state even though they share the table.
std::unique_ptr<BattleState> battle() { return card_table_support::plain_battle(fixture()); }

std::uint32_t put(BattleState& st, const std::string& card, Team team, Vec2 at) {
  return card_table_support::put_deployed(st, fixture(), card, team, at);
}

// Only the target, buff, time and pulse are set, taken from the slot's current id. A negative
// pulse is a heal: the pulse tests pass -40 and read 40 from the heal list.
BuffHit buff_hit(BattleState& st, std::uint32_t slot, TestBuff b, std::int32_t time_ms, std::int32_t pulse) {
  BuffHit h;
  h.target = st.ents.id_of(slot);
  h.buff = fixture().buff(b);
  h.time_ms = time_ms;
  h.pulse_amount = pulse;
  return h;
}

}  // namespace kobrant::status_test
