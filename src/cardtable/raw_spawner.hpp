/*
 * Holds two independent records, each with a constexpr json_record that maps keys one to one onto
 * members. Their static readers are defined in raw_spawner.cpp. Every scalar is a std::optional
 * and pause_tags is a vector read with defaulted. Both records compare memberwise. Unlike the
 * schedule records, neither declares element readers or an expecting text.
 */
#pragma once
// The spawner blocks of a card row: `spawner` (units released in waves, or the riders attached
// to the unit when `attach` is true) and `interval_spawner` (one unit at a fixed interval and
// offset). Read as stored; the card database judges the values.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace kobrant {

// character and character2 are separate text fields read the same way; the integer fields are
// taken as stored, with no range checks here.
struct RawSpawner {
  std::optional<std::string> character;
  std::optional<std::int32_t> number;
  std::optional<std::int32_t> interval_ms;
  std::optional<std::int32_t> start_time_ms;
  std::optional<std::int32_t> pause_time_ms;
  std::optional<std::int32_t> limit;
  std::optional<std::int32_t> radius_milli;
  // This is optional like the rest, so an absent attach and an explicit false are different
  // values, both here and in equality.
  std::optional<bool> attach;
  std::optional<std::string> character2;

  static constexpr auto json_record() {
    using R = RawSpawner;
    // The JSON keys equal the member names, in member order.
    return json::record<R>("RawSpawner", json::optional_may_end("character", &R::character),
                           json::optional_may_end("number", &R::number),
                           json::optional_may_end("interval_ms", &R::interval_ms),
                           json::optional_may_end("start_time_ms", &R::start_time_ms),
                           json::optional_may_end("pause_time_ms", &R::pause_time_ms),
                           json::optional_may_end("limit", &R::limit),
                           json::optional_may_end("radius_milli", &R::radius_milli),
                           json::optional_may_end("attach", &R::attach),
                           json::optional_may_end("character2", &R::character2));
  }

  // A block where it stands in a card row: null gives no block.
  static std::expected<std::optional<RawSpawner>, std::string> deserialize_text(json::Cursor& cursor);
  // Value form: it moves from the json::Value and gives the same optional result as the text form.
  static std::expected<std::optional<RawSpawner>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);

  friend bool operator==(const RawSpawner&, const RawSpawner&) = default;
};

// Every member but pause_tags is an optional integer, bool or text, kept exactly as written.
struct RawIntervalSpawner {
  std::optional<std::int32_t> start_counter_at_ms;
  std::optional<std::int32_t> interval_ms;
  std::optional<bool> affected_by_spawn_speed;
  std::vector<std::string> pause_tags;  // empty when absent; null is refused
  std::optional<std::string> character;
  std::optional<std::int32_t> deploy_time_ms;
  // mirrored_x and mirrored_y are separate optionals, so one can be present without the other.
  std::optional<std::int32_t> mirrored_x;
  std::optional<std::int32_t> mirrored_y;
  std::optional<std::int32_t> health_pct;

  static constexpr auto json_record() {
    using R = RawIntervalSpawner;
    // The JSON keys equal the member names; only pause_tags uses defaulted.
    return json::record<R>("RawIntervalSpawner",
                           json::optional_may_end("start_counter_at_ms", &R::start_counter_at_ms),
                           json::optional_may_end("interval_ms", &R::interval_ms),
                           json::optional_may_end("affected_by_spawn_speed", &R::affected_by_spawn_speed),
                           json::defaulted("pause_tags", &R::pause_tags),
                           json::optional_may_end("character", &R::character),
                           json::optional_may_end("deploy_time_ms", &R::deploy_time_ms),
                           json::optional_may_end("mirrored_x", &R::mirrored_x),
                           json::optional_may_end("mirrored_y", &R::mirrored_y),
                           json::optional_may_end("health_pct", &R::health_pct));
  }

  // Returns an optional like RawSpawner's reader, so a null block reads as none here too.
  static std::expected<std::optional<RawIntervalSpawner>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawIntervalSpawner>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);

  // Vectors compare in order: pause_tags ["a","b"] and ["b","a"] make two otherwise equal spawners
  // unequal.
  friend bool operator==(const RawIntervalSpawner&, const RawIntervalSpawner&) = default;
};

// Each is matched by an INSTANCE line in raw_spawner.cpp.
KOBRANT_JSON_RECORD_EXTERN(RawSpawner);
KOBRANT_JSON_RECORD_EXTERN(RawIntervalSpawner);

}  // namespace kobrant
