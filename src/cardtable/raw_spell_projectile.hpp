#pragma once
// A projectile as spells and the shots other than a unit's ordinary attack use it: its flight, its
// hit, what it releases where it lands (units, an area, or a further projectile of its own kind),
// a rolling stage's band, a spark fan's pattern and its action graph. Every field may be missing.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_action_graph.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawSpellProjectile {
  std::optional<std::string> name;
  std::optional<std::int32_t> speed;
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> crown_tower_damage_percent;
  std::optional<std::int32_t> radius_milli;
  std::optional<bool> aoe_to_air;
  std::optional<bool> aoe_to_ground;
  std::optional<bool> only_enemies;
  std::optional<std::int32_t> pushback_milli;
  std::optional<bool> pushback_all;
  std::optional<std::int32_t> maximum_targets;
  std::optional<std::int32_t> projectile_radius_milli;
  std::optional<std::int32_t> projectile_radius_y_milli;
  std::optional<std::int32_t> projectile_range_milli;
  std::optional<std::int32_t> min_distance_milli;
  std::optional<std::string> spawn_character;
  std::optional<std::int32_t> spawn_character_count;
  std::optional<std::int32_t> spawn_character_deploy_time_ms;
  std::optional<std::int32_t> spawn_character_level_index;
  std::optional<std::string> spawn_area_effect_object;
  std::optional<json::Value> target_buff;  // kept unread: read as a buff only where it is used
  std::optional<std::int32_t> buff_time_ms;
  std::unique_ptr<RawSpellProjectile> spawn_projectile;  // a chain: each level owns the next
  std::optional<std::int32_t> spawn_count;
  std::optional<std::string> scatter;
  std::optional<RawActionGraph> action_graph;

  static constexpr auto json_record() {
    using R = RawSpellProjectile;
    return json::record<R>(
        "RawSpellProjectile", json::optional_may_end("name", &R::name), json::optional_may_end("speed", &R::speed),
        json::optional_may_end("damage", &R::damage),
        json::optional_may_end("crown_tower_damage_percent", &R::crown_tower_damage_percent),
        json::optional_may_end("radius_milli", &R::radius_milli), json::optional_may_end("aoe_to_air", &R::aoe_to_air),
        json::optional_may_end("aoe_to_ground", &R::aoe_to_ground),
        json::optional_may_end("only_enemies", &R::only_enemies),
        json::optional_may_end("pushback_milli", &R::pushback_milli),
        json::optional_may_end("pushback_all", &R::pushback_all),
        json::optional_may_end("maximum_targets", &R::maximum_targets),
        json::optional_may_end("projectile_radius_milli", &R::projectile_radius_milli),
        json::optional_may_end("projectile_radius_y_milli", &R::projectile_radius_y_milli),
        json::optional_may_end("projectile_range_milli", &R::projectile_range_milli),
        json::optional_may_end("min_distance_milli", &R::min_distance_milli),
        json::optional_may_end("spawn_character", &R::spawn_character),
        json::optional_may_end("spawn_character_count", &R::spawn_character_count),
        json::optional_may_end("spawn_character_deploy_time_ms", &R::spawn_character_deploy_time_ms),
        json::optional_may_end("spawn_character_level_index", &R::spawn_character_level_index),
        json::optional_may_end("spawn_area_effect_object", &R::spawn_area_effect_object),
        json::optional_may_end("target_buff", &R::target_buff),
        json::optional_may_end("buff_time_ms", &R::buff_time_ms),
        json::optional_may_end("spawn_projectile", &R::spawn_projectile),
        json::optional_may_end("spawn_count", &R::spawn_count), json::optional_may_end("scatter", &R::scatter),
        json::optional_may_end("action_graph", &R::action_graph));
  }

  // One projectile; null is refused.
  static std::expected<RawSpellProjectile, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<RawSpellProjectile, std::string> deserialize_value(json::Value&& value);
  // A projectile that may be missing: null gives none.
  static std::expected<std::optional<RawSpellProjectile>, std::string> deserialize_option_text(json::Cursor& cursor);
  // The next element of an array form as an owned nested projectile: true with it read (null
  // gives none), false at the end.
  static std::expected<bool, std::string> read_spawn_projectile_text(json::SeqText& seq,
                                                                     std::unique_ptr<RawSpellProjectile>& out);
  static std::expected<bool, std::string> read_spawn_projectile_value(json::SeqValue& seq,
                                                                      std::unique_ptr<RawSpellProjectile>& out);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawSpellProjectile"; }

  // Deep: two chains are equal when every level is.
  friend bool operator==(const RawSpellProjectile& a, const RawSpellProjectile& b);
};

KOBRANT_JSON_RECORD_EXTERN(RawSpellProjectile);

}  // namespace kobrant
