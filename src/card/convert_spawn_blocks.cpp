// The spawner, attached-rider and death-spawn blocks of a row. Each leaves its unit unresolved
// and hands the unit's name back; the load binds the row once the unit has loaded.
#include "card/block_builders.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Without SpawnCharacter, any written Spawn* column is refused; a block with none of them yields
// nothing.
Block<std::pair<SpawnerDef, std::string>> spawner_of(const std::optional<RawSpawner>& block) {
  if (!block) return std::nullopt;
  const RawSpawner& b = *block;
  if (!b.character) {
    if (b.number || b.interval_ms || b.start_time_ms || b.pause_time_ms || b.limit || b.radius_milli)
      return std::unexpected(std::string("spawner block with Spawn* columns but no SpawnCharacter"));
    return std::nullopt;
  }
  const std::string& who = *b.character;
  // A character with neither cadence column names a unit but no spawner.
  if (!b.number && !b.pause_time_ms) return std::nullopt;
  // With only one of SpawnNumber and SpawnPauseTime written, the missing one is named.
  if (!b.number) return std::unexpected(text::fmt("spawner {}: no SpawnNumber", who));
  if (!b.pause_time_ms) return std::unexpected(text::fmt("spawner {}: no SpawnPauseTime", who));
  // An absent SpawnInterval counts as 0.
  const std::int32_t interval = b.interval_ms.value_or(0);
  // SpawnNumber and SpawnPauseTime must be above zero, and so must SpawnLimit when written. The
  // interval, and the start time and radius when written, only must not be negative. One message
  // reports every value at once.
  if (*b.number <= 0 || *b.pause_time_ms <= 0 || interval < 0 || (b.start_time_ms && *b.start_time_ms < 0) ||
      (b.limit && *b.limit <= 0) || (b.radius_milli && *b.radius_milli < 0))
    return std::unexpected(text::fmt(
        "spawner {}: SpawnNumber {} / SpawnPauseTime {} / SpawnInterval {} / SpawnStartTime {} / SpawnLimit {} / "
        "SpawnRadius {} out of range",
        who, *b.number, *b.pause_time_ms, interval, text::opt(b.start_time_ms), text::opt(b.limit),
        text::opt(b.radius_milli)));
  SpawnerDef d;
  // The unit stays unresolved; the name is returned beside the definition for the later binding.
  d.unit = kUnresolved;
  d.number = *b.number;
  d.interval_ms = interval;
  d.start_time_ms = b.start_time_ms;
  d.pause_time_ms = *b.pause_time_ms;
  d.limit = b.limit;
  if (b.radius_milli) d.radius = x18(*b.radius_milli);
  d.source = SpawnSource::Columns;
  return std::pair{d, who};
}

// Takes a block that must exist, unlike the optional blocks the other builders take. An attached
// rider with any cadence column is refused.
std::expected<std::pair<AttachDef, std::string>, std::string> convert_attach(const RawSpawner& b) {
  if (!b.character) return std::unexpected(std::string("an attached-rider block with no SpawnCharacter"));
  const std::string& who = *b.character;
  if (b.interval_ms || b.start_time_ms || b.pause_time_ms || b.limit)
    return std::unexpected(text::fmt(
        "attached rider {}: a periodic cadence (SpawnPauseTime, SpawnInterval, SpawnStartTime or SpawnLimit) is not "
        "simulated",
        who));
  if (!b.number || *b.number <= 0) return std::unexpected(text::fmt("attached rider {}: no SpawnNumber", who));
  const std::int32_t number = *b.number;
  AttachDef d;
  d.number = number;
  // Here a written SpawnRadius must be above zero, where the spawner accepts zero. A radius allows
  // up to 8 riders. For example, SpawnNumber 3 with radius 500 passes, but SpawnNumber 3 with no
  // radius is refused.
  if (b.radius_milli) {
    if (*b.radius_milli <= 0)
      return std::unexpected(text::fmt("attached rider {}: SpawnRadius {} out of range", who, *b.radius_milli));
    d.radius = x18(*b.radius_milli);
    if (number > 8) return std::unexpected(text::fmt("attached rider {}: SpawnNumber {} out of range", who, number));
  } else if (number != 1) {
    return std::unexpected(text::fmt(
        "attached rider {}: {} riders on one mount (SpawnNumber {}) with no SpawnRadius is not simulated", who, number,
        number));
  }
  return std::pair{d, who};
}

Block<std::pair<DeathSpawnDef, std::string>> death_spawn_counts(const std::optional<RawDeathSpawn>& block) {
  if (!block) return std::nullopt;
  const RawDeathSpawn& b = *block;
  // Without DeathSpawnCharacter, any written DeathSpawn* column is refused; a block with none of
  // them yields nothing.
  if (!b.character) {
    if (b.count || b.radius_milli || b.deploy_time_ms)
      return std::unexpected(std::string("death_spawn block with DeathSpawn* columns but no DeathSpawnCharacter"));
    return std::nullopt;
  }
  // An absent DeathSpawnCount counts as 1. A written radius or deploy time of zero passes; only
  // negative values are refused.
  const std::int32_t count = b.count.value_or(1);
  if (count < 1 || (b.radius_milli && *b.radius_milli < 0) || (b.deploy_time_ms && *b.deploy_time_ms < 0))
    return std::unexpected(text::fmt(
        "death_spawn {}: DeathSpawnCount {} / DeathSpawnRadius {} / DeathSpawnDeployTime {} out of range",
        *b.character, count, text::opt(b.radius_milli), text::opt(b.deploy_time_ms)));
  DeathSpawnDef d;
  d.count = count;
  if (b.radius_milli) d.radius = x18(*b.radius_milli);
  d.deploy_time_ms = b.deploy_time_ms;
  return std::pair{d, *b.character};
}

}  // namespace kobrant
