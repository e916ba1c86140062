// The shipped calibration document changed at one or a few paths, and the one message the build
// gives for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixed/error.hpp"
#include "json/value.hpp"
#include "calib/calib.hpp"
#include "calib/calib_build.hpp"
#include "calib/calib_keys.hpp"

namespace kobrant::embedded {
extern const std::string_view calibration_json;
extern const std::string_view globals_csv;
}

namespace kobrant {
namespace calib_refusal_test {

// Compared by content against Edit::json. An edit carrying this text removes the member at its
// path instead of parsing a new value.
constexpr std::string_view kAbsent = "<absent>";

// One change to the shipped document. edited applies a list of these in order, so a later edit to
// the same path replaces an earlier one.
struct Edit {
  std::string_view path;  // dotted
  std::string_view json;  // the new value, or kAbsent to remove the member
};

// Sets (or removes) the member at a dotted path of a parsed document.
void apply(json::Value& doc, const Edit& edit) {
  // Every dotted segment but the last is looked up with find, and the walk stops the test if one
  // is missing. The last segment is the member to set or remove.
  json::Value* at = &doc;
  std::string_view path = edit.path;
  for (std::size_t dot; (dot = path.find('.')) != std::string_view::npos;) {
    at = at->find(path.substr(0, dot));
    ASSERT_NE(at, nullptr) << edit.path;
    path.remove_prefix(dot + 1);
  }
  // The parent of the final segment must be an object, so an edit cannot index into an array or a
  // scalar.
  json::Object* object = at->as_object();
  ASSERT_NE(object, nullptr) << edit.path;
  // The binary search relies on an object's members being sorted by name. Inserting at the found
  // position keeps that order for later lookups.
  auto it = std::lower_bound(object->begin(), object->end(), path,
                             [](const json::Member& m, std::string_view k) { return m.first < k; });
  const bool found = it != object->end() && it->first == path;
  // Removal needs the member to exist, so an edit that removes nothing fails instead of passing
  // quietly.
  if (edit.json == kAbsent) {
    ASSERT_TRUE(found) << edit.path;
    object->erase(it);
    return;
  }
  // The new text must be valid JSON on its own. It then replaces the member in place or is
  // inserted as a new one.
  auto value = json::parse(edit.json);
  ASSERT_TRUE(value) << edit.json;
  if (found)
    it->second = std::move(*value);
  else
    object->insert(it, json::Member(std::string(path), std::move(*value)));
}

// Parses the embedded shipped document afresh for each call, applies the edits in order and writes
// the result compactly, so the build reads text exactly as it would read a file.
std::string edited(const std::vector<Edit>& edits) {
  auto doc = json::parse(embedded::calibration_json);
  EXPECT_TRUE(doc);
  for (const Edit& e : edits) apply(*doc, e);
  return json::write_compact(*doc);
}

// Builds from the edited text with the shipped companion sources, so only the JSON differs from a
// normal build.
std::expected<Calib, std::string> build(const std::vector<Edit>& edits) {
  return calib_from_json(edited(edits), shipped_calib_sources());
}

struct Case {
  std::vector<Edit> edits;
  std::string_view message;
};

// Every case must fail to build with exactly the expected message. The list of edits is printed on
// failure to tell cases apart, since some share a message.
void expect_refusals(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Lists each edit as path=json, with <absent> for removals, for the failure output.
    std::string where;
    for (const Edit& e : c.edits) where += std::string(e.path) + "=" + std::string(e.json) + " ";
    auto built = build(c.edits);
    ASSERT_FALSE(built) << where;
    EXPECT_EQ(built.error(), c.message) << where;
  }
}

// The keys the build decodes itself keep the code of the text given.
TEST(CalibRefusal, DecodedKeysStoreTheirTextsCode) {
  // An edit that should build, with a predicate on the resulting Calib for the enum code the
  // option text should select.
  struct Row {
    Edit edit;
    bool (*holds)(const Calib&);
  };
  const Row rows[] = {
      {{"collision.PUSH_MODEL.value", "\"speed_weighted\""},
       [](const Calib& c) { return c.push_model == PushModel::SpeedWeighted; }},
      {{"collision.PUSH_MODEL.value", "\"equal_split\""},
       [](const Calib& c) { return c.push_model == PushModel::EqualSplit; }},
      {{"collision.BUILDING_FOOTPRINT_MODEL.value", "\"tile_size_override_box\""},
       [](const Calib& c) { return c.footprint_model == FootprintModel::TileSizeOverrideBox; }},
      {{"pathfinding.ALGORITHM.value", "\"weighted_grid_astar_community\""},
       [](const Calib& c) { return c.path_model == PathModel::GridAStar; }},
  };
  // A build failure stops the loop with its error, so a broken predicate and a broken build are
  // reported differently.
  for (const Row& r : rows) {
    auto built = build({r.edit});
    ASSERT_TRUE(built) << r.edit.json << ": " << built.error();
    EXPECT_TRUE(r.holds(*built)) << r.edit.json;
  }
}

// Type and presence checks. 8.0 is refused as an i32 although it is whole, 2147483648 is one past
// the i32 maximum, and removing the section, the key or only its value gives the same message
// naming the full path.
TEST(CalibRefusal, Walkers) {
  expect_refusals({
      {{{"time.TICK_MS.value", "8.0"}}, "calibration.json: time.TICK_MS.value is not an i32"},
      {{{"time.TICK_MS.value", "2147483648"}}, "calibration.json: time.TICK_MS.value is not an i32"},
      {{{"time.TICK_MS.value", "\"50\""}}, "calibration.json: time.TICK_MS.value is not an i32"},
      {{{"time.TICK_MS", kAbsent}}, "calibration.json: missing time.TICK_MS.value"},
      {{{"time.TICK_MS.value", kAbsent}}, "calibration.json: missing time.TICK_MS.value"},
      {{{"time", kAbsent}}, "calibration.json: missing time.TICK_MS.value"},
      {{{"targeting.ADD_CHARACTER_RANGE_TO_RADIUS.value", "\"true\""}},
       "calibration.json: targeting.ADD_CHARACTER_RANGE_TO_RADIUS.value is not a bool"},
      {{{"charge.RESET_ON_STUN.value", "1"}},
       "calibration.json: charge.RESET_ON_STUN.value is not a bool"},
      {{{"combat.PROJECTILE_STEP.value", "5"}},
       "calibration.json: combat.PROJECTILE_STEP.value is not a string"},
      {{{"combat.PROJECTILE_STEP.value", "null"}},
       "calibration.json: combat.PROJECTILE_STEP.value is not a string"},
      // A plain string where an object's member holds the option is a missing member.
      {{{"combat.TOWER_HITPOINT_LADDER.value", "\"globals_percent_per_level_compound_floor\""}},
       "calibration.json: missing combat.TOWER_HITPOINT_LADDER.value.regime"},
      {{{"spawner.DEATH_SPAWN_RING.value", "\"none\""}},
       "calibration.json: missing spawner.DEATH_SPAWN_RING.value.arm"},
      {{{"spawner.DEATH_SPAWN_RING.value.arm", "3"}},
       "calibration.json: spawner.DEATH_SPAWN_RING.value.arm is not a string"},
      {{{"match.HAND_REFILL_MS_2X.value", "\"500\""}},
       "calibration.json: match.HAND_REFILL_MS_2X.value is not an i32"},
      {{{"combat.KING_DAMAGE_PERCENT_PER_LEVEL", kAbsent}},
       "calibration.json: missing combat.KING_DAMAGE_PERCENT_PER_LEVEL.value"},
      {{{"pathfinding.PATHFINDING_COSTS.value.water", kAbsent}},
       "calibration.json: missing pathfinding.PATHFINDING_COSTS.value.water"},
  });
}

// Option texts are matched exactly: no trimming, no case folding and no dash-for-underscore. The
// keys the build decodes itself ("PUSH_MODEL", "BUILDING_FOOTPRINT_MODEL",
// "pathfinding.ALGORITHM", "arena.TERRITORY_MODEL") refuse in their own shorter wording, without
// the "calibration.json:" prefix or the ".value" suffix.
TEST(CalibRefusal, OptionParsers) {
  expect_refusals({
      {{{"combat.ATTACK_CYCLE.value", "\"windup_load_time_2\""}},
       "combat.ATTACK_CYCLE.value = windup_load_time_2 has no engine implementation"},
      {{{"combat.ATTACK_CYCLE.value", "\"progress_credit \""}},
       "combat.ATTACK_CYCLE.value = progress_credit  has no engine implementation"},
      {{{"combat.ATTACK_CYCLE.value", "\"Progress_credit\""}},
       "combat.ATTACK_CYCLE.value = Progress_credit has no engine implementation"},
      {{{"combat.ATTACK_CYCLE.value", "\"progress-credit\""}},
       "combat.ATTACK_CYCLE.value = progress-credit has no engine implementation"},
      {{{"spawner.SPAWN_SPAWNER_SPAWN_SPEED.value", "\"\""}},
       "spawner.SPAWN_SPAWNER_SPAWN_SPEED.value =  has no engine implementation"},
      // A variant name is not an option text.
      {{{"spawner.SPAWN_POINT.value", "\"ClientRoundedFacingDegree\""}},
       "spawner.SPAWN_POINT.value = ClientRoundedFacingDegree has no engine implementation"},
      // Candidates the registry lists without an implementation.
      {{{"knockback.DISPLACEMENT_LAW.value", "\"linear_falloff_with_distance\""}},
       "knockback.DISPLACEMENT_LAW.value = linear_falloff_with_distance has no engine "
       "implementation"},
      {{{"movement.DEPLOYING_HEADING.value", "\"skipped_by_avoidance\""}},
       "movement.DEPLOYING_HEADING.value = skipped_by_avoidance has no engine implementation"},
      {{{"enchant.MULTIPLIER.value", "\"percent\""}},
       "enchant.MULTIPLIER.value = percent has no engine implementation"},
      {{{"spells.CLONE_OFFSET.value", "\"copy_arena_x_300\""}},
       "spells.CLONE_OFFSET.value = copy_arena_x_300 has no engine implementation"},
      // A prefix, an extension, another key's option.
      {{{"combat.DEPLOY_PROJECTILE.value", "\"client_on_landing_action\""}},
       "combat.DEPLOY_PROJECTILE.value = client_on_landing_action has no engine implementation"},
      {{{"combat.SIEGE_RESET_HOLD.value", "\"client15535_next_tick\""}},
       "combat.SIEGE_RESET_HOLD.value = client15535_next_tick has no engine implementation"},
      {{{"spells.AOE_HIT_TEST.value", "\"aoe_hit_test\""}},
       "spells.AOE_HIT_TEST.value = aoe_hit_test has no engine implementation"},
      {{{"movement.STOMP_PAUSE_SCHEDULE.value",
         "\"k_plus_1_times_tick_ms_mod_period_strictly_greater_than_sto\""}},
       "movement.STOMP_PAUSE_SCHEDULE.value = "
       "k_plus_1_times_tick_ms_mod_period_strictly_greater_than_sto has no engine implementation"},
      // The tables' own near misses: "8th" is not spelt out, and the building key's third
      // tie order is not the troop key's.
      {{{"transform.DISMOUNT_MOUNT_ACQUIRE.value", "\"client15535_eighth_frame\""}},
       "transform.DISMOUNT_MOUNT_ACQUIRE.value = client15535_eighth_frame has no engine implementation"},
      {{{"placement.TROOP_RELOCATION_TIE_ORDER.value", "\"client15535_interleaved_ring\""}},
       "placement.TROOP_RELOCATION_TIE_ORDER.value = client15535_interleaved_ring has no engine "
       "implementation"},
      // Options that stand inside an object value.
      {{{"spawner.DEATH_SPAWN_AT_EMISSION_POINT.value.arm", "\"client16402_measured\""}},
       "spawner.DEATH_SPAWN_AT_EMISSION_POINT.value.arm = client16402_measured has no engine "
       "implementation"},
      {{{"combat.TOWER_HITPOINT_LADDER.value.regime", "\"compound\""}},
       "combat.TOWER_HITPOINT_LADDER.value.regime = compound has no engine implementation"},
      {{{"cards.CLIENT16402_VALUES.value.arm", "\"client16403\""}},
       "cards.CLIENT16402_VALUES.value.arm = client16403 has no engine implementation"},
      // The options the build decodes itself.
      {{{"collision.PUSH_MODEL.value", "\"mass_times_speed\""}},
       "PUSH_MODEL mass_times_speed has no engine implementation"},
      {{{"collision.BUILDING_FOOTPRINT_MODEL.value", "\"polygon\""}},
       "BUILDING_FOOTPRINT_MODEL polygon unknown"},
      {{{"pathfinding.ALGORITHM.value", "\"authored_waypoints\""}},
       "pathfinding.ALGORITHM authored_waypoints has no engine implementation"},
      {{{"arena.TERRITORY_MODEL.value", "\"own_half\""}},
       "arena.TERRITORY_MODEL own_half has no engine implementation"},
  });
}

// A trailing "(only ...)" lists the sole accepted text. The early status checks fire only on
// exactly the refused option, so "Buff_only" and a truncated text fall through to the key's
// parser, which names ".value". 499 × 18 = 8982 subtiles differs from the 9000 cell, so the cell
// size must convert to exactly 9000.
TEST(CalibRefusal, SingleLawAndEarlyStatus) {
  expect_refusals({
      {{{"pathfinding.WATER_RULE_GROUND.value", "\"cost_7\""}},
       "pathfinding.WATER_RULE_GROUND.value = cost_7 has no engine implementation (only "
       "impassable)"},
      // The one option is matched whole: a part of it is refused.
      {{{"pathfinding.WATER_RULE_GROUND.value", "\"impass\""}},
       "pathfinding.WATER_RULE_GROUND.value = impass has no engine implementation (only "
       "impassable)"},
      {{{"spells.LAUNCH_POINT.value", "\"offscreen_behind_king\""}},
       "spells.LAUNCH_POINT.value = offscreen_behind_king has no engine implementation (only "
       "caster_king_tower_centre)"},
      {{{"rider.POSITION.value", "\"mount_current_position\""}},
       "rider.POSITION.value = mount_current_position has no engine implementation (only "
       "mount_previous_tick_position)"},
      {{{"lifetime.DRAIN_BASE_AFTER_TRANSFORM.value", "\"hp_at_transform\""}},
       "lifetime.DRAIN_BASE_AFTER_TRANSFORM.value = hp_at_transform has no engine implementation "
       "(only max_hp)"},
      {{{"movement.CONTACT_DOMAIN.value", "7"}},
       "calibration.json: movement.CONTACT_DOMAIN.value is not a string"},
      {{{"status.FULL_STOP_BUFF_IS_STUN.value", "\"buff_only\""}},
       "status.FULL_STOP_BUFF_IS_STUN = buff_only has no engine implementation (only stun_timer "
       "and stun_timer_speed_and_hit_speed_zero)"},
      {{{"status.BUFF_PULSE_AMOUNT.value", "\"per_pulse\""}},
       "status.BUFF_PULSE_AMOUNT = per_pulse has no engine implementation"},
      // Not exactly the refused option: left to the key's parser.
      {{{"status.FULL_STOP_BUFF_IS_STUN.value", "\"Buff_only\""}},
       "status.FULL_STOP_BUFF_IS_STUN.value = Buff_only has no engine implementation"},
      {{{"status.BUFF_PULSE_AMOUNT.value", "\"scaled_per_second_times_frequenc\""}},
       "status.BUFF_PULSE_AMOUNT.value = scaled_per_second_times_frequenc has no engine "
       "implementation"},
      {{{"status.BUFF_PULSE_AMOUNT.value", "false"}},
       "calibration.json: status.BUFF_PULSE_AMOUNT.value is not a string"},
      {{{"hide.HIDDEN_OCCLUDES_PATH.value", "false"}},
       "hide.HIDDEN_OCCLUDES_PATH = false has no engine implementation (only true)"},
      {{{"pathfinding.CELL_SIZE_NATIVE.value", "499"}},
       "pathfinding.CELL_SIZE_NATIVE 499 is 8982 subtiles, but the arena half-tile cell is 9000"},
  });
}

// Readers for structured values. REPLAN_TRIGGERS must be exactly the two triggers in the listed
// order, and a non-string entry is echoed as "?". MANA_SPEED_UP_WHEN_REMAINING_SECONDS refuses a
// fraction and 2^63, yet a later test shows it keeps the low 32 bits of 4294967356. For
// TOWER_CANCEL, 119304648 is refused because 119304648 × 18 overflows an i32.
TEST(CalibRefusal, StructuredReaders) {
  expect_refusals({
      {{{"pathfinding.DIAGONAL_COST_RATIO.value.num", "\"1414\""}},
       "calibration.json: pathfinding.DIAGONAL_COST_RATIO.value.num is not an i32"},
      {{{"pathfinding.REPLAN_TRIGGERS.value", "[\"friendly_building_set_changed\", "
                                              "\"goal_cell_changed\"]"}},
       "pathfinding.REPLAN_TRIGGERS [\"friendly_building_set_changed\", \"goal_cell_changed\"] "
       "has no engine implementation (only [\"goal_cell_changed\", "
       "\"friendly_building_set_changed\"])"},
      {{{"pathfinding.REPLAN_TRIGGERS.value", "[\"goal_cell_changed\", 5]"}},
       "pathfinding.REPLAN_TRIGGERS [\"goal_cell_changed\", \"?\"] has no engine implementation "
       "(only [\"goal_cell_changed\", \"friendly_building_set_changed\"])"},
      // The two and one more are not the two.
      {{{"pathfinding.REPLAN_TRIGGERS.value", "[\"goal_cell_changed\", \"friendly_building_set_changed\", "
                                              "\"goal_cell_changed\"]"}},
       "pathfinding.REPLAN_TRIGGERS [\"goal_cell_changed\", \"friendly_building_set_changed\", "
       "\"goal_cell_changed\"] has no engine implementation (only [\"goal_cell_changed\", "
       "\"friendly_building_set_changed\"])"},
      {{{"pathfinding.REPLAN_TRIGGERS.value", "\"goal_cell_changed\""}},
       "calibration.json: pathfinding.REPLAN_TRIGGERS.value is not an array"},
      {{{"match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS.value", "60.0"}},
       "MANA_SPEED_UP_WHEN_REMAINING_SECONDS not int"},
      {{{"match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS.value", "9223372036854775808"}},
       "MANA_SPEED_UP_WHEN_REMAINING_SECONDS not int"},
      {{{"pathfinding.REPATH_INTERVAL_TICKS.value", "\"10\""}},
       "calibration.json: pathfinding.REPATH_INTERVAL_TICKS is neither null nor an i32"},
      {{{"targeting.LOGIC_PRESERVE_TARGET_IF_HIT_STARTED.value", "\"yes\""}},
       "calibration.json: targeting.LOGIC_PRESERVE_TARGET_IF_HIT_STARTED.value is \"yes\", not "
       "true, false or \"projectile_attackers_only\""},
      {{{"targeting.LOGIC_PRESERVE_TARGET_IF_HIT_STARTED.value", kAbsent}},
       "calibration.json: missing targeting.LOGIC_PRESERVE_TARGET_IF_HIT_STARTED.value"},
      {{{"targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value", "-1"}},
       "calibration.json: targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value is -1, not "
       "\"global\" or a non-negative number of millitiles"},
      {{{"targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value", "1000.5"}},
       "calibration.json: targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value is 1000.5, not "
       "\"global\" or a non-negative number of millitiles"},
      {{{"targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value", "119304648"}},
       "calibration.json: targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value is 119304648, "
       "not \"global\" or a non-negative number of millitiles"},
      {{{"combat.DASH_CHAIN_COOLDOWN.value", "\"soon\""}},
       "combat.DASH_CHAIN_COOLDOWN.value: not \"none\" or a number of ms: \"soon\""},
      {{{"combat.DASH_CHAIN_COOLDOWN.value", "-5"}},
       "combat.DASH_CHAIN_COOLDOWN.value: not \"none\" or a number of ms: -5"},
      {{{"spells.CLONE_HITPOINTS.value.hitpoints", "0"}},
       "calibration.json: spells.CLONE_HITPOINTS {hitpoints 0, shield 1} is not a copy's "
       "hitpoints"},
      {{{"spells.CLONE_HITPOINTS.value.shield", "-1"}},
       "calibration.json: spells.CLONE_HITPOINTS {hitpoints 1, shield -1} is not a copy's "
       "hitpoints"},
      {{{"spells.CLONE_HITPOINTS.value.shield", kAbsent}},
       "calibration.json: missing spells.CLONE_HITPOINTS.value.shield"},
      {{{"combat.POST_KILL_RETARGET_WAIT.value.units", "\"Knight\""}},
       "combat.POST_KILL_RETARGET_WAIT.value.units: a list of unit names is required"},
      {{{"combat.POST_KILL_RETARGET_WAIT.value.attack_finish_override_units", "[\"Bowler\", 3]"}},
       "combat.POST_KILL_RETARGET_WAIT.value.attack_finish_override_units: every entry is a unit "
       "name"},
      // The lists and ticks are required whatever the arm.
      {{{"combat.POST_KILL_RETARGET_WAIT.value.arm", "\"none\""},
        {"combat.POST_KILL_RETARGET_WAIT.value.ticks", kAbsent}},
       "calibration.json: missing combat.POST_KILL_RETARGET_WAIT.value.ticks"},
      {{{"spawner.DEATH_SPAWN_RING.value.arm", "\"none\""},
        {"spawner.DEATH_SPAWN_RING.value.units", kAbsent}},
       "spawner.DEATH_SPAWN_RING.value.units: a list of unit names is required"},
      {{{"spawner.DEATH_SPAWN_AT_EMISSION_POINT.value.units", "{}"}},
       "spawner.DEATH_SPAWN_AT_EMISSION_POINT.value.units: a list of unit names is required"},
      {{{"cards.CLIENT16402_VALUES.value.values", "[]"}},
       "cards.CLIENT16402_VALUES.value.values: an object of card names is required"},
      {{{"cards.CLIENT16402_VALUES.value.values", "{\"Knight\": 5}"}},
       "cards.CLIENT16402_VALUES.value.values.Knight: an object of column names is required"},
      {{{"cards.CLIENT16402_VALUES.value.values", "{\"Knight\": {\"hitpoints\": 5}}"}},
       "cards.CLIENT16402_VALUES.value.values.Knight.hitpoints: not a column the overlay replaces "
       "(Hitpoints, ProjectileDamage, CrownTowerDamagePercent, AreaHitSpeed, AreaBuffTime)"},
      {{{"cards.CLIENT16402_VALUES.value.values", "{\"Knight\": {\"Hitpoints\": \"5\"}}"}},
       "cards.CLIENT16402_VALUES.value.values.Knight.Hitpoints: \"5\" is not an i32"},
      {{{"cards.CLIENT16402_VALUES.value.table", "\"\""}},
       "cards.CLIENT16402_VALUES.value.table: the version of the card table the values correct is "
       "required"},
      {{{"cards.CLIENT16402_VALUES.value.arm", "\"none\""},
        {"cards.CLIENT16402_VALUES.value.table", kAbsent}},
       "cards.CLIENT16402_VALUES.value.table: the version of the card table the values correct is "
       "required"},
      {{{"spells.PULSING_AREA_EFFECT.hit_speed_offset_ms", kAbsent}},
       "calibration.json: missing spells.PULSING_AREA_EFFECT.hit_speed_offset_ms"},
      {{{"spells.PULSING_AREA_EFFECT.hit_speed_offset_ms", "[]"}},
       "calibration.json: spells.PULSING_AREA_EFFECT.hit_speed_offset_ms: an object of card names "
       "is required"},
      {{{"spells.PULSING_AREA_EFFECT.hit_speed_offset_ms", "{\"Poison\": -1}"}},
       "calibration.json: spells.PULSING_AREA_EFFECT.hit_speed_offset_ms.Poison: -1 is not an i32 "
       "of 0 or more"},
  });
}

// Checks across keys, run after reading. Each case fixes the fault the previous one hit and so
// reveals the next. FixedDistance with the shipped STACKING is refused, changing both reveals
// ATTACK_PUSHBACK, and ValuesTheReadersTake shows that also setting ATTACK_PUSHBACK to "none"
// builds.
TEST(CalibRefusal, Validate) {
  expect_refusals({
      {{{"combat.TOWER_HITPOINT_LADDER.value.cap_level", "0"}},
       "combat.TOWER_HITPOINT_LADDER.value.cap_level = 0 is not a tower level"},
      {{{"knockback.DISPLACEMENT_LAW.value", "\"fixed_distance\""}},
       "knockback.STACKING = FirstWinsWhileActive has no engine implementation under "
       "knockback.DISPLACEMENT_LAW = FixedDistance"},
      {{{"knockback.STACKING.value", "\"vector_sum\""}},
       "knockback.STACKING = VectorSum has no engine implementation under "
       "knockback.DISPLACEMENT_LAW = Client16402"},
      {{{"knockback.DISPLACEMENT_LAW.value", "\"fixed_distance\""},
        {"knockback.STACKING.value", "\"vector_sum\""}},
       "knockback.ATTACK_PUSHBACK = ladder_away_from_target has no engine implementation under "
       "knockback.DISPLACEMENT_LAW other than client16402"},
      {{{"combat.ATTACK_CYCLE.value", "\"windup_load_time\""}},
       "combat.VARIABLE_DAMAGE = client16402_attack_progress_stages has no engine implementation "
       "under combat.ATTACK_CYCLE other than progress_credit"},
      {{{"combat.ATTACK_CYCLE.value", "\"windup_load_time\""},
        {"combat.VARIABLE_DAMAGE.value", "\"not_modelled\""}},
       "combat.LOAD_FIRST_HIT = load_time_from_deploy_end has no engine implementation under "
       "combat.ATTACK_CYCLE other than progress_credit"},
      {{{"combat.ATTACK_CYCLE.value", "\"windup_load_time\""},
        {"combat.VARIABLE_DAMAGE.value", "\"not_modelled\""},
        {"combat.LOAD_FIRST_HIT.value", "\"none\""}},
       "knockback.ATTACK_PUSHBACK = ladder_away_from_target has no engine implementation under "
       "combat.ATTACK_CYCLE other than progress_credit"},
      // The floors of the values the engine divides by or steps with, named as the limit
      // table names a key out of its range.
      {{{"time.PROJECTILE_SPEED_TO_SUBTILES_PER_TICK.value", "0"}},
       "time.PROJECTILE_SPEED_TO_SUBTILES_PER_TICK.value = 0 is outside 1 to 1000"},
      {{{"knockback.DURATION_MS.value", "-1"}}, "knockback.DURATION_MS.value = -1 is outside 0 to 600000"},
      {{{"pathfinding.MAX_PUSHBACK_LENGTH.value", "0"}},
       "pathfinding.MAX_PUSHBACK_LENGTH.value = 0 is outside 1 to 1000000"},
      {{{"time.TICK_MS.value", "0"}}, "time.TICK_MS.value = 0 is outside 1 to 1000"},
      {{{"time.TICK_MS.value", "-2147483648"}}, "time.TICK_MS.value = -2147483648 is outside 1 to 1000"},
      {{{"match.MANA_REGEN_MS_1X.value", "0"}}, "match.MANA_REGEN_MS_1X.value = 0 is outside 1 to 600000"},
      {{{"match.MANA_REGEN_MS_2X.value", "0"}}, "match.MANA_REGEN_MS_2X.value = 0 is outside 1 to 600000"},
      {{{"pathfinding.REPATH_INTERVAL_TICKS.value", "0"}},
       "pathfinding.REPATH_INTERVAL_TICKS.value = 0 is outside 1 to 2147483647"},
      {{{"pathfinding.REPATH_INTERVAL_TICKS.value", "-5"}},
       "pathfinding.REPATH_INTERVAL_TICKS.value = -5 is outside 1 to 2147483647"},
      {{{"pathfinding.PATHFINDING_COSTS.value.default", "0"}},
       "pathfinding.PATHFINDING_COSTS.value.default = 0 is outside 1 to 10000"},
      {{{"pathfinding.PATHFINDING_COSTS.value.road", "0"}},
       "pathfinding.PATHFINDING_COSTS.value.road = 0 is outside 1 to 10000"},
      {{{"pathfinding.PATHFINDING_COSTS.value.water", "0"}},
       "pathfinding.PATHFINDING_COSTS.value.water = 0 is outside 1 to 10000"},
      {{{"pathfinding.DIAGONAL_COST_RATIO.value.num", "0"}},
       "pathfinding.DIAGONAL_COST_RATIO.value.num = 0 is outside 1 to 10000"},
      {{{"pathfinding.DIAGONAL_COST_RATIO.value.den", "-1"}},
       "pathfinding.DIAGONAL_COST_RATIO.value.den = -1 is outside 1 to 10000"},
      // In the ledger's order: the tick before the regeneration, a cost after both.
      {{{"match.MANA_REGEN_MS_1X.value", "0"},
        {"time.TICK_MS.value", "0"},
        {"pathfinding.PATHFINDING_COSTS.value.road", "0"}},
       "time.TICK_MS.value = 0 is outside 1 to 1000"},
      {{{"pathfinding.PATHFINDING_COSTS.value.road", "0"}, {"knockback.DURATION_MS.value", "-1"}},
       "knockback.DURATION_MS.value = -1 is outside 0 to 600000"},
  });
}

// With several faults, the first in the build's order is the one reported.
TEST(CalibRefusal, FirstFaultWins) {
  // Pairs of faults in different stages. In each pair the fault the build reaches first is
  // reported, whichever edit is listed first, which pins down the reading order.
  expect_refusals({
      {{{"movement.STOMP_PAUSE_SCHEDULE.value", "\"x\""}, {"collision.PUSH_MODEL.value", "\"x\""}},
       "PUSH_MODEL x has no engine implementation"},
      {{{"collision.BUILDING_FOOTPRINT_MODEL.value", "\"x\""}, {"pathfinding.ALGORITHM.value", "\"x\""}},
       "BUILDING_FOOTPRINT_MODEL x unknown"},
      {{{"status.FULL_STOP_BUFF_IS_STUN.value", "\"buff_only\""},
        {"status.BUFF_PULSE_AMOUNT.value", "\"per_pulse\""}},
       "status.FULL_STOP_BUFF_IS_STUN = buff_only has no engine implementation (only stun_timer "
       "and stun_timer_speed_and_hit_speed_zero)"},
      {{{"status.FULL_STOP_BUFF_IS_STUN.value", "\"buff_only\""},
        {"movement.DEPLOY_TIMING.value", "\"x\""}},
       "movement.DEPLOY_TIMING.value = x has no engine implementation (only "
       "spawn_anchored_full_first_step)"},
      {{{"status.BUFF_STACKING.value", "\"per_source_slot\""},
        {"status.BUFF_PULSE_AMOUNT.value", "\"per_pulse\""}},
       "status.BUFF_PULSE_AMOUNT = per_pulse has no engine implementation"},
      {{{"arena.TERRITORY_MODEL.value", "\"x\""}, {"time.TICK_MS.value", "\"x\""}},
       "arena.TERRITORY_MODEL x has no engine implementation"},
      {{{"pathfinding.REPLAN_TRIGGERS.value", "[]"},
        {"match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS.value", "1.5"}},
       "pathfinding.REPLAN_TRIGGERS [] has no engine implementation (only "
       "[\"goal_cell_changed\", \"friendly_building_set_changed\"])"},
      // The three moves of the reading order.
      {{{"pathfinding.REPATH_INTERVAL_TICKS.value", "\"x\""},
        {"pathfinding.FLYER_GOAL_BUILDINGS.value", "\"x\""}},
       "pathfinding.FLYER_GOAL_BUILDINGS.value = x has no engine implementation"},
      {{{"pathfinding.REPATH_INTERVAL_TICKS.value", "\"x\""},
        {"pathfinding.PATHFINDING_COSTS.value.default", "\"x\""}},
       "calibration.json: pathfinding.REPATH_INTERVAL_TICKS is neither null nor an i32"},
      {{{"targeting.CENTRE_LANE_FRAME.value", "\"x\""}, {"status.ATTRACT_WHILE_HELD.value", "\"x\""}},
       "status.ATTRACT_WHILE_HELD.value = x has no engine implementation"},
      {{{"status.STUN_PAUSES_DEPLOY_TIMER.value", "\"x\""},
        {"movement.STOMP_PAUSE_SCHEDULE.value", "\"x\""}},
       "movement.STOMP_PAUSE_SCHEDULE.value = x has no engine implementation"},
      {{{"status.SAME_BUFF_REAPPLY.value", "\"x\""}, {"movement.BUFF_SPEED_COMPOSITION.value", "\"x\""}},
       "status.SAME_BUFF_REAPPLY.value = x has no engine implementation"},
      // After the fields: the ladder rows, the hidden-path check, the late single laws, validate.
      {{{"hide.HIDDEN_OCCLUDES_PATH.value", "false"}, {"spells.LAUNCH_POINT.value", "\"x\""}},
       "hide.HIDDEN_OCCLUDES_PATH = false has no engine implementation (only true)"},
      {{{"spells.LAUNCH_POINT.value", "\"x\""},
        {"combat.TOWER_HITPOINT_LADDER.value.cap_level", "0"}},
       "spells.LAUNCH_POINT.value = x has no engine implementation (only caster_king_tower_centre)"},
      {{{"time.TICK_MS.value", "0"}, {"charge.RESET_ON_STUN.value", "0"}},
       "calibration.json: charge.RESET_ON_STUN.value is not a bool"},
  });
}

// Distances that overflow an i32 once converted to subtiles (200000000 × 18) throw InternalError
// instead of returning a refusal. The largest value that fits, 119304647, converts to 119304647 ×
// 18 = 2147483646.
TEST(CalibRefusal, OutOfRangeDistancesAreInternalFailures) {
  EXPECT_THROW((void)build({{"targeting.EXTRA_SIGHT_RANGE_TO_CROWN_TOWERS.value", "200000000"}}),
               InternalError);
  EXPECT_THROW((void)build({{"pathfinding.CELL_SIZE_NATIVE.value", "200000000"}}), InternalError);
  // The edge case must build, and its stored limit must be the converted value.
  auto edge = build({{"targeting.MELEE_RANGE_LIMIT.value", "119304647"}});
  ASSERT_TRUE(edge) << edge.error();
  EXPECT_EQ(edge->melee_range_limit, 2147483646);
}

// Edits the readers must accept, each with a check on the field they set.
TEST(CalibAccept, ValuesTheReadersTake) {
  struct Accept {
    std::vector<Edit> edits;
    std::function<bool(const Calib&)> holds;
    // A label for the failure output, since a predicate alone does not say which case failed.
    std::string_view what;
  };
  const std::vector<Accept> cases = {
      {{{"pathfinding.REPATH_INTERVAL_TICKS.value", "10"}},
       [](const Calib& c) { return c.repath_interval_ticks == 10; }, "repath 10"},
      {{{"match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS.value", "4294967356"}},
       [](const Calib& c) { return c.mana_speed_up_remaining_s == 60; }, "low 32 bits"},
      {{{"match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS.value", "-3"}},
       [](const Calib& c) { return c.mana_speed_up_remaining_s == -3; }, "negative"},
      {{{"match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS", kAbsent}},
       [](const Calib& c) { return c.mana_speed_up_remaining_s == 60; }, "from globals.csv"},
      {{{"targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value", "1000"}},
       [](const Calib& c) { return c.tower_cancel_range == TowerCancelRange::beyond_by(18000); },
       "beyond 1000"},
      {{{"combat.DASH_CHAIN_COOLDOWN.value", "0"}},
       [](const Calib& c) { return c.dash_chain_cooldown_ms == 0; }, "cooldown 0"},
      {{{"targeting.LOGIC_PRESERVE_TARGET_IF_HIT_STARTED.value", "false"}},
       [](const Calib& c) {
         return !c.preserve_target_if_hit_started &&
                c.preserve_target_scope == PreserveTargetScope::AllAttackers;
       },
       "preserve false"},
      {{{"targeting.LOGIC_PRESERVE_TARGET_IF_HIT_STARTED.value", "true"}},
       [](const Calib& c) {
         return c.preserve_target_if_hit_started &&
                c.preserve_target_scope == PreserveTargetScope::AllAttackers;
       },
       "preserve true"},
      {{{"spells.CLONE_HITPOINTS.value.shield", "0"}},
       [](const Calib& c) { return c.clone_hitpoints == I32Pair{1, 0}; }, "shield 0"},
      {{{"pathfinding.PATHFINDING_COSTS.value.blocked", "0"}},
       [](const Calib& c) { return c.path_cost_blocked == 0; }, "blocked 0"},
      {{{"match.MANA_REGEN_MS_OVERTIME.value", "0"}},
       [](const Calib& c) { return c.mana_regen_ms_3x == 0; }, "3x regen 0"},
      {{{"time.TICK_MS.value", "-2147483648"}, {"time.TICK_MS.value", "40"}},
       [](const Calib& c) { return c.tick_ms == 40; }, "tick 40"},
      {{{"combat.RETARGET_PROGRESS.value", "\"keep_when_dead\""}},
       [](const Calib& c) { return c.retarget_progress == RetargetProgress::KeepWhenDead; },
       "code 1"},
      {{{"combat.POST_KILL_RETARGET_WAIT.value.arm", "\"none\""}},
       [](const Calib& c) { return c.post_kill_wait == PostKillWait::None; }, "arm none"},
      {{{"status.FULL_STOP_BUFF_IS_STUN.value", "\"stun_timer\""}},
       [](const Calib& c) { return c.full_stop_buff_is_stun == FullStopBuffIsStun::StunTimer; },
       "stun_timer"},
      {{{"knockback.DISPLACEMENT_LAW.value", "\"fixed_distance\""},
        {"knockback.STACKING.value", "\"vector_sum\""},
        {"knockback.ATTACK_PUSHBACK.value", "\"none\""}},
       [](const Calib& c) { return c.knock_law == KnockLaw::FixedDistance; }, "fixed distance"},
      {{{"spells.PULSING_AREA_EFFECT.hit_speed_offset_ms", "{\"Zap\": 7, \"Arrows\": 0}"}},
       [](const Calib& c) {
         // Offsets come back sorted by card name, whatever their order in the JSON object.
         return c.pulsing_area_offsets == NamedOffsets{{"Arrows", 0}, {"Zap", 7}};
       },
       "offsets in name order"},
      {{{"cards.CLIENT16402_VALUES.value.values",
         "{\"Knight\": {\"ProjectileDamage\": 2, \"Hitpoints\": 1}, \"Archer\": {\"AreaBuffTime\": "
         "3}}"}},
       [](const Calib& c) {
         // The overlay is flattened into rows sorted by card name, then by column within a card.
         return c.card_value_overrides ==
                CardValueList{{"Archer", CardValueColumn::AreaBuffTime, 3},
                              {"Knight", CardValueColumn::Hitpoints, 1},
                              {"Knight", CardValueColumn::ProjectileDamage, 2}};
       },
       "overlay in name order"},
      {{{"combat.POST_KILL_RETARGET_WAIT.value.units", "[]"}},
       [](const Calib& c) { return c.post_kill_wait_units.empty(); }, "empty list"},
      // A key the build does not read may change or go.
      {{{"combat.LEVEL_SCALING", kAbsent}, {"rng.GENERATOR.value", "{\"x\": [1.5]}"}},
       [](const Calib& c) { return c == Calib{}; }, "unread keys"},
  };
  // A build failure stops the loop, since the predicate needs a built Calib.
  for (const Accept& a : cases) {
    auto built = build(a.edits);
    ASSERT_TRUE(built) << a.what << ": " << built.error();
    EXPECT_TRUE(a.holds(*built)) << a.what;
  }
}

// When the JSON key is absent the build reads the moment from globals.csv, so removing the CSV row
// as well must be refused with a globals.csv message.
TEST(CalibRefusal, DoubleElixirMomentFromTheTableWhenTheKeyIsAbsent) {
  std::string csv(embedded::globals_csv);
  // The exact row text must be present in the embedded table, or the assertion below stops the
  // test before it proves anything.
  const std::string row = "\"MANA_SPEED_UP_WHEN_REMAINING_SECONDS\",60,,,,\n";
  const std::size_t at = csv.find(row);
  ASSERT_NE(at, std::string::npos);
  csv.erase(at, row.size());
  const std::string text = edited({{"match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS", kAbsent}});
  // The sources pair gives the edited CSV text and the 9000 half-tile cell size.
  auto built = calib_from_json(text, {csv, 9000});
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "globals.csv: MANA_SPEED_UP_WHEN_REMAINING_SECONDS missing");
  // With the key present the row is not needed.
  EXPECT_TRUE(calib_from_json(embedded::calibration_json, {csv, 9000}));
}

TEST(CalibRefusal, SyntaxErrorIsWrapped) {
  // A truncated document is refused with the parser's own message, prefixed with
  // "calibration.json: " and otherwise unchanged.
  auto built = calib_from_json("{\"time\": ", shipped_calib_sources());
  ASSERT_FALSE(built);
  auto parsed = json::parse("{\"time\": ");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(built.error(), "calibration.json: " + parsed.error());
  // A valid document followed by one stray character is refused as trailing characters, so the
  // whole text must parse.
  auto trailing = calib_from_json(std::string(embedded::calibration_json) + "x",
                                  shipped_calib_sources());
  ASSERT_FALSE(trailing);
  EXPECT_TRUE(trailing.error().starts_with("calibration.json: trailing characters"))
      << trailing.error();
}

}  // namespace
}  // namespace kobrant
