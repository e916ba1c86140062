#pragma once
// The tables a hero-form row carries of its own: its area-effect records by name. The array
// form may end at any position.
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_area_effect.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawHeroTables {
  std::optional<std::map<std::string, RawAreaEffect>> area_effect_objects;

  static constexpr auto json_record() {
    using R = RawHeroTables;
    return json::record<R>("RawHeroTables", json::optional_may_end("area_effect_objects", &R::area_effect_objects));
  }

  // Null gives none.
  static std::expected<std::optional<RawHeroTables>, std::string> deserialize_value(json::Value&& value);
  // The `area_effect_objects` object alone: null gives none; each value an area-effect record.
  static std::expected<std::optional<std::map<std::string, RawAreaEffect>>, std::string>
  read_area_effect_objects_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawHeroTables"; }

  friend bool operator==(const RawHeroTables&, const RawHeroTables&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawHeroTables);

}  // namespace kobrant
