/*
 * Turns single raw blocks of a unit row into definitions, or into a refusal string naming the
 * column or block that cannot be simulated. The blocks are an action graph, a building's columns,
 * an underground walk, a spell projectile and a column value. Several helpers return an empty
 * result when the block is simply absent, so the caller can tell "nothing here" apart from
 * "something unsupported". The two projectile readers deserialize a copy of a JSON value as a
 * spell projectile, and deploy_projectile_of builds its damage through projectile_hit.
 */
#include "card/convert_unit_helpers.hpp"

#include <limits>

#include "cardtable/raw_spell_projectile.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Only a present graph whose mechanic flag is true is refused; a missing flag counts as false. For
// class types A and B and one spawn S the message ends in "(A, B; spawns S)". With no spawns it
// ends in "(A, B)".
std::optional<std::string> graph_refusal(const std::optional<RawActionGraph>& graph, std::string_view subject) {
  if (!graph || !graph->mechanic.value_or(false)) return std::nullopt;
  std::string spawns;
  if (!graph->spawns.empty()) spawns = "; spawns " + text::join(graph->spawns, ", ");
  return text::fmt("{} runs an action graph this loader does not read ({}{})", subject,
                   text::join(graph->class_types, ", "), spawns);
}

BombShape bomb_shape_of(const RawCard& r) {
  // Every listed condition must hold for the row to count as a container, and any single one
  // failing gives the empty shape. Combat columns must be absent, not merely zero, except speed
  // and shield hitpoints, where zero also passes. A null projectile passes too, and deploy time
  // must be above 0.
  const bool container =
      r.kind == CardKind::Building && !r.hitpoints && !r.damage && !r.hit_speed_ms && !r.range_milli &&
      !r.lifetime_ms && r.speed.value_or(0) == 0 && r.shield_hitpoints.value_or(0) == 0 &&
      (!r.projectile || r.projectile->is_null()) && !r.spawner && !r.death_spawn_projectile &&
      !r.deploy_area_effect && !r.spawn_area_object && !r.action_graph && !r.spawn_pathfind && !r.charge &&
      !r.jump && !r.buff_on_damage && !r.second_summon && !r.hides_when_not_attacking.value_or(false) &&
      !r.kamikaze.value_or(false) && r.deploy_time_ms.value_or(0) > 0;
  if (!container) return {};
  // A bomb needs death damage and radius both above 0 and no death area. A death spawn does not
  // block it and is only recorded. *r.deploy_time_ms exists because the container test required it
  // above 0.
  if (r.death_damage.value_or(0) > 0 && r.death_damage_radius_milli.value_or(0) > 0 && !r.death_area_effect)
    return {BombShape::Bomb{*r.deploy_time_ms, *r.death_damage, *r.death_damage_radius_milli, r.death_spawn.has_value()}};
  // A bottle needs a death area with the death damage, radius and spawn columns all absent. A
  // death damage present as 0 alongside an area therefore matches neither case.
  if (!r.death_damage && !r.death_damage_radius_milli && r.death_area_effect && !r.death_spawn)
    return {BombShape::Bottle{*r.death_area_effect, *r.deploy_time_ms}};
  // Any other mix, such as death damage with no radius, gives the empty shape.
  return {};
}

std::expected<std::pair<std::optional<SpawnPathfindDef>, std::optional<std::string>>, std::string> spawn_pathfind_of(
    const std::optional<RawSpawnPathfind>& block, bool can_deploy_on_enemy_side) {
  // A block with neither a morph nor a speed means no underground walk and no refusal.
  if (!block || (!block->morph && !block->speed)) return std::pair{std::nullopt, std::nullopt};
  // A morph with no speed reaches this refusal, because the absent speed reads as 0. The speed is
  // checked before the enemy-side flag, so a row failing both reports the speed.
  if (block->speed.value_or(0) <= 0)
    return std::unexpected(text::fmt("{} travels underground with SpawnPathfindSpeed {}, not a positive speed",
                                     "the unit", text::opt(block->speed)));
  if (!can_deploy_on_enemy_side)
    return std::unexpected(text::fmt(
        "{} travels underground to the tap (SpawnPathfindSpeed {}) without CanDeployOnEnemySide, a territory not simulated",
        "the unit", text::opt(block->speed)));
  SpawnPathfindDef def{*block->speed, std::nullopt};
  // The morph row is left kUnresolved here, and the morph name goes back to the caller as the
  // pair's second member.
  if (block->morph) def.morph = kUnresolved;
  return std::pair{std::optional{def}, block->morph};
}

// Gives nullopt both when the value does not read as a spell projectile and when it is anything
// but a plain scatter, with no reason attached.
std::optional<SparkDef> spark_of(const json::Value& value) {
  json::Value copy = value;
  auto read = RawSpellProjectile::deserialize_value(std::move(copy));
  if (!read) return std::nullopt;
  const RawSpellProjectile& p = *read;
  // Only the scatter values "Line" and "Circle" qualify.
  const bool scatter = p.scatter && (*p.scatter == "Line" || *p.scatter == "Circle");
  // Any spawn, target cap, graph, pushback or non-null buff rules the spark out. Count, speed,
  // range and radius must each be above 0, and damage must be present.
  if (!scatter || p.spawn_character || p.spawn_projectile || p.spawn_area_effect_object || p.maximum_targets ||
      p.action_graph || p.pushback_milli.value_or(0) > 0 || (p.target_buff && !p.target_buff->is_null()) ||
      p.spawn_count.value_or(0) <= 0 || p.speed.value_or(0) <= 0 || !p.damage ||
      p.projectile_range_milli.value_or(0) <= 0 || p.projectile_radius_milli.value_or(0) <= 0)
    return std::nullopt;
  // Crown-tower percent defaults to 100 and the three flags default to false. Range and radius go
  // through x18 from their milli columns.
  return SparkDef{*p.spawn_count,
                  *p.speed,
                  *p.damage,
                  p.crown_tower_damage_percent.value_or(100),
                  x18(*p.projectile_range_milli),
                  x18(*p.projectile_radius_milli),
                  p.aoe_to_air.value_or(false),
                  p.aoe_to_ground.value_or(false),
                  p.only_enemies.value_or(false)};
}

// Precondition: damage and radius_milli are both present, since both are dereferenced unchecked.
// deploy_projectile_of checks each before calling.
SpellHit projectile_hit(const RawSpellProjectile& p) {
  SpellHit hit;
  hit.damage = *p.damage;
  hit.crown_pct = p.crown_tower_damage_percent.value_or(100);
  hit.radius = x18(*p.radius_milli);
  hit.hits_air = p.aoe_to_air.value_or(false);
  hit.hits_ground = p.aoe_to_ground.value_or(false);
  hit.only_enemies = p.only_enemies.value_or(false);
  // Knockback is set only for a positive pushback; pushback_all defaults to false.
  if (p.pushback_milli.value_or(0) > 0) hit.knockback = KnockbackDef{x18(*p.pushback_milli), p.pushback_all.value_or(false)};
  return hit;
}

// Refusals come in a fixed order: read error, action graph, extras, no damage, then no radius. The
// first that applies is the one reported.
std::expected<SpellDef, std::string> deploy_projectile_of(const json::Value& value) {
  json::Value copy = value;
  auto read = RawSpellProjectile::deserialize_value(std::move(copy));
  if (!read) return std::unexpected("deploy_projectile: " + read.error());
  const RawSpellProjectile& p = *read;
  // An unnamed projectile gives messages with an empty name.
  const std::string name = p.name.value_or("");
  if (auto r = graph_refusal(p.action_graph, "deploy projectile " + name)) return std::unexpected(*r);
  if (p.spawn_character || p.spawn_projectile || p.spawn_area_effect_object || p.maximum_targets ||
      (p.target_buff && !p.target_buff->is_null()))
    return std::unexpected(text::fmt(
        "deploy projectile {} with a spawn, a target cap, an area effect or a buff is not simulated", name));
  if (!p.damage) return std::unexpected(text::fmt("deploy projectile {} carries no damage", name));
  if (p.radius_milli.value_or(0) <= 0)
    return std::unexpected(text::fmt("deploy projectile {} deals damage but has no radius", name));
  SpellHit hit = projectile_hit(p);
  shape::Projectile proj;
  // An absent or non-positive speed is stored as 0.
  proj.speed = p.speed.value_or(0) > 0 ? *p.speed : 0;
  proj.hit = hit;
  return SpellDef{SpellShape(std::move(proj)), PlacementAnywhere{}};
}

// An absent value passes as 0. A value of -5 for column "C" is refused as "C -5 < 0".
std::expected<std::int32_t, std::string> negative_refusal(std::optional<std::int32_t> value, std::string_view column) {
  const std::int32_t v = value.value_or(0);
  if (v < 0) return std::unexpected(text::fmt("{} {} < 0", column, v));
  return v;
}

std::expected<std::int32_t, std::string> count_refusal(const json::Value* object, std::string_view member) {
  // A missing or non-object row, or a missing or null member, both give the default count of 1.
  if (!object || !object->as_object()) return 1;
  const json::Value* v = object->find(member);
  if (!v || v->is_null()) return 1;
  // Accepted only when as_uint reads the value and it lies in 1..INT32_MAX, so the cast cannot
  // overflow. 0, 2^31 and any value as_uint does not read are refused, with the value written as
  // compact JSON.
  if (const auto* u = v->as_uint(); u && *u >= 1 && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return static_cast<std::int32_t>(*u);
  return std::unexpected(text::fmt("{} {} is not a count of at least 1", member, json::write_compact(*v)));
}

// Prefixes a projectile read error so the refusal names where it came from.
std::string projectile_refusal(std::string_view error) { return "projectile: " + std::string(error); }

}  // namespace kobrant
