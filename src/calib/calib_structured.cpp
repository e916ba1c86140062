// Readers of the structured calibration keys: objects of named members, lists, a number or a
// word, and objects keyed by card names.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "calib/calib_keys.hpp"
#include "calib/calib_quote.hpp"
#include "calib/calib_readers.hpp"
#include "calib/globals_csv.hpp"

namespace kobrant {
namespace {

// Wraps a message as the unexpected side of a CalibResult, so each reader can return it directly.
std::unexpected<std::string> refuse(std::string message) {
  return std::unexpected(std::move(message));
}

// A JSON integer from 0 to the i32 maximum.
std::optional<std::int32_t> non_negative_i32(const json::Value& v) {
  // A value json_i32 accepts is refused here only when negative: -1 gives nullopt, while 0 passes.
  auto n = json_i32(v);
  if (n && *n >= 0) return n;
  return std::nullopt;
}

// The one trigger list the engine implements. A document's list must match it element by element,
// in this order.
constexpr std::string_view kTriggers[] = {"goal_cell_changed", "friendly_building_set_changed"};

template <class Range>
std::string quoted_list(const Range& items) {
  // Renders items as a bracketed, comma-separated list of quoted strings, such as ["a", "b"], for
  // refusal messages.
  std::string out = "[";
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += calib_quoted(item);
  }
  return out + "]";
}

}  // namespace

CalibResult read_replan_triggers(const json::Value& doc) {
  constexpr std::string_view path = "pathfinding.REPLAN_TRIGGERS.value";
  auto leaf = calib_value_at(doc, path);
  if (!leaf) return refuse(std::move(leaf.error()));
  const json::Array* array = (*leaf)->as_array();
  if (array == nullptr) return refuse("calibration.json: " + std::string(path) + " is not an array");
  // A non-string element is recorded as "?". It still shows in the message, and the comparison
  // then fails.
  std::vector<std::string> read;
  read.reserve(array->size());
  for (const json::Value& element : *array) {
    const std::string* s = element.as_string();
    read.push_back(s != nullptr ? *s : std::string("?"));
  }
  // Order matters: the two known triggers given in swapped order are refused.
  const bool same = read.size() == std::size(kTriggers) &&
                    std::equal(read.begin(), read.end(), std::begin(kTriggers));
  if (same) return {};
  return refuse("pathfinding.REPLAN_TRIGGERS " + quoted_list(read) +
                " has no engine implementation (only " + quoted_list(kTriggers) + ")");
}

CalibResult read_territory_model(const json::Value& doc) {
  auto text = calib_str_at(doc, "arena.TERRITORY_MODEL.value");
  if (!text) return refuse(std::move(text.error()));
  // Only checks that the text names an implemented option; nothing is written.
  if (option_code<TerritoryModel>(*text)) return {};
  return refuse("arena.TERRITORY_MODEL " + std::string(*text) + " has no engine implementation");
}

CalibResult read_mana_speed_up(const json::Value& doc, std::string_view globals_csv,
                               std::int32_t& out) {
  // A missing key is not an error. The value then comes from the globals CSV row of the same name.
  const json::Value* v = calib_lookup(doc, "match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS.value");
  if (v == nullptr) {
    auto row = globals_number(globals_csv, "MANA_SPEED_UP_WHEN_REMAINING_SECONDS");
    if (!row) return refuse(std::move(row.error()));
    out = *row;
    return {};
  }
  // Both unsigned and signed JSON integers are widened to int64 first, so they reach the same
  // truncation. For example, 4294967297 stores 1, and -1 stays -1.
  std::int64_t wide = 0;
  // An unsigned value up to the int64 maximum is taken as is. Otherwise the signed form is tried,
  // and only if that also fails is the key refused.
  if (const std::uint64_t* u = v->as_uint();
      u != nullptr && *u <= std::uint64_t{std::numeric_limits<std::int64_t>::max()}) {
    wide = static_cast<std::int64_t>(*u);
  } else if (const std::int64_t* i = v->as_int()) {
    wide = *i;
  } else {
    return refuse("MANA_SPEED_UP_WHEN_REMAINING_SECONDS not int");
  }
  // The field keeps the integer's low 32 bits, two's complement: a wrap the key's reader defines.
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
  return {};
}

CalibResult read_repath_interval(const json::Value& doc, OptI32& out) {
  auto leaf = calib_value_at(doc, "pathfinding.REPATH_INTERVAL_TICKS.value");
  if (!leaf) return refuse(std::move(leaf.error()));
  // Null means no interval, so the optional is cleared. This differs from a refusal, which leaves
  // `out` as it was.
  if ((*leaf)->is_null()) {
    out.reset();
    return {};
  }
  if (auto n = json_i32(**leaf)) {
    out = *n;
    return {};
  }
  return refuse("calibration.json: pathfinding.REPATH_INTERVAL_TICKS is neither null nor an i32");
}

CalibResult read_preserve_target(const json::Value& doc, bool& on, PreserveTargetScope& scope) {
  constexpr std::string_view path = "targeting.LOGIC_PRESERVE_TARGET_IF_HIT_STARTED.value";
  auto leaf = calib_value_at(doc, path);
  if (!leaf) return refuse(std::move(leaf.error()));
  // A boolean sets `on` and the all-attackers scope, even when false, so a successful read always
  // writes both outputs.
  if (const bool* b = (*leaf)->as_bool()) {
    on = *b;
    scope = PreserveTargetScope::AllAttackers;
    return {};
  }
  if (const std::string* s = (*leaf)->as_string(); s != nullptr && *s == "projectile_attackers_only") {
    on = true;
    scope = PreserveTargetScope::ProjectileAttackersOnly;
    return {};
  }
  return refuse("calibration.json: " + std::string(path) + " is " + json::write_compact(**leaf) +
                ", not true, false or \"projectile_attackers_only\"");
}

CalibResult read_tower_cancel_range(const json::Value& doc, TowerCancelRange& out) {
  constexpr std::string_view path = "targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value";
  auto leaf = calib_value_at(doc, path);
  if (!leaf) return refuse(std::move(leaf.error()));
  if (const std::string* s = (*leaf)->as_string(); s != nullptr && *s == "global") {
    out = TowerCancelRange::global();
    return {};
  }
  // A non-negative count is multiplied by 18. For example, 2 gives beyond_by(36), while 200000000
  // overflows i32 and falls through to the refusal.
  if (auto n = non_negative_i32(**leaf)) {
    std::int32_t subtiles = 0;
    if (!__builtin_mul_overflow(*n, std::int32_t{18}, &subtiles)) {
      out = TowerCancelRange::beyond_by(subtiles);
      return {};
    }
  }
  return refuse("calibration.json: " + std::string(path) + " is " + json::write_compact(**leaf) +
                ", not \"global\" or a non-negative number of millitiles");
}

CalibResult read_dash_chain_cooldown(const json::Value& doc, OptI32& out) {
  constexpr std::string_view path = "combat.DASH_CHAIN_COOLDOWN.value";
  auto leaf = calib_value_at(doc, path);
  if (!leaf) return refuse(std::move(leaf.error()));
  // The string "none" clears the cooldown. A number, including 0, is kept as a value.
  if (const std::string* s = (*leaf)->as_string(); s != nullptr && *s == "none") {
    out.reset();
    return {};
  }
  if (auto n = non_negative_i32(**leaf)) {
    out = *n;
    return {};
  }
  return refuse(std::string(path) + ": not \"none\" or a number of ms: " +
                json::write_compact(**leaf));
}

CalibResult read_clone_hitpoints(const json::Value& doc, I32Pair& out) {
  auto hitpoints = calib_i32_at(doc, "spells.CLONE_HITPOINTS.value.hitpoints");
  if (!hitpoints) return refuse(std::move(hitpoints.error()));
  auto shield = calib_i32_at(doc, "spells.CLONE_HITPOINTS.value.shield");
  if (!shield) return refuse(std::move(shield.error()));
  // Hitpoints must be at least 1 and the shield at least 0. These ranges are tested only after
  // both members read, so a missing member is reported first.
  if (*hitpoints <= 0 || *shield < 0)
    return refuse("calibration.json: spells.CLONE_HITPOINTS {hitpoints " +
                  std::to_string(*hitpoints) + ", shield " + std::to_string(*shield) +
                  "} is not a copy's hitpoints");
  out = {*hitpoints, *shield};
  return {};
}

CalibResult read_unit_names(const json::Value& doc, std::string_view path, UnitNames& out) {
  const json::Value* v = calib_lookup(doc, path);
  const json::Array* array = v != nullptr ? v->as_array() : nullptr;
  // A missing path and a non-array value get the same refusal.
  if (array == nullptr) return refuse(std::string(path) + ": a list of unit names is required");
  // Names are collected locally and moved into `out` only after every entry passes, so a refusal
  // leaves `out` unchanged.
  UnitNames names;
  names.reserve(array->size());
  for (const json::Value& element : *array) {
    const std::string* s = element.as_string();
    if (s == nullptr) return refuse(std::string(path) + ": every entry is a unit name");
    names.push_back(*s);
  }
  out = std::move(names);
  return {};
}

CalibResult read_card_value_overrides(const json::Value& doc, CardValueList& out) {
  constexpr std::string_view path = "cards.CLIENT16402_VALUES.value.values";
  const json::Value* v = calib_lookup(doc, path);
  const json::Object* cards = v != nullptr ? v->as_object() : nullptr;
  if (cards == nullptr) return refuse(std::string(path) + ": an object of card names is required");
  CardValueList list;
  // Members are held in byte order of their names, so the list comes out in that order.
  for (const auto& [card, columns_value] : *cards) {
    const json::Object* columns = columns_value.as_object();
    if (columns == nullptr)
      return refuse(std::string(path) + "." + card + ": an object of column names is required");
    for (const auto& [column, value] : *columns) {
      const std::string at = std::string(path) + "." + card + "." + column;
      std::optional<CardValueColumn> which;
      // The matched index becomes the enum value. This holds only while kCardValueColumnNames
      // lists the names in CardValueColumn's order.
      for (std::size_t i = 0; i < kCardValueColumnNames.size(); ++i)
        if (column == kCardValueColumnNames[i]) which = static_cast<CardValueColumn>(i);
      if (!which)
        return refuse(at +
                      ": not a column the overlay replaces (Hitpoints, ProjectileDamage, "
                      "CrownTowerDamagePercent, AreaHitSpeed, AreaBuffTime)");
      auto n = json_i32(value);
      if (!n) return refuse(at + ": " + json::write_compact(value) + " is not an i32");
      // There is one entry per card and column, so a card with two columns yields two adjacent
      // entries.
      list.push_back(CardValue{card, *which, *n});
    }
  }
  out = std::move(list);
  return {};
}

CalibResult read_card_values_table(const json::Value& doc, std::string& out) {
  const json::Value* v = calib_lookup(doc, "cards.CLIENT16402_VALUES.value.table");
  const std::string* s = v != nullptr ? v->as_string() : nullptr;
  // An empty table string is refused just like a missing or non-string one.
  if (s == nullptr || s->empty())
    return refuse(
        "cards.CLIENT16402_VALUES.value.table: the version of the card table the values correct "
        "is required");
  out = *s;
  return {};
}

CalibResult read_pulsing_offsets(const json::Value& doc, NamedOffsets& out) {
  constexpr std::string_view path = "spells.PULSING_AREA_EFFECT.hit_speed_offset_ms";
  auto leaf = calib_value_at(doc, path);
  if (!leaf) return refuse(std::move(leaf.error()));
  const json::Object* cards = (*leaf)->as_object();
  if (cards == nullptr)
    return refuse("calibration.json: " + std::string(path) + ": an object of card names is required");
  NamedOffsets offsets;
  offsets.reserve(cards->size());
  for (const auto& [card, value] : *cards) {
    // Each card's offset must be a non-negative i32. Entries keep the object's member order, and
    // the first bad member refuses the whole key.
    auto n = non_negative_i32(value);
    if (!n)
      return refuse("calibration.json: " + std::string(path) + "." + card + ": " +
                    json::write_compact(value) + " is not an i32 of 0 or more");
    offsets.emplace_back(card, *n);
  }
  out = std::move(offsets);
  return {};
}

}  // namespace kobrant
