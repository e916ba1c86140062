/*
 * Declares the target filter as a plain record of optional fields whose JSON shape comes from
 * json_record. The readers and key lookup are defined out of line, and the extern macro pairs with
 * the instance in the source file. Every field is optional, so a missing key stays unset rather
 * than false, and the defaulted equality compares presence as well as value.
 */
#pragma once
// A strike area's target filter: the game's object-filter flags and tags, read as stored. A flag
// counts as set only when present and true; the card database decides what it accepts.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace kobrant {

// Each member is read from the JSON key of the same name listed in json_record, so a new field
// needs both a member and an entry there, or it is never read.
struct RawTargetFilter {
  std::optional<std::string> name;
  std::optional<bool> match_team_enemy;
  std::optional<bool> match_team_own;
  std::optional<bool> match_type_characters;
  std::optional<bool> filter_buildings;
  std::optional<bool> filter_summoner;
  std::optional<bool> filter_princess_towers;
  std::optional<bool> filter_underground;
  std::optional<bool> filter_hidden;
  std::optional<bool> filter_invisible;
  std::optional<bool> filter_flying;
  std::optional<bool> filter_cloning;
  std::optional<bool> filter_dash_immune;
  // Absent and an empty list stay apart, because the vector itself is wrapped in optional.
  std::optional<std::vector<std::string>> tags;

  static constexpr auto json_record() {
    using R = RawTargetFilter;
    return json::record<R>(
        "RawTargetFilter", json::optional_may_end("name", &R::name),
        json::optional_may_end("match_team_enemy", &R::match_team_enemy),
        json::optional_may_end("match_team_own", &R::match_team_own),
        json::optional_may_end("match_type_characters", &R::match_type_characters),
        json::optional_may_end("filter_buildings", &R::filter_buildings),
        json::optional_may_end("filter_summoner", &R::filter_summoner),
        json::optional_may_end("filter_princess_towers", &R::filter_princess_towers),
        json::optional_may_end("filter_underground", &R::filter_underground),
        json::optional_may_end("filter_hidden", &R::filter_hidden),
        json::optional_may_end("filter_invisible", &R::filter_invisible),
        json::optional_may_end("filter_flying", &R::filter_flying),
        json::optional_may_end("filter_cloning", &R::filter_cloning),
        json::optional_may_end("filter_dash_immune", &R::filter_dash_immune), json::optional_may_end("tags", &R::tags));
  }

  // Null gives no filter.
  static std::expected<std::optional<RawTargetFilter>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawTargetFilter>, std::string> deserialize_value(json::Value&& value);
  // Looks the key up in the field list that json_record builds.
  static std::size_t field_index(std::string_view key);
  // A fixed literal, not the record name passed to json_record.
  static std::string_view expecting() { return "struct RawTargetFilter"; }

  // Compares all fourteen members, so an unset flag differs from one set to false.
  friend bool operator==(const RawTargetFilter&, const RawTargetFilter&) = default;
};

// Pairs with the instance macro in the source file.
KOBRANT_JSON_RECORD_EXTERN(RawTargetFilter);

}  // namespace kobrant
