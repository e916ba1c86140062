#pragma once
// Small rules the card load and the evolution and hero-form loaders share: tests of whether a
// row's data is one the simulation runs, lookups by name and the texts of refused parts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/buff_def.hpp"
#include "card/card_db.hpp"
#include "card/card_def.hpp"

namespace kobrant {

// An attached rider does nothing on the board of its own but, at most, leave one unit where it
// dies. `other_things`: it puts down another unit than its death spawn, or leaves an area or a
// projectile.
std::optional<std::string> rider_shape(const CardDef& rider, bool other_things, std::string_view row_name);

// A present list of entries all at least 1, or nothing.
std::optional<std::vector<std::int32_t>> positive_list(const std::optional<std::vector<std::int32_t>>& list);

// The refused hero-form row of a card: the entry labelled with the name followed by "_hero".
const Refusal* hero_row_of(const std::vector<Refusal>& refused_hero_forms, std::string_view card_name);

// The spawner when it is the base's interval spawn the furnace describes, else nothing. The
// furnace is the evolution row's raw block (start_counter_at_ms, interval_ms, deploy_time_ms,
// mirrored_x, mirrored_y).
template <class Furnace>
std::optional<SpawnerDef> keep_if_matches(const std::optional<SpawnerDef>& spawner, const Furnace& furnace) {
  if (!spawner || spawner->source != SpawnSource::ActionInterval) return std::nullopt;
  if (spawner->start_time_ms != furnace.start_counter_at_ms) return std::nullopt;
  if (!furnace.interval_ms || *furnace.interval_ms != spawner->pause_time_ms) return std::nullopt;
  const bool mirrored = furnace.mirrored_x && furnace.mirrored_y;
  if (spawner->to_location.has_value() != mirrored) return std::nullopt;
  if (mirrored && *spawner->to_location != std::pair{*furnace.mirrored_x, *furnace.mirrored_y}) return std::nullopt;
  if (spawner->emit_deploy_ms != furnace.deploy_time_ms) return std::nullopt;
  return spawner;
}

std::optional<std::string> name_or_default(const std::optional<std::string>& name,
                                           const std::optional<std::string>& fallback);

// Whether a name lookup found a troop row, or a row that is not summon-only.
bool is_troop_row(std::optional<CardRow> found, const std::vector<CardDef>& cards);
bool is_not_summon_only(std::optional<CardRow> found, const std::vector<CardDef>& cards);

// A drill's waves: true when some wave is not one or two entries of -1 or 1.
bool has_non_unit_entry(const std::vector<std::vector<std::int32_t>>& waves);

template <class Entry>
std::optional<std::size_t> position_of_name(const std::vector<Entry>& entries, std::string_view name) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].name == name) return i;
  return std::nullopt;
}

// Node kinds outside what an army unit's graph, a spear form's members, or a block may use.
bool is_unsupported_action(const std::vector<std::string>& kinds);
bool has_unread_spear_action(const std::vector<std::string>& kinds);
bool name_not_in(const std::vector<std::string>& kinds, const std::vector<std::string>& accepted);

// Whether some member card's name is already loaded.
bool loaded_name_filter(const std::vector<CardDef>& members, const std::map<std::string, CardRow>& names);

// The ScheduledArea at the end of a shape's chain.
const shape::ScheduledArea* shape_leaf(const SpellShape& shape);

// A buff that changes nothing the slots act on (invisibility and shares do not count).
bool is_blank_block(const BuffDef& buff);

// Names in ascending byte order, a shorter name before its extensions; stable.
std::vector<std::string> sorted_names(std::vector<std::string> names);

std::string enchant_refusal(std::string_view reason);
std::string idle_buff_refusal(std::string_view buff_name, std::string_view reason);
std::string transform_refusal(std::string_view reason);

}  // namespace kobrant
