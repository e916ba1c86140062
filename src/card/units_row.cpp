/*
 * Reads a named `units` row from the loaded tables as a card row, filling in the kind and count
 * the card reader needs. summoned_bottle_of uses that row to tell whether a summoned unit is a
 * bottle, and gives its deploy time and area if so.
 */
#include "card/units_row.hpp"

#include <algorithm>

#include "card/convert_unit_helpers.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

std::expected<RawCard, std::string> read_units_row(const LoadTables& tables, const std::string& n) {
  auto it = tables.units->find(n);
  if (it == tables.units->end()) return std::unexpected(text::fmt("spawned unit {} has no units record", n));
  if (!it->second.as_object()) return std::unexpected(text::fmt("units.{} is not an object", n));
  // Works on a copy, so the loaded table is left unchanged.
  json::Object object = *it->second.as_object();
  // Inserts or replaces a member at its sorted place; lower_bound relies on the object's members
  // already being ordered by key.
  auto set = [&](const std::string& key, json::Value v) {
    auto at = std::lower_bound(object.begin(), object.end(), key,
                               [](const json::Member& m, const std::string& k) { return m.first < k; });
    if (at != object.end() && at->first == key)
      at->second = std::move(v);
    else
      object.emplace(at, key, std::move(v));
  };
  const json::Value* source = it->second.find("source_table");
  // Only a string source_table equal to "buildings" gives a building; a missing or different value
  // gives a troop.
  const bool building = source && source->as_string() && *source->as_string() == "buildings";
  set("kind", json::Value(std::string(building ? "building" : "troop")));
  // An existing count is kept; only a missing count is set to 1.
  if (!it->second.find("count")) set("count", json::Value(std::uint64_t{1}));
  auto row = RawCard::deserialize_value(json::Value(std::move(object)));
  if (!row) return std::unexpected(text::fmt("units.{}: {}", n, row.error()));
  return row;
}

std::optional<SummonedBottle> summoned_bottle_of(const LoadTables& tables, const std::string& name) {
  if (!tables.units) return std::nullopt;
  auto row = read_units_row(tables, name);
  if (!row) return std::nullopt;
  auto shape = bomb_shape_of(*row);
  // Any shape other than Bottle, like a missing units table or an unreadable row, gives no bottle.
  if (const auto* b = std::get_if<BombShape::Bottle>(&shape.v)) return SummonedBottle{b->deploy_time_ms, b->area};
  return std::nullopt;
}

}  // namespace kobrant
