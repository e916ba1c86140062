#pragma once
// An area a hero's ability puts on the battlefield: it lives, hits or buffs at an interval, may
// follow its unit and outlive it, and may leave a further area of its own kind when it ends.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/raw_buff.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawHeroArea {
  std::string name;
  std::optional<std::int32_t> life_ms;
  std::optional<std::int32_t> hit_speed_ms;
  std::optional<std::int32_t> hit_speed_offset_ms;
  std::optional<std::int32_t> damage;
  bool damage_level_scaling = false;
  std::optional<std::int32_t> crown_tower_damage_percent;
  std::int32_t radius_milli = 0;
  std::optional<bool> hits_ground;
  std::optional<bool> hits_air;
  bool only_enemies = false;
  std::optional<std::int32_t> pushback_milli;
  bool follow_parent = false;
  std::optional<bool> stay_after_parent_dies;
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> buff_time_ms;
  std::unique_ptr<RawHeroArea> end_area;  // a chain: each level owns the next

  static constexpr auto json_record() {
    using R = RawHeroArea;
    return json::record<R>(
        "RawHeroArea", json::required("name", &R::name), json::optional("life_ms", &R::life_ms),
        json::optional("hit_speed_ms", &R::hit_speed_ms), json::optional("hit_speed_offset_ms", &R::hit_speed_offset_ms),
        json::optional("damage", &R::damage), json::required("damage_level_scaling", &R::damage_level_scaling),
        json::optional("crown_tower_damage_percent", &R::crown_tower_damage_percent),
        json::required("radius_milli", &R::radius_milli), json::optional("hits_ground", &R::hits_ground),
        json::optional("hits_air", &R::hits_air), json::required("only_enemies", &R::only_enemies),
        json::optional("pushback_milli", &R::pushback_milli), json::required("follow_parent", &R::follow_parent),
        json::optional("stay_after_parent_dies", &R::stay_after_parent_dies), json::optional("buff", &R::buff),
        json::optional("buff_time_ms", &R::buff_time_ms), json::optional("end_area", &R::end_area));
  }

  // One area; null is refused.
  static std::expected<RawHeroArea, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<RawHeroArea, std::string> deserialize_value(json::Value&& value);
  // The `areas` list of an ability effect: null gives none; a null element is refused.
  static std::expected<std::optional<std::vector<RawHeroArea>>, std::string> deserialize_list_text(
      json::Cursor& cursor);
  static std::expected<std::optional<std::vector<RawHeroArea>>, std::string> deserialize_list_value(
      json::Value&& value);
  // The `end_area` element of the array form: true with it read (null gives none), false at the end.
  static std::expected<bool, std::string> read_end_area_text(json::SeqText& seq, std::unique_ptr<RawHeroArea>& out);
  static std::expected<bool, std::string> read_end_area_value(json::SeqValue& seq,
                                                              std::unique_ptr<RawHeroArea>& out);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawHeroArea"; }

  // Deep: two chains are equal when every level is.
  friend bool operator==(const RawHeroArea& a, const RawHeroArea& b);
};

KOBRANT_JSON_RECORD_EXTERN(RawHeroArea);

}  // namespace kobrant
