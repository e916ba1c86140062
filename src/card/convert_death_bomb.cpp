// A hitpoint-less building that waits out its deploy time and explodes where it lies: its
// explosion is the card's spell, a projectile of speed 0 whose hit is the death damage.
#include "card/block_builders.hpp"
#include "card/level_scaling.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Builds the CardDef of a building that attacks neither air nor ground and whose damage comes at
// its own position. The damage and radius fill the death-damage fields and also a SpellDef placed
// anywhere, holding a speed-0 projectile with one wave. Level data comes from level_table_of, and
// the rarity must be present. When with_death_spawn is set, the spawn is read through
// death_spawn_counts and recorded in out.uses under DeathSpawn.
std::expected<UnitConversion, std::string> convert_death_bomb(RawCard&& row, std::int32_t deploy_time_ms,
                                                              std::int32_t damage, std::int32_t radius,
                                                              bool with_death_spawn, BuffTable&, const LoadTables&) {
  const std::int32_t crown_pct = row.crown_tower_damage_percent.value_or(100);
  // The radius goes through x18 once and is shared by the death damage and the blast.
  const std::int32_t radius_st = x18(radius);
  // A row with no level_scaling passes a null pointer.
  auto levels = level_table_of(row.level_scaling ? &*row.level_scaling : nullptr);
  if (!levels) return std::unexpected(levels.error());
  // Rarity is checked after the level table, so a level error is the one reported when both are
  // wrong.
  if (!row.rarity) return std::unexpected(std::string("missing rarity"));

  UnitConversion out;
  CardDef& d = out.def;
  d.name = row.name;
  d.unit_name = row.name;
  d.rarity = *row.rarity;
  d.kind = CardKind::Building;
  d.attacks_air = false;
  d.attacks_ground = false;
  d.deploy_time_ms = deploy_time_ms;
  // A missing collision radius gives 0.
  d.collision_radius = row.collision_radius_milli ? x18(*row.collision_radius_milli) : 0;
  d.death_damage = damage;
  d.death_damage_radius = radius_st;
  d.crown_tower_damage_percent = crown_pct;
  d.level_table = std::move(levels->level_table);
  d.level_base = levels->level_base;

  // A pushback of zero is accepted; only a negative one is refused.
  if (row.death_pushback_milli && *row.death_pushback_milli < 0)
    return std::unexpected(text::fmt("death_pushback_milli {} < 0", *row.death_pushback_milli));
  d.death_pushback = row.death_pushback_milli ? x18(*row.death_pushback_milli) : 0;

  if (with_death_spawn) {
    auto spawn = death_spawn_counts(row.death_spawn);
    if (!spawn) return std::unexpected(spawn.error());
    // death_spawn_counts may succeed with nothing in it, and that is an error here because the
    // caller asked for a spawn.
    if (!*spawn) return std::unexpected(std::string("a container's death_spawn block names no DeathSpawnCharacter"));
    d.death_spawn = (*spawn)->first;
    d.death_spawn_pushback = row.death_spawn_pushback.value_or(false);
    out.uses.emplace_back(UnitUse::of(UnitUse::DeathSpawn), std::move((*spawn)->second));
  }

  SpellHit hit;
  hit.damage = damage;
  hit.crown_pct = crown_pct;
  hit.radius = radius_st;
  // The blast hits both air and ground unless the row says otherwise, even though the building
  // itself targets neither.
  hit.hits_air = row.attacks_air.value_or(true);
  hit.hits_ground = row.attacks_ground.value_or(true);
  hit.only_enemies = true;
  shape::Projectile blast;
  blast.speed = 0;
  blast.hit = hit;
  // One wave with no interval between waves.
  blast.waves = 1;
  blast.wave_interval_ms = 0;
  d.spell = SpellDef{SpellShape(std::move(blast)), PlacementAnywhere{}};
  return out;
}

}  // namespace kobrant
