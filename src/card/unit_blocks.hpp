/*
 * Three plain records describe the units a unit spawns periodically, attaches, or releases on
 * death. Each names its unit by a CardRow starting at kUnresolved, with a count of 1 and radii in
 * subtiles. Each has defaulted equality and a dbg::Decl listing every field in declaration order
 * for debug text.
 */
#pragma once
// Blocks through which a unit puts further units down: a periodic spawner, riders attached
// from the first tick, and the units released on death.
#include <cstdint>
#include <optional>
#include <utility>

#include "card/card_row.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

// Columns is a SpawnerDef's default source, and the names at this enum's dbg::Decl follow this
// order.
enum class SpawnSource : std::uint8_t { Columns, ActionInterval };

struct SpawnerDef {
  CardRow unit = kUnresolved;
  std::int32_t number = 1;
  std::int32_t interval_ms = 0;
  std::optional<std::int32_t> start_time_ms;
  // Defaults to 1, not 0, unlike interval_ms.
  std::int32_t pause_time_ms = 1;
  std::optional<std::int32_t> limit;
  std::optional<std::int32_t> radius;  // subtiles
  SpawnSource source = SpawnSource::Columns;
  std::optional<std::pair<std::int32_t, std::int32_t>> to_location;
  std::optional<std::int32_t> emit_deploy_ms;
  std::optional<std::int32_t> below_hp_pct;
  friend bool operator==(const SpawnerDef&, const SpawnerDef&) = default;
};

struct AttachDef {
  CardRow unit = kUnresolved;
  std::int32_t number = 1;
  std::optional<std::int32_t> radius;  // subtiles
  friend bool operator==(const AttachDef&, const AttachDef&) = default;
};

// Differs from AttachDef only by its optional deploy_time_ms and by calling its count count rather
// than number.
struct DeathSpawnDef {
  CardRow unit = kUnresolved;
  std::int32_t count = 1;
  std::optional<std::int32_t> radius;  // subtiles
  std::optional<std::int32_t> deploy_time_ms;
  friend bool operator==(const DeathSpawnDef&, const DeathSpawnDef&) = default;
};

template <>
struct dbg::Decl<SpawnSource> {
  static constexpr auto value = dbg::names<SpawnSource>("Columns", "ActionInterval");
};

template <>
struct dbg::Decl<SpawnerDef> {
  using R = SpawnerDef;
  static constexpr auto value = dbg::record<R>("SpawnerDef", KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(number),
      KOBRANT_DEBUG_FIELD(interval_ms), KOBRANT_DEBUG_FIELD(start_time_ms), KOBRANT_DEBUG_FIELD(pause_time_ms),
      KOBRANT_DEBUG_FIELD(limit), KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(source),
      KOBRANT_DEBUG_FIELD(to_location), KOBRANT_DEBUG_FIELD(emit_deploy_ms), KOBRANT_DEBUG_FIELD(below_hp_pct));
};

template <>
struct dbg::Decl<AttachDef> {
  using R = AttachDef;
  static constexpr auto value = dbg::record<R>("AttachDef", KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(number),
      KOBRANT_DEBUG_FIELD(radius));
};

template <>
struct dbg::Decl<DeathSpawnDef> {
  using R = DeathSpawnDef;
  static constexpr auto value = dbg::record<R>("DeathSpawnDef", KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(count), KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(deploy_time_ms));
};

}  // namespace kobrant
