/*
 * Declares RawAreaEffect, the parse target for one area effect object, and its readers.
 * json_record registers every member with json::optional_may_end, and nested records such as
 * RawBuff, RawActionGraph, RawSchedule, RawStrikeArea and RawCloneAction are read by their own
 * tables. Text enters at deserialize_text, deserialize_option_text or next_value_text, the last
 * handing off to deserialize_text after the colon, and parsed input enters at deserialize_value.
 */
#pragma once
// An area effect object: an area put on the board that lasts for a time and hits, buffs,
// pushes, spawns units or runs actions meanwhile. Named in the document's
// `area_effect_objects`, left by spells, and held by evolution and hero records.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_action_graph.hpp"
#include "cardtable/raw_buff.hpp"
#include "cardtable/raw_clone_action.hpp"
#include "cardtable/raw_schedule.hpp"
#include "cardtable/raw_strike_area.hpp"
#include "json/record.hpp"

namespace kobrant {

// Every member is a std::optional, name and the bools included, so an unset field stays distinct
// from 0, false or an empty string.
struct RawAreaEffect {
  std::optional<std::string> name;
  std::optional<std::int32_t> life_duration_ms;
  std::optional<std::int32_t> radius_milli;
  std::optional<std::int32_t> hit_speed_ms;
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> crown_tower_damage_percent;
  std::optional<bool> no_effect_to_crown_towers;
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> buff_time_ms;
  std::optional<bool> only_enemies;
  std::optional<bool> only_own_troops;
  std::optional<bool> hits_ground;
  std::optional<bool> hits_air;
  std::optional<bool> ignore_buildings;
  std::optional<std::int32_t> pushback_milli;
  std::optional<std::int32_t> maximum_targets;
  std::optional<json::Value> projectile;  // kept as written; read later as a spell projectile
  std::optional<std::string> spawn_character;
  std::optional<std::int32_t> spawn_interval_ms;
  std::optional<std::int32_t> spawn_max_count;
  std::optional<std::int32_t> spawn_initial_delay_ms;
  // There is a single optional layer here: an unset graph and an empty RawActionGraph compare
  // unequal.
  std::optional<RawActionGraph> action_graph;
  std::optional<bool> cap_buff_time_to_area_effect_time;
  std::optional<bool> controls_buff;
  std::optional<std::string> spawn_area_effect_object;
  std::optional<std::int32_t> buff_number;
  std::optional<bool> hit_biggest_targets;
  // schedule and on_hit share the RawSchedule type but are separate records.
  std::optional<RawSchedule> schedule;
  std::optional<RawSchedule> on_hit;
  std::optional<std::int32_t> spawn_time_ms;
  std::optional<RawStrikeArea> strike_area;
  // The bool clone and the clone_action record are independent fields; neither is filled from the
  // other here.
  std::optional<bool> clone;
  std::optional<RawCloneAction> clone_action;

  // Every entry uses json::optional_may_end, whereas RawAbilityEffect uses json::optional, so a
  // new member here should follow its neighbours; each key text must match the input exactly.
  static constexpr auto json_record() {
    using R = RawAreaEffect;
    return json::record<R>(
        "RawAreaEffect", json::optional_may_end("name", &R::name),
        json::optional_may_end("life_duration_ms", &R::life_duration_ms),
        json::optional_may_end("radius_milli", &R::radius_milli), json::optional_may_end("hit_speed_ms", &R::hit_speed_ms),
        json::optional_may_end("damage", &R::damage),
        json::optional_may_end("crown_tower_damage_percent", &R::crown_tower_damage_percent),
        json::optional_may_end("no_effect_to_crown_towers", &R::no_effect_to_crown_towers),
        json::optional_may_end("buff", &R::buff), json::optional_may_end("buff_time_ms", &R::buff_time_ms),
        json::optional_may_end("only_enemies", &R::only_enemies),
        json::optional_may_end("only_own_troops", &R::only_own_troops),
        json::optional_may_end("hits_ground", &R::hits_ground), json::optional_may_end("hits_air", &R::hits_air),
        json::optional_may_end("ignore_buildings", &R::ignore_buildings),
        json::optional_may_end("pushback_milli", &R::pushback_milli),
        json::optional_may_end("maximum_targets", &R::maximum_targets),
        json::optional_may_end("projectile", &R::projectile),
        json::optional_may_end("spawn_character", &R::spawn_character),
        json::optional_may_end("spawn_interval_ms", &R::spawn_interval_ms),
        json::optional_may_end("spawn_max_count", &R::spawn_max_count),
        json::optional_may_end("spawn_initial_delay_ms", &R::spawn_initial_delay_ms),
        json::optional_may_end("action_graph", &R::action_graph),
        json::optional_may_end("cap_buff_time_to_area_effect_time", &R::cap_buff_time_to_area_effect_time),
        json::optional_may_end("controls_buff", &R::controls_buff),
        json::optional_may_end("spawn_area_effect_object", &R::spawn_area_effect_object),
        json::optional_may_end("buff_number", &R::buff_number),
        json::optional_may_end("hit_biggest_targets", &R::hit_biggest_targets),
        json::optional_may_end("schedule", &R::schedule), json::optional_may_end("on_hit", &R::on_hit),
        json::optional_may_end("spawn_time_ms", &R::spawn_time_ms),
        json::optional_may_end("strike_area", &R::strike_area), json::optional_may_end("clone", &R::clone),
        json::optional_may_end("clone_action", &R::clone_action));
  }

  // One area effect object; null is refused (a holder that allows none tests for it first).
  static std::expected<RawAreaEffect, std::string> deserialize_text(json::Cursor& cursor);
  // The parsed-value counterpart of deserialize_text; the value comes in as an rvalue.
  static std::expected<RawAreaEffect, std::string> deserialize_value(json::Value&& value);
  // Null gives none.
  static std::expected<std::optional<RawAreaEffect>, std::string> deserialize_option_text(json::Cursor& cursor);
  // The value of one entry of an object of area effect objects, from its colon on.
  static std::expected<RawAreaEffect, std::string> next_value_text(json::Cursor& cursor);
  // Resolves a key to its index through json::RecordInfo over the table above.
  static std::size_t field_index(std::string_view key);
  // Taken from the record table rather than a fixed literal, unlike the other records' expecting.
  static std::string_view expecting() { return json::RecordInfo<RawAreaEffect>::name_text(); }

  // Compares all 33 members in declaration order, projectile's raw json::Value included.
  friend bool operator==(const RawAreaEffect&, const RawAreaEffect&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawAreaEffect);

}  // namespace kobrant
