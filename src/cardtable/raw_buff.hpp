/*
 * Declares the buff record and the death-spawn record a buff may carry. Every field is optional
 * and is listed in json_record in declaration order, which is also the numbering field_index
 * reports. Reading is split by where a buff stands: a plain buff, an optional buff, an optional
 * list of buffs, or one element of an array form read step by step through a sequence. The bodies
 * in raw_buff.cpp only forward to the generic json readers. expecting() here returns a literal
 * rather than the record's name_text.
 */
#pragma once
// Buff records as the card table writes them wherever a buff is used, and the unit a buff may
// release when its carrier dies. Read as stored; the card database converts and judges them.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace kobrant {

// Declared before RawBuff because RawBuff holds one by value in death_spawn, which needs the
// complete type; its six fields are numbered 0 to 5.
struct RawBuffDeathSpawn {
  std::optional<std::string> character;
  std::optional<std::int32_t> count;
  std::optional<bool> is_enemy;
  std::optional<bool> deploy_delay;
  std::optional<bool> same_location;
  std::optional<bool> other_buff_death_spawn_allowed;

  static constexpr auto json_record() {
    using R = RawBuffDeathSpawn;
    // Like ramp and ability in RawCard, each entry is optional_may_end, so none of this record's
    // array-form elements must stand.
    return json::record<R>("RawBuffDeathSpawn", json::optional_may_end("character", &R::character),
                           json::optional_may_end("count", &R::count),
                           json::optional_may_end("is_enemy", &R::is_enemy),
                           json::optional_may_end("deploy_delay", &R::deploy_delay),
                           json::optional_may_end("same_location", &R::same_location),
                           json::optional_may_end("other_buff_death_spawn_allowed", &R::other_buff_death_spawn_allowed));
  }

  // Where it stands in a buff: null gives no death spawn.
  static std::expected<std::optional<RawBuffDeathSpawn>, std::string> deserialize_text(json::Cursor& cursor);
  // Takes the value by rvalue and consumes it; null gives no death spawn, as in the text reader.
  static std::expected<std::optional<RawBuffDeathSpawn>, std::string> deserialize_value(json::Value&& value);
  // Index 0 is character and 5 is other_buff_death_spawn_allowed; a key that names no field gives
  // 6.
  static std::size_t field_index(std::string_view key);
  // Written out by hand, so renaming the record in json_record means changing this string too.
  static std::string_view expecting() { return "struct RawBuffDeathSpawn"; }

  // Defaulted, so two death spawns are equal only when all six optionals match, with empty
  // counting equal to empty.
  friend bool operator==(const RawBuffDeathSpawn&, const RawBuffDeathSpawn&) = default;
};

struct RawBuff {
  std::optional<std::string> name;
  std::optional<std::int32_t> speed_multiplier_raw;
  std::optional<std::int32_t> hit_speed_multiplier_raw;
  std::optional<std::int32_t> spawn_speed_multiplier_raw;
  std::optional<std::int32_t> damage_per_second;
  std::optional<std::int32_t> hit_frequency_ms;
  std::optional<std::int32_t> heal_per_second;
  std::optional<std::int32_t> damage_reduction;
  std::optional<std::int32_t> damage_multiplier;
  std::optional<std::int32_t> crown_tower_damage_percent;
  std::optional<bool> no_effect_to_crown_towers;
  std::optional<std::int32_t> building_damage_percent;
  std::optional<bool> enable_stacking;
  std::optional<std::int32_t> attract_percentage;
  std::optional<bool> hit_tick_from_source;
  std::optional<bool> controlled_by_parent;
  std::optional<RawBuffDeathSpawn> death_spawn;
  std::optional<bool> ignore_buildings;
  std::optional<std::int32_t> crown_tower_damage_per_hit;
  std::optional<bool> clone;
  std::optional<bool> not_cloned;
  std::optional<bool> invisible;
  std::optional<bool> no_pushed_by_ally;
  std::optional<bool> no_damage;
  std::optional<bool> no_pushed_by_enemy;
  std::optional<bool> unkillable;
  std::optional<std::int32_t> character_crown_tower_damage_percent;
  std::optional<std::int32_t> allowed_over_heal_pct;

  // This order is the field numbering: name is 0, death_spawn is 16, allowed_over_heal_pct is 27,
  // and an unknown key gives 28. Inserting a field shifts every later number.
  static constexpr auto json_record() {
    using R = RawBuff;
    return json::record<R>(
        "RawBuff", json::optional_may_end("name", &R::name),
        json::optional_may_end("speed_multiplier_raw", &R::speed_multiplier_raw),
        json::optional_may_end("hit_speed_multiplier_raw", &R::hit_speed_multiplier_raw),
        json::optional_may_end("spawn_speed_multiplier_raw", &R::spawn_speed_multiplier_raw),
        json::optional_may_end("damage_per_second", &R::damage_per_second),
        json::optional_may_end("hit_frequency_ms", &R::hit_frequency_ms),
        json::optional_may_end("heal_per_second", &R::heal_per_second),
        json::optional_may_end("damage_reduction", &R::damage_reduction),
        json::optional_may_end("damage_multiplier", &R::damage_multiplier),
        json::optional_may_end("crown_tower_damage_percent", &R::crown_tower_damage_percent),
        json::optional_may_end("no_effect_to_crown_towers", &R::no_effect_to_crown_towers),
        json::optional_may_end("building_damage_percent", &R::building_damage_percent),
        json::optional_may_end("enable_stacking", &R::enable_stacking),
        json::optional_may_end("attract_percentage", &R::attract_percentage),
        json::optional_may_end("hit_tick_from_source", &R::hit_tick_from_source),
        json::optional_may_end("controlled_by_parent", &R::controlled_by_parent),
        json::optional_may_end("death_spawn", &R::death_spawn),
        json::optional_may_end("ignore_buildings", &R::ignore_buildings),
        json::optional_may_end("crown_tower_damage_per_hit", &R::crown_tower_damage_per_hit),
        json::optional_may_end("clone", &R::clone), json::optional_may_end("not_cloned", &R::not_cloned),
        json::optional_may_end("invisible", &R::invisible),
        json::optional_may_end("no_pushed_by_ally", &R::no_pushed_by_ally),
        json::optional_may_end("no_damage", &R::no_damage),
        json::optional_may_end("no_pushed_by_enemy", &R::no_pushed_by_enemy),
        json::optional_may_end("unkillable", &R::unkillable),
        json::optional_may_end("character_crown_tower_damage_percent", &R::character_crown_tower_damage_percent),
        json::optional_may_end("allowed_over_heal_pct", &R::allowed_over_heal_pct));
  }

  // One buff; null is refused like any other scalar (callers that allow no buff test first).
  static std::expected<RawBuff, std::string> deserialize_text(json::Cursor& cursor);
  // The kept-value twin of deserialize_text; it takes the value by rvalue and consumes it.
  static std::expected<RawBuff, std::string> deserialize_value(json::Value&& value);
  // A buff that may be missing: null gives none.
  static std::expected<std::optional<RawBuff>, std::string> deserialize_option_text(json::Cursor& cursor);
  // A list that may be missing: null gives none; a null element is refused.
  static std::expected<std::optional<std::vector<RawBuff>>, std::string> deserialize_list_text(json::Cursor& cursor);
  // Consumes the value and follows the same null rules as the text list reader.
  static std::expected<std::optional<std::vector<RawBuff>>, std::string> deserialize_list_value(json::Value&& value);
  // The next element of an array form as an optional buff: true with it read (null gives
  // none), false at the end of the array.
  static std::expected<bool, std::string> read_element_text(json::SeqText& seq, std::optional<RawBuff>& out);
  // Steps a sequence already open over kept values; the caller loops until it returns false.
  static std::expected<bool, std::string> read_element_value(json::SeqValue& seq, std::optional<RawBuff>& out);
  // Same stepping for a death-spawn element, from text only; an error ends the read and carries
  // the message in place of the bool.
  static std::expected<bool, std::string> read_death_spawn_text(json::SeqText& seq,
                                                                std::optional<RawBuffDeathSpawn>& out);
  static std::size_t field_index(std::string_view key);
  // A literal, unlike the blocks that derive from OptionalBlock and ask RecordInfo for name_text.
  // Keep it equal to "struct " plus the name given in json_record.
  static std::string_view expecting() { return "struct RawBuff"; }

  // Compares member by member over all 28 fields, and goes through death_spawn into the
  // death-spawn record's own comparison.
  friend bool operator==(const RawBuff&, const RawBuff&) = default;
};

// Paired with the instances at the end of raw_buff.cpp.
KOBRANT_JSON_RECORD_EXTERN(RawBuffDeathSpawn);
KOBRANT_JSON_RECORD_EXTERN(RawBuff);

}  // namespace kobrant
