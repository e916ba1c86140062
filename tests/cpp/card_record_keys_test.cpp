// Every card-table record's keys in declaration order (the map form's names and the array form's
// positions), and what an absent key, a null and a short array give each field: R required,
// O optional with its element needed, o optional that a short array may leave out, D defaulted.
// Then the kind of value each field takes: i 32-bit integer, b boolean, s string, k card kind,
// a pair of integers, v a JSON value kept unread, r a record, n, N, t, V and l lists of 32-bit
// integers, 64-bit integers, strings, JSON values and records, p [string, integer] pairs, m and M
// maps from a name to a JSON value and to a record.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cardtable/raw_ability.hpp"
#include "cardtable/raw_ability_effect.hpp"
#include "cardtable/raw_ability_step.hpp"
#include "cardtable/raw_area_effect.hpp"
#include "cardtable/raw_attack_blocks.hpp"
#include "cardtable/raw_buff.hpp"
#include "cardtable/raw_card.hpp"
#include "cardtable/raw_cards_file.hpp"
#include "cardtable/raw_clone_action.hpp"
#include "cardtable/raw_combo.hpp"
#include "cardtable/raw_death_spawn.hpp"
#include "cardtable/raw_enchant_friends.hpp"
#include "cardtable/raw_evolution.hpp"
#include "cardtable/raw_hero_area.hpp"
#include "cardtable/raw_hero_blocks.hpp"
#include "cardtable/raw_hook_blocks.hpp"
#include "cardtable/raw_idle.hpp"
#include "cardtable/raw_mana.hpp"
#include "cardtable/raw_movement_blocks.hpp"
#include "cardtable/raw_parry.hpp"
#include "cardtable/raw_projectile_obj.hpp"
#include "cardtable/raw_rarity.hpp"
#include "cardtable/raw_schedule.hpp"
#include "cardtable/raw_spawn_path.hpp"
#include "cardtable/raw_spawner.hpp"
#include "cardtable/raw_spell.hpp"
#include "cardtable/raw_spell_projectile.hpp"
#include "cardtable/raw_strike_area.hpp"
#include "cardtable/raw_summon.hpp"
#include "cardtable/raw_target_filter.hpp"
#include "cardtable/raw_transform.hpp"
#include "cardtable/raw_variant.hpp"

namespace kobrant {
namespace card_record_keys_test {

// One record under test: its name for failure messages, then three pairs of what the code reports
// against what the table expects (key list, presence letters and kind letters). A row built with
// an empty wanted string leaves the reported string empty too, so that pair compares equal and
// only the keys are checked.
struct Row {
  // Taken from `RecordInfo<R>::name_text()` and only streamed after a failed expectation, so a
  // mismatch names the record it came from.
  std::string record;
  // `keys` is copied from `RecordInfo<R>::keys` in declaration order, and `want` is the table's
  // list. Vector equality compares length, order and spelling, so a reordered, added or renamed
  // key fails.
  std::vector<std::string> keys, want;
  // One letter per field, in the same order as `keys`, as produced by `presence()`.
  std::string presence, want_presence;
  // One letter per field, in the same order as `keys`, as produced by `Kind`.
  std::string kinds, want_kinds;
};

// Each `Kind` specialization inherits from `K<letter>`, so `Kind<T>::value` is the letter for that
// member type.
template <char C>
using K = std::integral_constant<char, C>;

// A class the table does not name is a nested record; any other scalar (a 64-bit or unsigned
// integer) is a kind no field of the card table takes.
template <class T> struct Kind : K<std::is_class_v<T> ? 'r' : '?'> {};
// Full specializations win over the primary template and the partial ones below. `std::string`,
// `json::Value` and the listed vectors and maps are all classes, so without their own entries they
// would fall to 'r' or to the container rules.
template <> struct Kind<std::int32_t> : K<'i'> {};
template <> struct Kind<bool> : K<'b'> {};
template <> struct Kind<std::string> : K<'s'> {};
template <> struct Kind<CardKind> : K<'k'> {};
// This is why `RawDash`'s `speed` reads 'i' in "iiiiiiiiii", while its presence is the 'D' in
// "oooooooDoo".
template <> struct Kind<DashSpeed> : K<'i'> {};  // its null stands apart from its absence
// Held as an unread JSON value, so it gets 'v' rather than the record letter it would otherwise
// get as a class.
template <> struct Kind<json::Value> : K<'v'> {};
// The fixed two-element integer array is the "pair of integers" kind.
template <> struct Kind<std::array<std::int32_t, 2>> : K<'a'> {};
// `std::optional` is looked through, so `optional<int32_t>` reads 'i'. Whether a field may be
// absent is reported only by the presence letter, never by the kind.
template <class T> struct Kind<std::optional<T>> : Kind<T> {};
// A boxed member reads as whatever it points to; for a record type that is 'r' through the primary
// template.
template <class T> struct Kind<std::unique_ptr<T>> : Kind<T> {};
// A vector reads 'l' only when its elements are records. Any other element type without its own
// full specialization gives '?', which appears in no wanted string, so such a member makes its row
// fail.
template <class T> struct Kind<std::vector<T>> : K<Kind<T>::value == 'r' ? 'l' : '?'> {};
template <> struct Kind<std::vector<std::int32_t>> : K<'n'> {};
template <> struct Kind<std::vector<std::int64_t>> : K<'N'> {};
template <> struct Kind<std::vector<std::string>> : K<'t'> {};
template <> struct Kind<std::vector<json::Value>> : K<'V'> {};
template <> struct Kind<std::vector<NameIntPair>> : K<'p'> {};
// Same rule as for vectors: only a map whose values are records gets 'M'.
template <class T> struct Kind<std::map<std::string, T>> : K<Kind<T>::value == 'r' ? 'M' : '?'> {};
template <> struct Kind<std::map<std::string, json::Value>> : K<'m'> {};

template <class R, std::size_t I>
using MemberOf = typename std::remove_cvref_t<decltype(json::RecordInfo<R>::template field<I>())>::Member;

// Called with `make_index_sequence<N>`, so the pack holds 0 to N-1 in order.
template <class R, std::size_t... I>
std::string kinds_of(std::index_sequence<I...>) {
  // The pack expands into a brace list of chars, so the string has exactly N letters and letter i
  // belongs to field i. For `RawRarity`'s three fields this gives "iin": two integers, then a list
  // of 32-bit integers.
  return std::string{Kind<MemberOf<R, I>>::value...};
}

// Takes `auto` so it works on any descriptor type that offers `presence` and `may_end`.
char presence(const auto& field) {
  switch (field.presence) {
    case json::Presence::Required: return 'R';
    // `may_end` splits optional fields in two. 'o' is one a short array may leave off the end; 'O'
    // is one whose array element must still be there even though its key may be absent or null.
    case json::Presence::Optional: return field.may_end ? 'o' : 'O';
    // Every other `Presence` value, not just the defaulted one, reads 'D'. A new enumerator would
    // therefore show as 'D' rather than fail to compile.
    default: return 'D';
  }
}

// Same expansion as `kinds_of`, but over descriptors rather than member types, giving one presence
// letter per field.
template <class R, std::size_t... I>
std::string presence_of(std::index_sequence<I...>) {
  return std::string{presence(json::RecordInfo<R>::template field<I>())...};
}

// `want_presence` has no default, while `want_kinds` defaults to empty. Rows such as
// `RawStrikeArea` pass "" and no kinds, so only their keys are compared.
template <class R>
Row row(std::vector<std::string> want, std::string want_presence, std::string want_kinds = {}) {
  using Info = json::RecordInfo<R>;
  // Brace order follows `Row`'s fields: record, keys, want, presence (left empty), want_presence,
  // kinds (left empty), want_kinds.
  Row r{Info::name_text(), {Info::keys.begin(), Info::keys.end()}, std::move(want), {}, std::move(want_presence), {},
        std::move(want_kinds)};
  if (!r.want_presence.empty()) r.presence = presence_of<R>(std::make_index_sequence<Info::N>{});
  // Kinds are filled on the same rule as presence, so a record with no wanted kinds skips that
  // check.
  if (!r.want_kinds.empty()) r.kinds = kinds_of<R>(std::make_index_sequence<Info::N>{});
  return r;
}

// Pins every listed record's key names and order, and where given, its per-field presence and
// value kind. Changing a record's declaration without updating its row fails here.
TEST(CardRecordKeys, DeclarationOrderAndPresence) {
  // Each presence and kinds string must be exactly as long as its key list, since string equality
  // also compares length. For example, `RawCardsFile`'s "DRDDDDDDDD" makes `cards` its only
  // required key, and "sllmMMmmVV" reads `version` as a string, `units` as a name-to-JSON map and
  // `rarities` as a name-to-record map. `RawComboStage`'s "ODD" needs `damage`'s array element but
  // defaults both pushbacks.
  const Row rows[] = {
      row<RawCardsFile>({"version", "cards", "towers", "units", "rarities", "area_effect_objects", "projectiles",
                         "globals", "evolutions", "hero_forms"},
          "DRDDDDDDDD",
          "sllmMMmmVV"),
      row<RawRarity>({"level_count", "relative_level", "multiplier_percent_by_level"},
          "ooo",
          "iin"),
      row<RawSpawner>({"character", "number", "interval_ms", "start_time_ms", "pause_time_ms", "limit",
                       "radius_milli", "attach", "character2"},
          "ooooooooo",
          "siiiiiibs"),
      row<RawIntervalSpawner>({"start_counter_at_ms", "interval_ms", "affected_by_spawn_speed", "pause_tags",
                               "character", "deploy_time_ms", "mirrored_x", "mirrored_y", "health_pct"},
          "oooDooooo",
          "iibtsiiii"),
      row<RawDeathSpawn>({"character", "count", "radius_milli", "deploy_time_ms"},
          "oooo",
          "siii"),
      row<RawSecondSummon>({"character", "count"},
          "oo",
          "si"),
      row<RawSummon>({"character", "count"},
          "oo",
          "si"),
      row<RawSummonMember>({"character", "offset_x_milli", "offset_y_milli"},
          "ooo",
          "sii"),
      row<RawSpawnPathfind>({"speed", "morph"},
          "oo",
          "is"),
      row<RawAttackSelect>({"melee_range_milli", "melee_ground_only", "melee_damage", "melee_index", "ranged_index"},
          "ooooo",
          "ibiii"),
      row<RawVariableDamage>({"damage2", "damage3", "time1_ms", "time2_ms"},
          "oooo",
          "iiii"),
      row<RawReflectedAttack>({"damage", "crown_tower_damage", "radius_milli", "buff", "buff_duration_ms"},
          "ooooo",
          "iiiri"),
      row<RawBuffOnDamage>({"buff", "time_ms"},
          "oo",
          "ri"),
      row<RawParry>({"counter_cooldown_ms", "deploy_active", "damage_scalar_pct", "defense_scalar_pct",
                     "root_delays_ms", "counter_at", "self_delays_ms", "self_forced_ms", "self_tag_ms",
                     "instigator_delays_ms", "stun_at", "reflect_at", "stun", "stun_time_ms", "reflect_level_scaling"},
          "ooooooooooooooo",
          "ibiininiiniirib"),
      row<RawCombo>({"sequence", "stages"},
          "RR",
          "Nl"),
      row<RawComboStage>({"damage", "pushback_milli", "pushback_all"},
          "ODD",
          "iib"),
      row<RawDash>({"damage", "min_range_milli", "max_range_milli", "radius_milli", "cooldown_ms",
                    "immune_to_damage_time_ms", "pushback_milli", "speed", "constant_time_ms", "landing_time_ms"},
          "oooooooDoo",
          "iiiiiiiiii"),
      row<RawJump>({"height_raw", "speed"},
          "oo",
          "ii"),
      row<RawCharge>({"damage_special", "charge_range_raw", "charge_speed_multiplier_percent"},
          "ooo",
          "iii"),
      row<RawMana>({"collect_amount", "generate_time_ms", "on_death", "on_death_for_opponent"},
          "oooo",
          "iiii"),
      row<RawRamp>({"grace_ms", "levels"},
          "RR",
          "il"),
      row<RawRampLevel>({"at", "until", "buff"},
          "ROO",
          "iir"),
      row<RawVariant>({"options", "use_projected_time_summon", "mirror_uses_root_spell"},
          "Doo",
          "lbb"),
      row<RawVariantOption>({"trigger_milli", "precast_pending_ms", "card"},
          "ooo",
          "iis"),
      row<RawSpecial>({"range_milli", "min_range_milli", "load_time_ms", "projectile", "drag_margin_milli"},
          "ooooo",
          "iiiri"),
      row<RawLifeState>({"action_delay_ms", "spawn_interval_ms", "character", "number", "offset_milli",
                         "offset_angle_deg", "object_filter"},
          "ooooooo",
          "iisiiis"),
      row<RawIdleBuff>({"buff_name", "buff", "time_ms", "area", "action_graph"},
          "ooooo",
          "srirr"),
      row<RawIdleArea>({"interval_ms", "area"},
          "oo",
          "is"),
      row<RawIdleInvisibility>({"time_ms", "area_damage_when_invisible", "starts_hidden"},
          "ooo",
          "ibb"),
      row<RawTransform>({"pct", "into", "reset_target", "group_delays_ms", "at", "noop_spawns"},
          "oooooo",
          "isbnit"),
      row<RawEnchantFriends>({"collect", "projectile", "enchant", "excluded_units", "classes"},
          "DDDDD",
          "rrrtt"),
      row<RawEnchantCollect>({"action_delay_ms", "cooldown_ms", "max_targets", "pick_radius_milli",
                              "buff_radius_milli", "buff_delay_ms"},
          "oooooo",
          "iiiiii"),
      row<RawEnchantBolt>({"speed"},
          "o",
          "i"),
      row<RawEnchantBuff>({"attack_amount", "added_damage", "added_crown_tower_damage",
                           "finish_if_instigator_dies_ms", "multipliers"},
          "ooooD",
          "iiiip"),
      row<RawSpell>({"first_projectile", "area_effect_object", "spell_as_deploy", "can_place_on_buildings",
                     "can_deploy_on_enemy_side", "projectile_waves", "projectile_wave_interval_ms",
                     "duration_seconds", "radius_milli", "multiple_projectiles", "summon", "mirror", "variant"},
          "ooooooooooooo",
          "rrbbbiiiiirbr"),
      row<RawCard>({"name", "display_name", "kind", "elixir", "rarity", "hitpoints", "damage", "hit_speed_ms",
                    "load_time_ms", "speed", "stop_movement_after_ms", "wait_ms", "range_milli", "sight_range_milli",
                    "collision_radius_milli", "mass", "deploy_time_ms", "attacks_air", "attacks_ground",
                    "target_only_buildings", "flying_height", "area_damage_radius_milli", "projectile", "count",
                    "shield_hitpoints", "crown_tower_damage_percent", "death_damage", "death_damage_radius_milli",
                    "death_damage_crown_pct", "self_as_aoe_center", "lifetime_ms", "level_scaling",
                    "no_deploy_size_tiles", "ignore_pushback", "spell", "hides_when_not_attacking", "hide_time_ms",
                    "up_time_ms", "spawner", "death_spawn", "charge", "jump", "dash", "action_graph",
                    "life_state_spawner", "transform_at_hp", "parry", "ignore_clone", "ignore_resurrect",
                    "fly_direct_paths", "idle_invisibility", "idle_buff", "interval_spawner", "mana",
                    "omit_from_starting_hand", "card_table_kind", "target_only_troops", "ignore_targets_with_buff",
                    "deprioritize_targets_with_buff", "enchant_friends", "death_area_effect", "death_spawn_pushback",
                    "hovering", "minimum_range_milli", "summon_character", "summon_radius_milli",
                    "summon_width_milli", "summon_deploy_delay_ms", "summon_deploy_delay_second_ms", "second_summon",
                    "summon_resolution", "spawn_radius_milli", "spawn_angle_shift_deg", "spawn_max_angle_deg",
                    "projectile_start_radius_milli", "projectile_y_offset_milli", "override_attack_finish",
                    "avoidance_as_obstacle", "kamikaze", "kamikaze_time_ms", "spawn_pathfind",
                    "can_deploy_on_enemy_side", "buff_on_damage", "reflected_attack", "deploy_projectile",
                    "load_first_hit", "variable_damage", "attack_pushback_milli", "combo", "death_pushback_milli",
                    "special", "ramp", "ability", "death_spawn_projectile", "deploy_area_effect", "deploy_spawn_area",
                    "spawn_area_object", "summon_members", "summon_offsets_x_mirrored", "attack_select",
                    "ignore_buffs"},
          "ROROOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOooOOOOOOOO",
          "sskisiiiiiiiiiiiibbbiiviiiiiibivabrbiirrrrrrrrrbbbrrrrbkbrbrsbbisiiiirviiiiibbbirbrrvbririrrrsssslbrt"),
      row<RawAbilityEffect>({"kind", "relative_x", "relative_y", "unit", "use_deploy", "validate_as_building",
                             "areas", "radius_milli", "selection", "once_per_target", "wait_for_target", "filter",
                             "count", "speed", "damage", "secondary_range_milli", "immune_ms",
                             "pending_speed_multiplier", "steps", "buff", "time_ms", "active_ms", "seek_delay_ms",
                             "spawn_delay_ms", "start_offset_milli", "unit_deploy_ms", "ramp_start_ms",
                             "ramp_every_ms", "speeds", "failsafe_start_ms", "failsafe_every_ms", "landing",
                             "flying_height_milli", "transition_ms", "total_ms", "air_unit", "buff_ms",
                             "instant_range_milli", "reach", "pending_delay_ms", "every_ms", "spin_ms",
                             "pending_buff", "pending_ms", "chain_buff", "guard_buff", "guard_ms", "rest_buff",
                             "rest_ms", "area", "levels", "heal_missing_pct", "quest", "hold_ms", "push_delay_ms",
                             "push_milli", "flight_ms", "landing_damage", "landing_radius_milli",
                             "landing_level_scaled", "retry_ms", "accel", "strike_ms", "strike_damage",
                             "strike_crown_pct", "after_crown_pct", "after_delay_ms", "available_after_ms",
                             "buff_delay_ms", "warp_y_milli", "warp_delay_ms", "no_move", "decoy_delay_ms",
                             "decoy_life_ms", "power_ms", "power", "offset_y_milli", "deploy_ms", "roll",
                             "duration_ms", "width_milli", "crown_damage", "push_radius_milli", "push_damage",
                             "window_ms", "fade_ms", "kill_ms", "card_group", "spawns", "no_attack_ms",
                             "reset_target_ms", "near_range_milli", "range_milli", "sight_range_milli",
                             "hit_speed_multiplier", "far", "near", "normal_start_radius_milli", "active", "hold",
                             "mount", "no_collide_ms", "hop_y_milli", "hop_ms", "hops", "mount_hold_ms", "blow_ms",
                             "max_count", "min_radius_milli", "max_radius_milli"},
          "ROOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO",
          "siisbblisbbmiiiiiilriiiiiiiiniiriiisiiriiirirririrniriiiiiibiiiiiiiiiiibiiiriiviiiiiiiitliiiiiirrisrsiiiiiiiii"),
      row<RawAreaEffect>({"name", "life_duration_ms", "radius_milli", "hit_speed_ms", "damage",
                          "crown_tower_damage_percent", "no_effect_to_crown_towers", "buff", "buff_time_ms",
                          "only_enemies", "only_own_troops", "hits_ground", "hits_air", "ignore_buildings",
                          "pushback_milli", "maximum_targets", "projectile", "spawn_character", "spawn_interval_ms",
                          "spawn_max_count", "spawn_initial_delay_ms", "action_graph",
                          "cap_buff_time_to_area_effect_time", "controls_buff", "spawn_area_effect_object",
                          "buff_number", "hit_biggest_targets", "schedule", "on_hit", "spawn_time_ms", "strike_area",
                          "clone", "clone_action"},
          "ooooooooooooooooooooooooooooooooo",
          "siiiiibribbbbbiivsiiirbbsibrrirbr"),
      row<RawStrikeArea>({"kind", "start_delay_ms", "filter", "catch_offsets_ms", "once_per_target", "selection_mode",
                          "radius_milli", "air_to_ground", "options", "option_time_ms", "first_hit_delay_ms",
                          "hit_frequency_ms", "detection_radius_milli", "max_units_per_list", "tiers"},
          ""),
      row<RawAirToGround>({"transition_ms", "total_ms", "abort_if_instigator_dies", "singleton",
                           "allow_is_ground_tag_on_idle"},
          ""),
      row<RawTargetFilter>({"name", "match_team_enemy", "match_team_own", "match_type_characters", "filter_buildings",
                            "filter_summoner", "filter_princess_towers", "filter_underground", "filter_hidden",
                            "filter_invisible", "filter_flying", "filter_cloning", "filter_dash_immune", "tags"},
          ""),
      row<RawOnCloned>({"spawn_type", "spawn", "buff", "spawn_time_ms"},
          ""),
      row<RawScheduleEntry>({"delay_ms", "class", "cosmetic", "spawn_type", "spawn", "spawn_time_ms", "buff",
                             "unread", "action", "use_deploy", "deploy_time_ms", "x", "y", "relative"},
          ""),
      row<RawAbility>({"name", "mana_cost", "max_charges", "cooldown_ms", "cast_ms", "trigger_delay_ms",
                       "keep_current_target", "effect"},
          ""),
      row<RawPowerShot>({"middle", "side", "count", "distance_milli"},
          ""),
      row<RawSpinArea>({"name", "life_ms", "radius_milli", "damage", "crown_tower_damage_percent", "hits_ground",
                        "hits_air", "only_enemies"},
          ""),
      row<RawAbilityStep>({"delay_ms", "do", "buff", "time_ms", "form", "override_attack_finish",
                           "attack_finish_time_ms", "pct", "radius_milli", "life_ms", "hits_air", "hits_ground",
                           "troop_ms", "tower_ms", "stop_if_row"},
          ""),
      row<RawHeroArea>({"name", "life_ms", "hit_speed_ms", "hit_speed_offset_ms", "damage", "damage_level_scaling",
                        "crown_tower_damage_percent", "radius_milli", "hits_ground", "hits_air", "only_enemies",
                        "pushback_milli", "follow_parent", "stay_after_parent_dies", "buff", "buff_time_ms",
                        "end_area"},
          ""),
      row<RawSpellProjectile>({"name", "speed", "damage", "crown_tower_damage_percent", "radius_milli", "aoe_to_air",
                               "aoe_to_ground", "only_enemies", "pushback_milli", "pushback_all", "maximum_targets",
                               "projectile_radius_milli", "projectile_radius_y_milli", "projectile_range_milli",
                               "min_distance_milli", "spawn_character", "spawn_character_count",
                               "spawn_character_deploy_time_ms", "spawn_character_level_index",
                               "spawn_area_effect_object", "target_buff", "buff_time_ms", "spawn_projectile",
                               "spawn_count", "scatter", "action_graph"},
          ""),
      row<RawBuff>({"name", "speed_multiplier_raw", "hit_speed_multiplier_raw", "spawn_speed_multiplier_raw",
                    "damage_per_second", "hit_frequency_ms", "heal_per_second", "damage_reduction",
                    "damage_multiplier", "crown_tower_damage_percent", "no_effect_to_crown_towers",
                    "building_damage_percent", "enable_stacking", "attract_percentage", "hit_tick_from_source",
                    "controlled_by_parent", "death_spawn", "ignore_buildings", "crown_tower_damage_per_hit", "clone",
                    "not_cloned", "invisible", "no_pushed_by_ally", "no_damage", "no_pushed_by_enemy", "unkillable",
                    "character_crown_tower_damage_percent", "allowed_over_heal_pct"},
          "oooooooooooooooooooooooooooo"),
      row<RawBuffDeathSpawn>({"character", "count", "is_enemy", "deploy_delay", "same_location",
                              "other_buff_death_spawn_allowed"},
          ""),
      row<RawProjectileObj>({"speed", "damage", "radius_milli", "target_buff", "buff_time_ms", "homing", "name",
                             "spawn_projectile", "projectile_range_milli", "projectile_radius_milli", "aoe_to_air",
                             "aoe_to_ground", "only_enemies", "pushback_milli", "pushback_all",
                             "pingpong_visual_time_ms", "check_collisions", "projectile_start_extra_radius_milli",
                             "random_delay_ms", "chained_hit_count", "chained_hit_radius_milli",
                             "spawn_area_effect_object", "apply_buff_before_damage"},
          "OOOOOOOOOOOOOOOOOOOOOOO"),
      row<RawEvolution>({"form_of", "evo_barrage", "evo_duplication", "evo_snipe", "evo_spear", "evo_ram",
                         "evo_stages", "evo_wind", "evo_ghost", "evo_army", "evo_capture", "evo_barrel",
                         "evo_shot_spawn", "evo_fall", "evo_first_hit", "evo_ring", "evo_charge_after_shield",
                         "evo_shield_blast", "evo_data_only", "evo_hit_rage", "evo_bounce", "evo_attack_area",
                         "evo_far_shot", "evo_uppercut", "evo_kill_heal", "evo_death_action", "evo_impact_area",
                         "evo_fireworks", "evo_soul_drain", "evo_cage", "evo_axe", "evo_spawn_below",
                         "evo_freeze_volley", "evo_net", "evo_dart_poison", "evo_furnace", "evo_chain", "evo_drill",
                         "evo_mirror", "evo_rage_ghost", "evo_cycles", "cloned_version"},
          "ROOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO",
          "srrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrris"),

  };
  // `EXPECT_EQ` rather than `ASSERT_EQ`, so one wrong record does not hide mismatches in later
  // rows.
  for (const Row& r : rows) {
    // The record name is streamed into the failure message because all rows share one loop and
    // nothing else tells them apart.
    EXPECT_EQ(r.keys, r.want) << r.record;
    EXPECT_EQ(r.presence, r.want_presence) << r.record;
    // For rows that gave no kinds, both sides are empty here and compare equal.
    EXPECT_EQ(r.kinds, r.want_kinds) << r.record;
  }
}

}  // namespace
}  // namespace kobrant
