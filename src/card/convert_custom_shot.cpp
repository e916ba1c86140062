// A unit's different first shot, looked up by name in the card table's projectiles.
#include "card/block_builders.hpp"
#include "card/convert_unit_helpers.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Builds a unit's custom first shot from the card table's projectiles map. The named record is
// copied, read as a RawSpellProjectile and checked by graph_refusal and by a list of refused
// mechanics. Its speed, damage, radius, air and ground flags and crown share then go into a
// CustomShotDef. Every failure returns a message that names the projectile.
std::expected<CustomShotDef, std::string> custom_first_projectile_of(
    std::string_view name, const std::map<std::string, json::Value>& projectiles) {
  const auto it = projectiles.find(std::string(name));
  // The error also reports how many records the map holds.
  if (it == projectiles.end())
    return std::unexpected(text::fmt("CustomFirstProjectile {} has no projectiles record in cards.json (the file lists {})",
                                     name, projectiles.size()));
  // The record is copied because deserialize_value consumes its argument, which leaves the shared
  // map untouched.
  json::Value copy = it->second;
  auto read = RawSpellProjectile::deserialize_value(std::move(copy));
  if (!read) return std::unexpected(text::fmt("CustomFirstProjectile {}: {}", name, read.error()));
  const RawSpellProjectile& p = *read;
  if (auto refused = graph_refusal(p.action_graph, text::fmt("CustomFirstProjectile {}", name)))
    return std::unexpected(std::move(*refused));
  // A null target buff counts as absent, and a pushback of zero or less passes.
  if (p.spawn_character || p.spawn_area_effect_object || p.spawn_projectile || p.maximum_targets ||
      p.pushback_milli.value_or(0) > 0 || (p.target_buff && !p.target_buff->is_null()))
    return std::unexpected(text::fmt(
        "CustomFirstProjectile {} carries a spawn, a target cap, a pushback or a buff; not simulated", name));
  // A missing speed, or one of zero or less, is refused, so the speed read below always holds a
  // value.
  if (p.speed.value_or(0) <= 0) return std::unexpected(text::fmt("CustomFirstProjectile {} without speed", name));
  CustomShotDef d;
  d.speed = *p.speed;
  d.damage = p.damage.value_or(0);
  // The defaults are radius 0, both hit flags false and a crown share of 100.
  d.radius = p.radius_milli ? x18(*p.radius_milli) : 0;
  d.hits_air = p.aoe_to_air.value_or(false);
  d.hits_ground = p.aoe_to_ground.value_or(false);
  d.crown_pct = p.crown_tower_damage_percent.value_or(100);
  return d;
}

}  // namespace kobrant
