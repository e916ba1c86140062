#pragma once
// The steps of the area conversion that its entries share: the plain area, the striking area
// with ranked or tiered victims, the target filter of its selector, and the tests of an area's
// own mechanic.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/buff_table.hpp"
#include "card/load_tables.hpp"
#include "cardtable/raw_area_effect.hpp"
#include "cardtable/raw_target_filter.hpp"
#include "card/spell_def.hpp"

namespace kobrant {

// A one-shot, pulsing, striking or dropping area. `one_pulse` accepts a pulsing area's own
// damage when it pulses once over its whole life.
std::expected<ShapeConversion, std::string> convert_plain_area(const RawAreaEffect& area, BuffTable& table,
                                                               const LoadTables& tables, bool one_pulse);
// The evolution loader's entry: areas without actions pulse their own damage once at most.
std::expected<ShapeConversion, std::string> area_of(const RawAreaEffect& area, BuffTable& table,
                                                    const LoadTables& tables);
// An area whose action drops one other area after a delay.
std::expected<ShapeConversion, std::string> area_action_of(const RawAreaEffect& parent, std::int32_t delay_ms,
                                                           BuffTable& table, const LoadTables& tables,
                                                           const RawAreaEffect& spawned, std::string_view spawned_name);
std::expected<ShapeConversion, std::string> strike_area_shape(const RawAreaEffect& area, BuffTable& table);
std::expected<SelectorFilter, std::string> selector_filter(const RawTargetFilter& filter);

// Strike k is due k * hit_speed after the cast while within the life.
std::vector<std::int32_t> strike_gaps(std::int32_t hit_speed_ms, std::int32_t life_ms);
// Whether the buff row slows its carrier below its full speed.
bool buff_speed_factor(const BuffTable& table, BuffRow row);
// An area that reaches nobody and releases nothing of its own.
bool inert_area(const RawAreaEffect& area);
// Passes a graph that only hangs the on-hit buffs; judges any other graph under the label.
std::optional<std::string> area_graph_refusal(const RawAreaEffect& area, std::string_view label);

}  // namespace kobrant
