// A spell card: a definition whose only mechanic is its effect, a projectile volley, a rolling
// log, an area, a summon, a Mirror or a variant play.
#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/convert_unit_helpers.hpp"
#include "card/level_scaling.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

namespace {

using std::unexpected;

// The spell is kept to its own side only when it is SpellAsDeploy and not CanDeployOnEnemySide.
// CanPlaceOnBuildings is carried into that placement.
Placement spell_placement(const RawSpell& s) {
  if (flag(s.spell_as_deploy) && !flag(s.can_deploy_on_enemy_side))
    return PlacementTroopTerritory{flag(s.can_place_on_buildings)};
  return PlacementAnywhere{};
}

// Only a positive PushBack gives knockback, together with the projectile's PushbackAll flag.
std::optional<KnockbackDef> knockback_of(const RawSpellProjectile& p) {
  if (p.pushback_milli.value_or(0) > 0) return KnockbackDef{x18(*p.pushback_milli), flag(p.pushback_all)};
  return std::nullopt;
}

using Effect = std::expected<std::pair<SpellDef, std::vector<NamedUse>>, std::string>;

// A log: the projectile flies, its rolling part rolls on and strikes a band.
Effect rolling_path(const RawSpell& s, const RawSpellProjectile& p, const RawSpellProjectile& r, const std::string& l,
                    const std::string& l2) {
  // The airborne projectile p carries nothing; the rolling projectile r does the damage.
  // SpellAsDeploy is required, so placement below depends only on CanDeployOnEnemySide.
  if (!flag(s.spell_as_deploy))
    return unexpected(text::fmt("{} releases {} but the spell is not SpellAsDeploy", l, l2));
  if (p.damage || p.spawn_character) return unexpected(text::fmt("airborne {} carries damage or units; not simulated", l));
  if (r.projectile_range_milli.value_or(0) <= 0)
    return unexpected(text::fmt("{} has no ProjectileRange: not a rolling projectile", l2));
  if (r.maximum_targets || r.spawn_projectile || (r.target_buff && !r.target_buff->is_null()))
    return unexpected(text::fmt("rolling {} with targets / a second projectile / buffs is not simulated", l2));
  std::vector<NamedUse> uses;
  std::optional<SpawnDef> spawn;
  if (r.spawn_character) {
    // An absent SpawnCharacterCount counts as 1 here, whereas the volley path requires a written
    // count.
    const std::int32_t count = r.spawn_character_count.value_or(1);
    if (count <= 0) return unexpected(text::fmt("rolling {}: SpawnCharacterCount {} out of range", l2, count));
    spawn = SpawnDef{kUnresolved, count, r.spawn_character_deploy_time_ms, r.spawn_character_level_index};
    uses.emplace_back(UnitUse::of(UnitUse::Spell), *r.spawn_character);
  }
  if (!r.damage) return unexpected(text::fmt("rolling {} without damage", l2));
  if (r.speed.value_or(0) <= 0) return unexpected(text::fmt("rolling {} without speed", l2));
  if (r.projectile_radius_milli.value_or(0) <= 0) return unexpected(text::fmt("rolling {} without ProjectileRadius", l2));
  shape::Rolling roll;
  roll.airborne_speed = *p.speed;
  // An absent MinDistance and ProjectileRadiusY both default to 0.
  roll.airborne_min_distance = x18(p.min_distance_milli.value_or(0));
  roll.speed = *r.speed;
  roll.range = x18(*r.projectile_range_milli);
  roll.half_width = x18(*r.projectile_radius_milli);
  roll.half_depth = x18(r.projectile_radius_y_milli.value_or(0));
  roll.hit.damage = *r.damage;
  roll.hit.crown_pct = r.crown_tower_damage_percent.value_or(100);
  roll.hit.hits_air = flag(r.aoe_to_air);
  roll.hit.hits_ground = flag(r.aoe_to_ground);
  roll.hit.only_enemies = flag(r.only_enemies);
  roll.hit.knockback = knockback_of(r);
  roll.spawn = std::move(spawn);
  Placement placement = flag(s.can_deploy_on_enemy_side) ? Placement(PlacementAnywhere{})
                                                          : Placement(PlacementTroopTerritory{flag(s.can_place_on_buildings)});
  return std::pair{SpellDef{SpellShape(std::move(roll)), placement}, std::move(uses)};
}

// One or more projectiles per wave, each wave landing on the cast point.
Effect volley_path(const RawSpell& s, const RawSpellProjectile& p, const std::optional<BuffApply>& buff,
                   const std::string& l, const std::string& pn) {
  // With one projectile, the hit uses the projectile's Radius. With two or more, it uses the
  // spell's Radius. For example, MultipleProjectiles 3 with spell Radius 3000 gives each hit
  // radius 3000 and ignores the projectile's own.
  const std::int32_t count = s.multiple_projectiles.value_or(1);
  if (count < 1) return unexpected(text::fmt("MultipleProjectiles {} out of range", count));
  std::optional<SpellHit> hit;
  if (p.damage) {
    SpellHit h;
    h.damage = *p.damage;
    h.crown_pct = p.crown_tower_damage_percent.value_or(100);
    if (count < 2) {
      if (p.radius_milli.value_or(0) <= 0)
        return unexpected(text::fmt("projectile {} deals damage but has no radius", pn));
      h.radius = x18(*p.radius_milli);
    } else {
      // The whole volley spreads over the spell's disc.
      if (s.radius_milli.value_or(0) <= 0)
        return unexpected(text::fmt("projectile {}: a volley of {} with no spell Radius to spread over", pn, count));
      h.radius = x18(*s.radius_milli);
    }
    h.hits_air = flag(p.aoe_to_air);
    h.hits_ground = flag(p.aoe_to_ground);
    h.only_enemies = flag(p.only_enemies);
    h.knockback = knockback_of(p);
    h.buff = buff;
    hit = h;
  } else if (!p.spawn_character) {
    return unexpected(text::fmt("projectile {} neither deals damage nor spawns units", pn));
  }
  std::vector<NamedUse> uses;
  std::optional<SpawnDef> spawn;
  if (p.spawn_character) {
    if (p.spawn_character_count.value_or(0) <= 0)
      return unexpected(text::fmt("{} spawns {} with no count", l, *p.spawn_character));
    spawn = SpawnDef{kUnresolved, *p.spawn_character_count, p.spawn_character_deploy_time_ms,
                     p.spawn_character_level_index};
    uses.emplace_back(UnitUse::of(UnitUse::Spell), *p.spawn_character);
  }
  // Waves default to 1 and the interval to 0. A zero interval passes, but zero waves do not.
  const std::int32_t waves = s.projectile_waves.value_or(1);
  const std::int32_t interval = s.projectile_wave_interval_ms.value_or(0);
  if (waves <= 0 || interval < 0)
    return unexpected(text::fmt("ProjectileWaves {} / interval {} out of range", waves, interval));
  // Read before spawn is moved into the projectile shape.
  const bool releases = spawn.has_value();
  // *p.speed relies on projectile_path having refused a missing or zero Speed.
  shape::Projectile proj{*p.speed, hit, waves, interval, std::move(spawn)};
  Placement placement = PlacementAnywhere{};
  // Own-side placement takes precedence. Otherwise, a volley that releases units may land anywhere
  // but water.
  if (flag(s.spell_as_deploy) && !flag(s.can_deploy_on_enemy_side))
    placement = PlacementTroopTerritory{flag(s.can_place_on_buildings)};
  else if (releases)
    placement = PlacementAnywhereButWater{};
  return std::pair{SpellDef{SpellShape(std::move(proj)), placement}, std::move(uses)};
}

// The order is: graph refusals on both projectiles, then target caps, then the TargetBuff, then
// Speed. Only after that does it choose the rolling path when a second projectile is present, or
// the volley path otherwise.
Effect projectile_path(const RawSpell& s, const RawSpellProjectile& p, BuffTable& table) {
  const std::string pn = p.name.value_or("");
  const std::string l = text::fmt("projectile {}", pn);
  const RawSpellProjectile* r = p.spawn_projectile.get();
  const std::string l2 = r ? text::fmt("rolling projectile {}", r->name.value_or("")) : std::string();
  if (auto e = graph_refusal(p.action_graph, l)) return unexpected(*e);
  if (r)
    if (auto e = graph_refusal(r->action_graph, l2)) return unexpected(*e);
  if (p.maximum_targets || p.spawn_area_effect_object)
    return unexpected(text::fmt("projectile {} with a target cap or an area effect is not simulated", pn));
  std::optional<BuffApply> buff;
  if (p.target_buff && !p.target_buff->is_null()) {
    json::Value copy = *p.target_buff;
    auto raw = RawBuff::deserialize_value(std::move(copy));
    if (!raw) return unexpected(text::fmt("projectile {} TargetBuff: {}", pn, raw.error()));
    auto b = timed_buff_of(table, *raw, p.buff_time_ms, l);
    if (!b) return unexpected(b.error());
    buff = *b;
  }
  if (p.speed.value_or(0) <= 0) return unexpected(text::fmt("projectile {} without speed", pn));
  if (r) return rolling_path(s, p, *r, l, l2);
  return volley_path(s, p, buff, l, pn);
}

// The form of a variant card is chosen at the play from its options, by elixir.
Effect variant_of(const RawVariant& v) {
  // MirrorUsesRootSpell must be written and FALSE; an absent column is refused as well.
  if (!flag(v.use_projected_time_summon))
    return unexpected(std::string(
        "a variant card whose form is not chosen at the play (UseProjectedTimeSummon not TRUE) is not simulated"));
  if (v.mirror_uses_root_spell != std::optional<bool>(false))
    return unexpected(std::string(
        "a variant card a Mirror replays as the root card (MirrorUsesRootSpell not FALSE) is not simulated"));
  const std::size_t n = v.options.size();
  // Each option needs AvailableManaTrigger of at least 1, with triggers strictly descending. For
  // example, 5000 then 3000 passes, while 3000 then 3000 is refused. PrecastPendingTime must be
  // written, and zero is allowed.
  if (n < 1 || n > 4) return unexpected(text::fmt("a variant card with {} options is not simulated", n));
  shape::Variant out;
  std::vector<NamedUse> uses;
  for (std::size_t i = 0; i < n; ++i) {
    const RawVariantOption& o = v.options[i];
    if (o.trigger_milli.value_or(0) < 1) return unexpected(text::fmt("variant option {} without AvailableManaTrigger", i));
    if (i > 0 && *o.trigger_milli >= out.options.back().trigger_milli)
      return unexpected(text::fmt("variant option {}: triggers not strictly descending ({}, {})", i,
                                  out.options.back().trigger_milli, *o.trigger_milli));
    if (o.precast_pending_ms.value_or(-1) < 0)
      return unexpected(text::fmt("variant option {} without PrecastPendingTime", i));
    if (!o.card || o.card->empty()) return unexpected(text::fmt("variant option {} without SpellData", i));
    out.options.push_back(VariantOption{*o.trigger_milli, *o.precast_pending_ms, kUnresolved});
    // Each option's card is handed back with its index so the form can be bound later.
    uses.emplace_back(UnitUse::indexed(UnitUse::VariantForm, static_cast<std::uint16_t>(i)), *o.card);
  }
  return std::pair{SpellDef{SpellShape(std::move(out)), PlacementAnywhere{}}, std::move(uses)};
}

}  // namespace

// A missing rarity is refused before anything else. An absent elixir counts as 0.
std::expected<UnitConversion, std::string> convert_spell(RawCard&& row, BuffTable& table, const LoadTables& tables) {
  if (!row.rarity) return unexpected(std::string("missing rarity"));
  CardDef d{};
  d.name = row.name;
  d.unit_name = row.name;
  d.kind = CardKind::Spell;
  d.elixir = row.elixir.value_or(0);
  d.rarity = *row.rarity;
  auto lv = level_table_of(row.level_scaling ? &*row.level_scaling : nullptr);
  if (!lv) return unexpected(lv.error());
  d.level_table = std::move(lv->level_table);
  d.level_base = lv->level_base;
  d.count = 1;
  d.crown_tower_damage_percent = 100;
  d.multiple_projectiles = 1;
  d.multiple_targets = 1;
  d.omit_from_starting_hand = flag(row.omit_from_starting_hand);

  // A row without a spell block is treated as an empty spell. It then needs a row projectile to
  // have any mechanic.
  const RawSpell s = row.spell ? std::move(*row.spell) : RawSpell{};
  if (s.duration_seconds) return unexpected(std::string("spell DurationSeconds is not simulated"));
  std::optional<RawSpellProjectile> own;
  // The row's own projectile is parsed, and any parse error refuses the card, even when the
  // spell's first projectile is used instead.
  if (row.projectile && !row.projectile->is_null()) {
    auto read = RawSpellProjectile::deserialize_value(std::move(*row.projectile));
    if (!read) return unexpected(text::fmt("projectile: {}", read.error()));
    own = std::move(*read);
  }
  // The spell's first projectile takes precedence over the row's own.
  const RawSpellProjectile* p = s.first_projectile ? &*s.first_projectile : own ? &*own : nullptr;

  // The effect is chosen in this order: projectile or area, then variant, then Mirror, then
  // summon. Combining a variant or a Mirror with another mechanic is refused. Every branch either
  // assigns effect or returns.
  Effect effect = unexpected(std::string());
  if (p || s.area_effect_object) {
    if (s.variant) return unexpected(std::string("a variant card that also carries a mechanic of its own is not simulated"));
    if (flag(s.mirror)) return unexpected(std::string("a Mirror that also carries a mechanic of its own is not simulated"));
    if (s.area_effect_object) {
      if (p)
        return unexpected(text::fmt("spell with both an area effect ({}) and a projectile is not simulated",
                                    s.area_effect_object->name.value_or("")));
      auto conv = convert_area_effect(*s.area_effect_object, table, tables);
      if (!conv) return unexpected(conv.error());
      effect = std::pair{SpellDef{std::move(conv->shape), spell_placement(s)}, std::move(conv->uses)};
    } else {
      effect = projectile_path(s, *p, table);
    }
  } else if (s.variant) {
    if (s.summon || flag(s.mirror))
      return unexpected(std::string("a variant card that also carries a mechanic of its own is not simulated"));
    effect = variant_of(*s.variant);
  } else if (flag(s.mirror)) {
    if (s.summon) return unexpected(std::string("a Mirror that also carries a mechanic of its own is not simulated"));
    const auto offset = tables.globals.mirror_level_offset;
    // The Mirror needs a positive MIRROR_LEVEL_OFFSET from the table's globals, but the offset
    // itself is not stored in the shape.
    if (!offset)
      return unexpected(std::string(
          "a Mirror needs the table's MIRROR_LEVEL_OFFSET (cards.json `globals`), which this file does not carry"));
    if (*offset <= 0) return unexpected(text::fmt("a Mirror whose MIRROR_LEVEL_OFFSET is {} is not simulated", *offset));
    effect = std::pair{SpellDef{SpellShape(shape::Mirror{}), PlacementAnywhere{}}, std::vector<NamedUse>{}};
  } else {
    if (!s.summon) return unexpected(std::string("spell with no projectile and no area effect: no mechanic in the data"));
    if (!s.summon->character) return unexpected(std::string("spell summon without a character"));
    // An absent summon count counts as 1, and only exactly one unit is accepted.
    const std::int32_t count = s.summon->count.value_or(1);
    if (count != 1) return unexpected(text::fmt("a spell summoning {} units is not simulated", count));
    effect = std::pair{SpellDef{SpellShape(shape::Summon{kUnresolved, 1}), spell_placement(s)},
                       std::vector<NamedUse>{{UnitUse::of(UnitUse::SpellSummon), *s.summon->character}}};
  }
  if (!effect) return unexpected(effect.error());
  d.spell = std::move(effect->first);
  // The second member is nullopt; the spell's unit names go back in the uses.
  return UnitConversion{std::move(d), std::nullopt, std::move(effect->second)};
}

}  // namespace kobrant
