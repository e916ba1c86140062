/*
 * Declares the enchant block as an outer record that holds its three stages (collect, projectile,
 * enchant) by value beside two string lists, with the JSON hooks each record needs. Every outer
 * member and the buff's multipliers go through json::defaulted, so a missing key leaves the
 * default-constructed value: an inner record whose integers are all none, or an empty list. The
 * inner records' deserialize hooks return the record itself rather than an optional, and that is
 * where null for a whole stage is turned away. Pair lists go through the two free readers, whose
 * bodies are in raw_enchant_friends.cpp.
 */
#pragma once
// The `enchant_friends` block of a card row: the unit picks friends within reach, sends each a
// bolt, and the friend's attacks then carry added damage. Inside the block only the integers
// of the three inner records take null; the records and lists default when absent and refuse
// null.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cardtable/raw_block.hpp"

namespace kobrant {

// A [string, integer] pair, as `multipliers` and the calibration registry write them.
using NameIntPair = std::pair<std::string, std::int32_t>;

// Reads a [string, integer] pair list through json::read_text. The value form below does the same
// from an already parsed json::Value, which it consumes.
std::expected<std::vector<NameIntPair>, std::string> read_name_int_pairs_text(json::Cursor& cursor);
std::expected<std::vector<NameIntPair>, std::string> read_name_int_pairs_value(json::Value&& value);

// Six optional integers for the picking stage. Absent or null gives none for each one, and a
// default-constructed value has all six none, which is what a missing collect key yields.
struct RawEnchantCollect {
  std::optional<std::int32_t> action_delay_ms;
  std::optional<std::int32_t> cooldown_ms;
  std::optional<std::int32_t> max_targets;
  std::optional<std::int32_t> pick_radius_milli;
  std::optional<std::int32_t> buff_radius_milli;
  std::optional<std::int32_t> buff_delay_ms;

  static constexpr auto json_record() {
    using R = RawEnchantCollect;
    return json::record<R>("RawEnchantCollect", json::optional_may_end("action_delay_ms", &R::action_delay_ms),
                           json::optional_may_end("cooldown_ms", &R::cooldown_ms),
                           json::optional_may_end("max_targets", &R::max_targets),
                           json::optional_may_end("pick_radius_milli", &R::pick_radius_milli),
                           json::optional_may_end("buff_radius_milli", &R::buff_radius_milli),
                           json::optional_may_end("buff_delay_ms", &R::buff_delay_ms));
  }
  // Not optional: null is refused like any other value that is not a record.
  static std::expected<RawEnchantCollect, std::string> deserialize_text(json::Cursor& cursor) {
    return json::read_text<RawEnchantCollect>(cursor);
  }
  static std::expected<RawEnchantCollect, std::string> deserialize_value(json::Value&& value) {
    return json::from_value<RawEnchantCollect>(std::move(value));
  }
  // Looks the key up in the RecordInfo built from json_record, so renaming a key there changes
  // what this returns.
  static std::size_t field_index(std::string_view key) { return json::RecordInfo<RawEnchantCollect>::field_index(key); }

  // Takes the name from RecordInfo instead of a literal, so it follows the name passed to
  // json::record.
  static std::string_view expecting() { return json::RecordInfo<RawEnchantCollect>::name_text(); }

  friend bool operator==(const RawEnchantCollect&, const RawEnchantCollect&) = default;
};

// The bolt sent to each friend. Its only field is the speed, which is none when absent or null.
struct RawEnchantBolt {
  std::optional<std::int32_t> speed;  // the table's raw speed unit

  static constexpr auto json_record() {
    using R = RawEnchantBolt;
    return json::record<R>("RawEnchantBolt", json::optional_may_end("speed", &R::speed));
  }
  static std::expected<RawEnchantBolt, std::string> deserialize_text(json::Cursor& cursor) {
    return json::read_text<RawEnchantBolt>(cursor);
  }
  static std::expected<RawEnchantBolt, std::string> deserialize_value(json::Value&& value) {
    return json::from_value<RawEnchantBolt>(std::move(value));
  }

  static std::string_view expecting() { return json::RecordInfo<RawEnchantBolt>::name_text(); }

  friend bool operator==(const RawEnchantBolt&, const RawEnchantBolt&) = default;
};

// The effect put on each friend. A default-constructed value, used when the enchant key is
// missing, has every integer none and no multipliers.
struct RawEnchantBuff {
  std::optional<std::int32_t> attack_amount;
  std::optional<std::int32_t> added_damage;
  std::optional<std::int32_t> added_crown_tower_damage;
  std::optional<std::int32_t> finish_if_instigator_dies_ms;
  // Read in table order into a plain vector, so a repeated name stays as two entries. A missing
  // key gives an empty list.
  std::vector<NameIntPair> multipliers;

  static constexpr auto json_record() {
    using R = RawEnchantBuff;
    return json::record<R>("RawEnchantBuff", json::optional_may_end("attack_amount", &R::attack_amount),
                           json::optional_may_end("added_damage", &R::added_damage),
                           json::optional_may_end("added_crown_tower_damage", &R::added_crown_tower_damage),
                           json::optional_may_end("finish_if_instigator_dies_ms", &R::finish_if_instigator_dies_ms),
                           json::defaulted("multipliers", &R::multipliers));
  }
  static std::expected<RawEnchantBuff, std::string> deserialize_text(json::Cursor& cursor) {
    return json::read_text<RawEnchantBuff>(cursor);
  }
  static std::expected<RawEnchantBuff, std::string> deserialize_value(json::Value&& value) {
    return json::from_value<RawEnchantBuff>(std::move(value));
  }
  static std::size_t field_index(std::string_view key) { return json::RecordInfo<RawEnchantBuff>::field_index(key); }

  static std::string_view expecting() { return json::RecordInfo<RawEnchantBuff>::name_text(); }

  friend bool operator==(const RawEnchantBuff&, const RawEnchantBuff&) = default;
};

// The outer block. All five members are defaulted, so an empty object reads as five default
// values.
struct RawEnchantFriends : OptionalBlock<RawEnchantFriends> {
  RawEnchantCollect collect;
  RawEnchantBolt projectile;
  RawEnchantBuff enchant;
  std::vector<std::string> excluded_units;
  std::vector<std::string> classes;  // action classes, compared with the unit's action graph

  static constexpr auto json_record() {
    using R = RawEnchantFriends;
    return json::record<R>("RawEnchantFriends", json::defaulted("collect", &R::collect),
                           json::defaulted("projectile", &R::projectile), json::defaulted("enchant", &R::enchant),
                           json::defaulted("excluded_units", &R::excluded_units),
                           json::defaulted("classes", &R::classes));
  }

  // Member-wise: compares the three inner records through their own defaulted ==, then the two
  // lists element by element in order.
  friend bool operator==(const RawEnchantFriends&, const RawEnchantFriends&) = default;
};

// Each of these is paired with a KOBRANT_JSON_RECORD_INSTANCE line in raw_enchant_friends.cpp.
KOBRANT_JSON_RECORD_EXTERN(RawEnchantCollect);
KOBRANT_JSON_RECORD_EXTERN(RawEnchantBolt);
KOBRANT_JSON_RECORD_EXTERN(RawEnchantBuff);
KOBRANT_JSON_RECORD_EXTERN(RawEnchantFriends);

}  // namespace kobrant
