#pragma once
// Rows of the card table's `units` section, read on demand by the load and by the converters
// that look through a unit to what it leaves behind.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "card/load_tables.hpp"
#include "cardtable/raw_card.hpp"

namespace kobrant {

// A `units` row read as a card row: its kind from its source table, one unit a play.
std::expected<RawCard, std::string> read_units_row(const LoadTables& tables, const std::string& name);

// A hitpoint-less unit that waits out its deploy time and leaves an area.
struct SummonedBottle {
  std::int32_t deploy_time_ms = 0;
  std::string area;
};

// The unit named, when it is such a bottle; a missing or unreadable row is no bottle.
std::optional<SummonedBottle> summoned_bottle_of(const LoadTables& tables, const std::string& name);

}  // namespace kobrant
