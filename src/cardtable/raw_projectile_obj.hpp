#pragma once
// A projectile object: what a unit shoots with its ordinary or special attack, and the shots of
// a hero's power shot. Every field may be missing from an object, but the array form lists all
// of them. Read as stored; the card database converts and judges it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_buff.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawProjectileObj {
  std::optional<std::int32_t> speed;
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> radius_milli;
  std::optional<RawBuff> target_buff;
  std::optional<std::int32_t> buff_time_ms;
  std::optional<bool> homing;
  std::optional<std::string> name;
  std::optional<json::Value> spawn_projectile;  // kept unread: a further projectile, read on use
  std::optional<std::int32_t> projectile_range_milli;
  std::optional<std::int32_t> projectile_radius_milli;
  std::optional<bool> aoe_to_air;
  std::optional<bool> aoe_to_ground;
  std::optional<bool> only_enemies;
  std::optional<std::int32_t> pushback_milli;
  std::optional<bool> pushback_all;
  std::optional<std::int32_t> pingpong_visual_time_ms;
  std::optional<bool> check_collisions;
  std::optional<std::int32_t> projectile_start_extra_radius_milli;
  std::optional<std::int32_t> random_delay_ms;
  std::optional<std::int32_t> chained_hit_count;
  std::optional<std::int32_t> chained_hit_radius_milli;
  std::optional<std::string> spawn_area_effect_object;
  std::optional<bool> apply_buff_before_damage;

  static constexpr auto json_record() {
    using R = RawProjectileObj;
    return json::record<R>(
        "RawProjectileObj", json::optional("speed", &R::speed), json::optional("damage", &R::damage),
        // The table writes the splash radius under either key; both fill one field.
        json::optional("radius_milli", &R::radius_milli).with_alias("radius"),
        json::optional("target_buff", &R::target_buff), json::optional("buff_time_ms", &R::buff_time_ms),
        json::optional("homing", &R::homing), json::optional("name", &R::name),
        json::optional("spawn_projectile", &R::spawn_projectile),
        json::optional("projectile_range_milli", &R::projectile_range_milli),
        json::optional("projectile_radius_milli", &R::projectile_radius_milli),
        json::optional("aoe_to_air", &R::aoe_to_air), json::optional("aoe_to_ground", &R::aoe_to_ground),
        json::optional("only_enemies", &R::only_enemies), json::optional("pushback_milli", &R::pushback_milli),
        json::optional("pushback_all", &R::pushback_all),
        json::optional("pingpong_visual_time_ms", &R::pingpong_visual_time_ms),
        json::optional("check_collisions", &R::check_collisions),
        json::optional("projectile_start_extra_radius_milli", &R::projectile_start_extra_radius_milli),
        json::optional("random_delay_ms", &R::random_delay_ms),
        json::optional("chained_hit_count", &R::chained_hit_count),
        json::optional("chained_hit_radius_milli", &R::chained_hit_radius_milli),
        json::optional("spawn_area_effect_object", &R::spawn_area_effect_object),
        json::optional("apply_buff_before_damage", &R::apply_buff_before_damage));
  }

  // One projectile object; null is refused.
  static std::expected<RawProjectileObj, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<RawProjectileObj, std::string> deserialize_value(json::Value&& value);
  // A projectile that may be missing: null gives none.
  static std::expected<std::optional<RawProjectileObj>, std::string> deserialize_option_text(json::Cursor& cursor);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawProjectileObj"; }

  friend bool operator==(const RawProjectileObj&, const RawProjectileObj&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawProjectileObj);

}  // namespace kobrant
