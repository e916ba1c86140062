/*
 * RawStrikeArea is the top record. It nests a RawAirToGround, a RawTargetFilter, lists of RawBuff
 * options, and a list of RawStrikeTier, where each tier holds its own RawBuff. All three records
 * map keys one to one onto members through json_record with optional_may_end, compare memberwise,
 * and declare static readers defined in raw_strike_area.cpp. Lists are optional vectors, so an
 * absent list stays distinct from an empty one.
 */
#pragma once
// The strike area of an area-effect object: a laser ball that strikes every unit around it with
// the damage tier their number selects, or ranked catches that take, ground and buff the
// best-ranked unit at fixed moments. Read as stored; kinds and values are judged on conversion.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/raw_buff.hpp"
#include "cardtable/raw_target_filter.hpp"
#include "json/record.hpp"

namespace kobrant {

// Tier records are read only as elements of a list; no single-tier reader is declared.
struct RawStrikeTier {
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> time_ms;
  std::optional<bool> add_as_individual_buff;

  static constexpr auto json_record() {
    using R = RawStrikeTier;
    // The JSON keys equal the member names: buff, time_ms and add_as_individual_buff.
    return json::record<R>("RawStrikeTier", json::optional_may_end("buff", &R::buff),
                           json::optional_may_end("time_ms", &R::time_ms),
                           json::optional_may_end("add_as_individual_buff", &R::add_as_individual_buff));
  }

  // A list that may be missing: null gives none; a null tier is refused.
  static std::expected<std::optional<std::vector<RawStrikeTier>>, std::string> deserialize_list_text(
      json::Cursor& cursor);
  // Value form: it moves from the json::Value and gives the same optional list.
  static std::expected<std::optional<std::vector<RawStrikeTier>>, std::string> deserialize_list_value(
      json::Value&& value);
  static std::size_t field_index(std::string_view key);
  // Fixed text naming the struct, with a "struct " prefix that the name given to json::record
  // lacks.
  static std::string_view expecting() { return "struct RawStrikeTier"; }

  // Defaulted, so equality also compares the nested RawBuff.
  friend bool operator==(const RawStrikeTier&, const RawStrikeTier&) = default;
};

// Five independent optionals; nothing here relates transition_ms to total_ms.
struct RawAirToGround {
  std::optional<std::int32_t> transition_ms;
  std::optional<std::int32_t> total_ms;
  std::optional<bool> abort_if_instigator_dies;
  std::optional<bool> singleton;
  std::optional<bool> allow_is_ground_tag_on_idle;

  static constexpr auto json_record() {
    using R = RawAirToGround;
    // The JSON keys equal the member names, in member order.
    return json::record<R>("RawAirToGround", json::optional_may_end("transition_ms", &R::transition_ms),
                           json::optional_may_end("total_ms", &R::total_ms),
                           json::optional_may_end("abort_if_instigator_dies", &R::abort_if_instigator_dies),
                           json::optional_may_end("singleton", &R::singleton),
                           json::optional_may_end("allow_is_ground_tag_on_idle", &R::allow_is_ground_tag_on_idle));
  }

  // Null gives none.
  static std::expected<std::optional<RawAirToGround>, std::string> deserialize_text(json::Cursor& cursor);
  // Value form: it moves from the json::Value and gives the same optional result as the text form.
  static std::expected<std::optional<RawAirToGround>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  // Fixed text naming the struct, with the same "struct " prefix pattern as the other records.
  static std::string_view expecting() { return "struct RawAirToGround"; }

  friend bool operator==(const RawAirToGround&, const RawAirToGround&) = default;
};

// The record serves both kinds of strike area with one set of optional members; which members
// matter for a given kind is left to conversion.
struct RawStrikeArea {
  // Kept as text; no check here ties it to the members that are set.
  std::optional<std::string> kind;
  std::optional<std::int32_t> start_delay_ms;
  // A nested RawTargetFilter from raw_target_filter.hpp, read in place.
  std::optional<RawTargetFilter> filter;
  // Moments kept as written integers; their order and count are not checked here.
  std::optional<std::vector<std::int32_t>> catch_offsets_ms;
  std::optional<bool> once_per_target;
  std::optional<std::string> selection_mode;
  std::optional<std::int32_t> radius_milli;
  std::optional<RawAirToGround> air_to_ground;
  // options and option_time_ms are separate optional lists, and nothing here ties their lengths
  // together.
  std::optional<std::vector<RawBuff>> options;
  std::optional<std::vector<std::int32_t>> option_time_ms;
  std::optional<std::int32_t> first_hit_delay_ms;
  std::optional<std::int32_t> hit_frequency_ms;
  std::optional<std::int32_t> detection_radius_milli;
  // Kept as written, like the other integer lists, with no length or value checks here.
  std::optional<std::vector<std::int32_t>> max_units_per_list;
  // Each tier is a full RawStrikeTier record, so the tiers carry their own buff and time.
  std::optional<std::vector<RawStrikeTier>> tiers;

  static constexpr auto json_record() {
    using R = RawStrikeArea;
    // The JSON keys equal the member names; every member, including the lists, uses
    // optional_may_end.
    return json::record<R>(
        "RawStrikeArea", json::optional_may_end("kind", &R::kind),
        json::optional_may_end("start_delay_ms", &R::start_delay_ms), json::optional_may_end("filter", &R::filter),
        json::optional_may_end("catch_offsets_ms", &R::catch_offsets_ms),
        json::optional_may_end("once_per_target", &R::once_per_target),
        json::optional_may_end("selection_mode", &R::selection_mode),
        json::optional_may_end("radius_milli", &R::radius_milli),
        json::optional_may_end("air_to_ground", &R::air_to_ground), json::optional_may_end("options", &R::options),
        json::optional_may_end("option_time_ms", &R::option_time_ms),
        json::optional_may_end("first_hit_delay_ms", &R::first_hit_delay_ms),
        json::optional_may_end("hit_frequency_ms", &R::hit_frequency_ms),
        json::optional_may_end("detection_radius_milli", &R::detection_radius_milli),
        json::optional_may_end("max_units_per_list", &R::max_units_per_list),
        json::optional_may_end("tiers", &R::tiers));
  }

  // Null gives no strike area.
  static std::expected<std::optional<RawStrikeArea>, std::string> deserialize_text(json::Cursor& cursor);
  // Value form: it moves from the json::Value and gives the same optional result as the text form.
  static std::expected<std::optional<RawStrikeArea>, std::string> deserialize_value(json::Value&& value);
  // Element readers of the array form in text.
  static std::expected<bool, std::string> read_tiers_text(json::SeqText& seq,
                                                          std::optional<std::vector<RawStrikeTier>>& out);
  // Reads the whole options field as one element, a list of RawBuff or null.
  static std::expected<bool, std::string> read_options_text(json::SeqText& seq,
                                                            std::optional<std::vector<RawBuff>>& out);
  // Reads one element of the same optional type as the air_to_ground field.
  static std::expected<bool, std::string> read_air_to_ground_text(json::SeqText& seq,
                                                                  std::optional<RawAirToGround>& out);
  // The key lookup comes from the generic record info for RawStrikeArea.
  static std::size_t field_index(std::string_view key);
  // Fixed text naming the struct, with a "struct " prefix.
  static std::string_view expecting() { return "struct RawStrikeArea"; }

  // Equality reaches into the filter, the nested air-to-ground record and every list element in
  // order, so it depends on the equality of RawTargetFilter, RawBuff and RawStrikeTier.
  friend bool operator==(const RawStrikeArea&, const RawStrikeArea&) = default;
};

// Each is matched by an INSTANCE line in raw_strike_area.cpp.
KOBRANT_JSON_RECORD_EXTERN(RawStrikeTier);
KOBRANT_JSON_RECORD_EXTERN(RawAirToGround);
KOBRANT_JSON_RECORD_EXTERN(RawStrikeArea);

}  // namespace kobrant
