#pragma once
// Reading a parsed calibration document key by key. A path is dotted, three or four names
// ("section.KEY.value" or "section.KEY.value.member"), and every message shows it so.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "calib/calib.hpp"

namespace kobrant {

// The value at a path, or null when any name is missing or a step is not an object.
const json::Value* calib_lookup(const json::Value& document, std::string_view path);

// The walkers: "calibration.json: missing {}" for a path that does not lead to a value, and
// "calibration.json: {} is not a string / an i32 / a bool" for a leaf of the wrong kind.
std::expected<std::string_view, std::string> calib_str_at(const json::Value& document,
                                                          std::string_view path);
std::expected<std::int32_t, std::string> calib_i32_at(const json::Value& document,
                                                      std::string_view path);
std::expected<bool, std::string> calib_bool_at(const json::Value& document, std::string_view path);
std::expected<const json::Value*, std::string> calib_value_at(const json::Value& document,
                                                              std::string_view path);

// A JSON integer within the i32 range; nothing for any other value.
std::optional<std::int32_t> json_i32(const json::Value& value);

// The code of the option at `path` among `options`, or "{} = {} has no engine implementation".
std::expected<std::uint8_t, std::string> calib_option_at(const json::Value& document,
                                                         std::string_view path,
                                                         std::span<const std::string_view> options);

template <CalibEnumType E>
std::expected<E, std::string> calib_option_at(const json::Value& document, std::string_view path) {
  auto code = calib_option_at(document, path, CalibEnum<E>::options);
  if (!code) return std::unexpected(std::move(code.error()));
  return static_cast<E>(*code);
}

// A key whose law the engine implements in one way only, and holds no field.
std::expected<void, std::string> calib_require_option(const json::Value& document,
                                                      std::string_view path,
                                                      std::string_view option);

struct SingleLawKey {
  std::string_view path;
  std::string_view option;
};

// In the order the build tests them: the first 17 before the record's fields are read, the
// rest after it is assembled.
inline constexpr SingleLawKey kSingleLawKeys[] = {
    {"pathfinding.PATH_NODE_ENCODING.value", "row_major_36_goal_first_centre_plus_250"},
    {"pathfinding.PATH_GOAL_RULE.value", "first_cell_within_range_plus_own_collision_radius"},
    {"pathfinding.OCCLUSION_MODEL.value", "halfopen_aabb_collision_radius_no_mover_pad_goal_exempt"},
    {"pathfinding.WATER_RULE_GROUND.value", "impassable"},
    {"movement.HEADING_LAW.value", "norm256_floored_isqrt_pre_move"},
    {"movement.POSITION_ROUNDING.value", "truncate_toward_zero_per_axis_no_carry"},
    {"movement.STOMP_SPEED_RULE.value", "speed_times_stop_plus_wait_over_stop"},
    {"movement.DEPLOY_TIMING.value", "spawn_anchored_full_first_step"},
    {"status.BUFF_STACKING.value", "one_slot_per_buff_row"},
    {"spells.AREA_DAMAGE_WITHOUT_HIT_FLAGS.value", "inert"},
    {"spells.CLONE_HOLD_TARGETS.value", "both"},
    {"spells.CLONE_COPY_STATE.value", "fresh"},
    {"spells.MULTI_CATCH_RANKING.value", "repick_each_catch"},
    {"spells.COUNT_TIER_RULE.value", "by_count"},
    {"spells.SELECTOR_REACH.value", "radius_plus_target_radius"},
    {"spells.TARGET_FILTER_ABSENT_FLAG.value", "absent_means_not_filtered"},
    {"movement.CONTACT_DOMAIN.value", "isolated_unit_only"},
    {"spells.LAUNCH_POINT.value", "caster_king_tower_centre"},
    {"spells.WAVE_AREA_MODEL.value", "single_disc_one_hit_per_wave"},
    {"spells.ONE_SHOT_AREA_EFFECT_APPLICATION.value", "first_update_only"},
    {"knockback.WATER_RESOLUTION.value", "eject_to_nearest_land"},
    {"spawner.LIMIT_RULE.value", "skip_unit_keep_cadence"},
    {"combat.KAMIKAZE_DEATH.value", "at_fire"},
    {"placement.SPAWN_PATHFIND_TERRITORY.value", "anywhere_but_water"},
    {"spawner.SPAWN_AREA_OBJECT_TIMING.value", "on_surfacing_tick"},
    {"economy.PRODUCTION_AT_CAP.value", "held_reload_on_release"},
    {"economy.PRODUCTION_OVERFLOW.value", "clamped_remainder_lost"},
    {"economy.MANA_ON_DEATH_TRIGGER.value", "any_death"},
    {"spawner.SPAWN_TO_LOCATION_OFFSET.value", "half_tiles_owner_forward_unrotated"},
    {"rider.POSITION.value", "mount_previous_tick_position"},
    {"rider.DIES_WITH_MOUNT.value", "same_tick_full_hp"},
    {"match.MIRROR_COST_RULE.value", "copied_elixir_plus_own_elixir"},
    {"match.MIRROR_PLACEMENT.value", "copied_card_rule"},
    {"match.MIRROR_RECORD.value", "last_non_mirror_play"},
    {"match.MIRROR_LEVEL_BEYOND_MAX.value", "refuse_play"},
    {"match.MIRROR_OF_VARIANT.value", "played_form"},
    {"match.VARIANT_ELIXIR_MOMENT.value", "command"},
    {"enchant.PICK_FILTER.value", "own_troops_unenchanted"},
    {"enchant.ON_BUFF_PAUSE.value", "none"},
    {"transform.ENTITY_CONTINUITY.value", "same_entity_keep_hp"},
    {"transform.ACT_DURING_DELAY.value", "acts_normally"},
    {"lifetime.DRAIN_BASE_AFTER_TRANSFORM.value", "max_hp"},
};
inline constexpr std::size_t kEarlySingleLawKeys = 17;

// Keys the shipped document holds that the build never reads (documentation, or read from
// globals.csv instead). They may change or go freely.
inline constexpr std::string_view kUnreadKeys[] = {
    "arena.ARENA_SOURCE_VINTAGE",
    "collision.CONTACT_LAW",
    "combat.DAMAGE_ARITHMETIC",
    "combat.LEVEL_SCALING",
    "combat.STAT_BASE_LEVEL",
    "movement.BUFF_SPEED_RULE",
    "pathfinding.AVOID_WATER_ATTACK_POS",
    "pathfinding.DISABLE_PATH_LINEID",
    "pathfinding.KS_POS_TO_TARGET_GROUND_AVOID_BUILDINGS",
    "pathfinding.LOGIC_PATHFIND_BACKWARDS_TRY_KEEP_TARGET",
    "pathfinding.NEW_PATHFINDING_CODE",
    "pathfinding.PATHFINDING_DYNAMIC_OCCLUSIONS",
    "pathfinding.PATHFINDING_FRIENDLYONLY_OCCLUSIONS",
    "pathfinding.PATHFINDING_HEURISTIC_METHOD",
    "pathfinding.PATHFINDING_REFRESH_OPENNODES",
    "pathfinding.PATHFINDING_REOPEN_CLOSEDNODES",
    "pathfinding.PATHFINDING_SAMEPATH_EPSILON",
    "pathfinding.USE_TARGET_QUEUEING",
    "placement.BUILDING_TERRITORY",
    "placement.FOOTPRINT_TILES",
    "placement.OVERLAP_TEST",
    "placement.TOWER_FOOTPRINT_TILES",
    "representation.MILLITILE_PER_TILE",
    "representation.POSITION_TYPE",
    "representation.SUBTILE_PER_TILE",
    "rng.GENERATOR",
    "targeting.LOGIC_DEFAULT_TARGET_USE_LANE_ID",
    "targeting.LOGIC_LANE_ID_BASED_DEPLOY_SEQUENCE",
};

}  // namespace kobrant
