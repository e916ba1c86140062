/*
 * Out-of-line readers for the hero-form tables, each a thin call into the JSON library for one
 * target type.
 */
#include "cardtable/raw_hero_tables.hpp"

namespace kobrant {

// Reading into std::optional makes a JSON null give an empty result instead of an error.
std::expected<std::optional<RawHeroTables>, std::string> RawHeroTables::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawHeroTables>>(std::move(value));
}

// The map's keys are the area effects' names.
std::expected<std::optional<std::map<std::string, RawAreaEffect>>, std::string>
RawHeroTables::read_area_effect_objects_value(json::Value&& value) {
  return json::from_value<std::optional<std::map<std::string, RawAreaEffect>>>(std::move(value));
}

// Only one field is declared, so any key other than `area_effect_objects` matches nothing.
std::size_t RawHeroTables::field_index(std::string_view key) {
  return json::RecordInfo<RawHeroTables>::field_index(key);
}

KOBRANT_JSON_RECORD_INSTANCE(RawHeroTables);

}  // namespace kobrant
