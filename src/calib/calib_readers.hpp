#pragma once
// The readers of the calibration keys that hold more than one option, integer or boolean.
// Each leaves its output untouched on refusal.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "calib/calib.hpp"

namespace kobrant {

using CalibResult = std::expected<void, std::string>;

CalibResult read_replan_triggers(const json::Value& doc);
CalibResult read_territory_model(const json::Value& doc);
CalibResult read_mana_speed_up(const json::Value& doc, std::string_view globals_csv,
                               std::int32_t& out);
CalibResult read_repath_interval(const json::Value& doc, OptI32& out);
CalibResult read_preserve_target(const json::Value& doc, bool& on, PreserveTargetScope& scope);
CalibResult read_tower_cancel_range(const json::Value& doc, TowerCancelRange& out);
CalibResult read_dash_chain_cooldown(const json::Value& doc, OptI32& out);
CalibResult read_clone_hitpoints(const json::Value& doc, I32Pair& out);
// One of the four lists of unit names; `path` is the dotted path of the list.
CalibResult read_unit_names(const json::Value& doc, std::string_view path, UnitNames& out);
CalibResult read_card_value_overrides(const json::Value& doc, CardValueList& out);
CalibResult read_card_values_table(const json::Value& doc, std::string& out);
CalibResult read_pulsing_offsets(const json::Value& doc, NamedOffsets& out);

}  // namespace kobrant
