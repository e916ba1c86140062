// A unit's death projectile: a projectile that flies from where the unit died, hits and may
// release units where it lands.
#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/convert_unit_helpers.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Converts a unit's death projectile row into a SpellConversion: a projectile SpellDef placed
// anywhere, plus the units it releases. After graph_refusal, rows with a chained projectile, a
// target cap or an area effect are refused. A non-null TargetBuff is read and timed through
// timed_buff_of and requires damage. Damage needs a positive radius and becomes the hit through
// projectile_hit. A spawned character becomes a SpawnDef together with a DeathProjectileRelease
// use that names it, and a row with neither damage nor a spawn is refused.
std::expected<SpellConversion, std::string> death_projectile_of(const RawSpellProjectile& p, BuffTable& table,
                                                                const LoadTables&) {
  using std::unexpected;
  const std::string n = p.name.value_or("");
  const std::string l = text::fmt("death projectile {}", n);
  if (auto r = graph_refusal(p.action_graph, l)) return unexpected(*r);
  if (p.spawn_projectile || p.maximum_targets || p.spawn_area_effect_object)
    return unexpected(text::fmt(
        "death projectile {} with a chained projectile, a target cap or an area effect is not simulated", n));
  std::optional<BuffApply> buff;
  if (p.target_buff && !p.target_buff->is_null()) {
    // The buff JSON is copied because deserialize_value consumes its argument.
    json::Value copy = *p.target_buff;
    auto raw = RawBuff::deserialize_value(std::move(copy));
    if (!raw) return unexpected(text::fmt("death projectile {} TargetBuff: {}", n, raw.error()));
    auto b = timed_buff_of(table, *raw, p.buff_time_ms, l);
    if (!b) return unexpected(b.error());
    // The buff is converted before damage is checked, so a broken buff is reported ahead of a
    // missing damage.
    if (!p.damage) return unexpected(text::fmt("death projectile {} carries a TargetBuff and no damage; not simulated", n));
    buff = *b;
  }
  shape::Projectile proj;
  // A missing speed gives 0.
  proj.speed = p.speed.value_or(0);
  if (p.damage) {
    if (p.radius_milli.value_or(0) <= 0)
      return unexpected(text::fmt("death projectile {} deals damage but has no radius", n));
    SpellHit hit = projectile_hit(p);
    // buff is only set when damage exists, so it always lands on a real hit.
    hit.buff = buff;
    proj.hit = hit;
  }
  std::vector<NamedUse> uses;
  if (!p.spawn_character) {
    if (!p.damage) return unexpected(text::fmt("death projectile {} neither deals damage nor releases a unit", n));
  } else {
    // The count defaults to 1 and the deploy time to 0; a count of zero or less, or a negative
    // deploy time, is refused.
    const std::int32_t count = p.spawn_character_count.value_or(1);
    if (count <= 0 || p.spawn_character_deploy_time_ms.value_or(0) < 0)
      return unexpected(text::fmt("death projectile {}: SpawnCharacterCount {} / SpawnCharacterDeployTime {} out of range",
                                  n, count, text::opt(p.spawn_character_deploy_time_ms)));
    // The SpawnDef's first field is kUnresolved; the character's name goes into uses.
    proj.spawn = SpawnDef{kUnresolved, count, p.spawn_character_deploy_time_ms.value_or(0),
                          p.spawn_character_level_index};
    uses.emplace_back(UnitUse::of(UnitUse::DeathProjectileRelease), *p.spawn_character);
  }
  return SpellConversion{SpellDef{SpellShape(std::move(proj)), PlacementAnywhere{}}, std::move(uses)};
}

}  // namespace kobrant
