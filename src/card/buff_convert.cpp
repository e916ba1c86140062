/*
 * Turns a buff as read from the card table into a BuffDef, refusing with a message each column
 * combination the engine does not run, then interns it in the loader's BuffTable as a timed
 * BuffApply. convert_buff does the checks and the copying, steered by two switches: accept_empty
 * lets a buff with no mechanic through, and hero swaps the ban on damage multipliers for range
 * checks. buff_apply_of adds the buff time and the row. The three wrappers pick the switches for
 * ordinary buffs, hero buffs and buffs that carry only the invisible flag.
 */
#include "card/buff_convert.hpp"

#include "card/block_builders.hpp"

#include "cardtable/text.hpp"

namespace kobrant {

namespace {

// Reads an absent column as 0, in the same way that flag reads an absent one as false.
std::int32_t or0(const std::optional<std::int32_t>& v) { return v.value_or(0); }

// The mechanic test shared by the plain conversion and the invisibility marker: nothing the
// buff slots act on besides invisibility and the shares.
bool no_mechanic(const RawBuff& r) {
  // An absent column and a zero one both count as no mechanic; invisible, the crown and building
  // shares, stacking and the hit frequency are not looked at.
  return or0(r.heal_per_second) == 0 && or0(r.spawn_speed_multiplier_raw) == 0 && or0(r.damage_per_second) == 0 &&
         or0(r.speed_multiplier_raw) == 0 && or0(r.hit_speed_multiplier_raw) == 0 &&
         or0(r.attract_percentage) == 0 && or0(r.damage_reduction) == 0 && or0(r.damage_multiplier) == 0 &&
         !r.death_spawn && !flag(r.no_pushed_by_enemy) && !flag(r.no_damage) && !flag(r.unkillable) &&
         !flag(r.no_pushed_by_ally);
}

}  // namespace

std::expected<BuffDef, std::string> convert_buff(const RawBuff& r, std::string_view context, bool accept_empty,
                                                 bool hero) {
  const std::string name = r.name.value_or("");
  // Every refusal reads context, ": buff ", the name, then what, so context A, buff B and what "
  // carries X" give "A: buff B carries X"; each what starts with a space or a colon to fit.
  auto refuse = [&](std::string_view what) { return std::unexpected(text::fmt("{}: buff {}{}", context, name, what)); };
  if (!hero) {
    // Only the first present column of the three is named, and a DamageMultiplier column set to 0
    // is still refused, since presence alone counts.
    const char* carried = r.damage_multiplier                       ? "DamageMultiplier"
                          : flag(r.unkillable)                      ? "the UNKILLABLE tag"
                          : r.character_crown_tower_damage_percent ? "CharacterCrownTowerDamagePercent"
                                                                    : nullptr;
    if (carried) return refuse(text::fmt(" carries {}, which is not simulated", carried));
  } else if ((r.damage_multiplier && *r.damage_multiplier != -100 && *r.damage_multiplier < 1) ||
             (r.character_crown_tower_damage_percent && *r.character_crown_tower_damage_percent < 0)) {
    // For hero buffs, a DamageMultiplier of -100 or of 1 and more passes while 0 or -50 is
    // refused; a CharacterCrownTowerDamagePercent of 0 passes.
    return refuse(": a DamageMultiplier below 1 or a negative CharacterCrownTowerDamagePercent; not simulated");
  }
  const std::int32_t reduction = or0(r.damage_reduction);
  // An absent DamageReduction reads 0 and passes; values from 0 through 100 are kept.
  if (reduction < 0 || reduction > 100)
    return refuse(text::fmt(" carries DamageReduction {}, outside 1..=100; not simulated", reduction));
  std::optional<BuffDeathSpawn> death_spawn;
  if (r.death_spawn) {
    const auto& d = *r.death_spawn;
    if (!d.character || d.character->empty()) return refuse(": a death spawn with no DeathSpawn");
    // An absent count means one unit.
    const std::int32_t count = d.count.value_or(1);
    if (count != 1)
      return refuse(text::fmt(": a buff death spawn of {} units ({}) has no measured layout; not simulated", count,
                                *d.character));
    if (!flag(d.other_buff_death_spawn_allowed))
      return refuse(
          ": without OtherBuffDeathSpawnAllowed the carrier's own death spawn would be suppressed; not simulated");
    // The unit stays unresolved here; buff_apply_of hands the spawn's name to the table beside the
    // row, and is_enemy becomes for_other_side.
    death_spawn = BuffDeathSpawn{kUnresolved, 1, flag(d.is_enemy), flag(d.deploy_delay), flag(d.same_location)};
  }
  const std::int32_t crown_hit = or0(r.crown_tower_damage_per_hit);
  const std::int32_t over_heal = or0(r.allowed_over_heal_pct);
  // With no over-heal, a crown hit needs damage or heal over time. With an over-heal, the value
  // must be at least 100 and come with a heal of at least 1: 120 with heal 10 passes, while 50, or
  // 120 with no heal, is refused.
  if (over_heal == 0) {
    if (crown_hit != 0 && or0(r.damage_per_second) == 0 && or0(r.heal_per_second) == 0)
      return refuse(
          text::fmt(" carries CrownTowerDamagePerHit {} but deals no damage over time; not simulated", crown_hit));
  } else if (over_heal < 100 || or0(r.heal_per_second) < 1) {
    return refuse(text::fmt(" carries AllowedOverHealPerc {} on no heal over 100 %; not simulated", over_heal));
  }
  // Checked after the over-heal step, so a negative crown hit on a buff with no damage or heal
  // over time gets that step's message instead.
  if (crown_hit < 0) return refuse(text::fmt(": CrownTowerDamagePerHit {} is negative", crown_hit));
  // Invisible alone counts as no mechanic here, so only accept_empty lets an invisible-only buff
  // through.
  if (!accept_empty && no_mechanic(r))
    return refuse(" has no multiplier, damage or heal: its mechanic is not in the columns");
  if ((or0(r.damage_per_second) != 0 || or0(r.heal_per_second) != 0) && or0(r.hit_frequency_ms) < 1)
    return refuse(" pulses damage or healing with no HitFrequency");

  // Absent columns become 0 and absent flags false, except the crown and building shares, which
  // default to 100.
  BuffDef b;
  b.speed_pct = or0(r.speed_multiplier_raw);
  b.hit_speed_pct = or0(r.hit_speed_multiplier_raw);
  b.spawn_speed_pct = or0(r.spawn_speed_multiplier_raw);
  b.damage_per_second = or0(r.damage_per_second);
  b.heal_per_second = or0(r.heal_per_second);
  b.hit_frequency_ms = or0(r.hit_frequency_ms);
  b.crown_pct = r.crown_tower_damage_percent.value_or(100);
  b.building_pct = r.building_damage_percent.value_or(100);
  b.no_effect_to_crown_towers = flag(r.no_effect_to_crown_towers);
  b.enable_stacking = flag(r.enable_stacking);
  b.attract_pct = or0(r.attract_percentage);
  b.hit_tick_from_source = flag(r.hit_tick_from_source);
  b.controlled_by_parent = flag(r.controlled_by_parent);
  b.death_spawn = death_spawn;
  b.ignore_buildings = flag(r.ignore_buildings);
  b.crown_hit = crown_hit;
  b.clone_hold = flag(r.clone);
  b.not_cloned = flag(r.not_cloned);
  b.invisible = flag(r.invisible);
  b.no_pushed_by_ally = flag(r.no_pushed_by_ally);
  b.no_pushed_by_enemy = flag(r.no_pushed_by_enemy);
  b.no_damage = flag(r.no_damage);
  b.damage_reduction = reduction;
  b.damage_pct = or0(r.damage_multiplier);
  b.unkillable = flag(r.unkillable);
  b.char_crown_pct = or0(r.character_crown_tower_damage_percent);
  b.over_heal_pct = over_heal;
  return b;
}

std::expected<BuffApply, std::string> buff_apply_of(BuffTable& table, const BuffDef& def, const RawBuff& raw,
                                                    std::optional<std::int32_t> buff_time, std::string_view context) {
  // A missing or non-positive BuffTime is refused before the table is touched.
  if (!buff_time || *buff_time <= 0)
    return std::unexpected(text::fmt("{}: buff {} without BuffTime", context, raw.name.value_or("")));
  std::optional<std::string> spawn_name;
  if (raw.death_spawn && raw.death_spawn->character) spawn_name = *raw.death_spawn->character;
  // Equal defs whose death spawns name different units get different rows, since intern compares
  // the spawn names.
  auto row = table.intern(def, raw.name.value_or(""), spawn_name);
  if (!row) return std::unexpected(row.error());
  return BuffApply{*row, *buff_time};
}

std::expected<BuffApply, std::string> timed_buff_of(BuffTable& table, const RawBuff& raw,
                                                    std::optional<std::int32_t> buff_time, std::string_view context) {
  auto def = convert_buff(raw, context, false, false);
  if (!def) return std::unexpected(def.error());
  return buff_apply_of(table, *def, raw, buff_time, context);
}

std::expected<BuffApply, std::string> hero_timed_buff_of(BuffTable& table, const RawBuff& raw,
                                                         std::optional<std::int32_t> buff_time,
                                                         std::string_view context) {
  auto def = convert_buff(raw, context, false, true);
  if (!def) return std::unexpected(def.error());
  return buff_apply_of(table, *def, raw, buff_time, context);
}

std::expected<BuffApply, std::string> invisible_buff_of(BuffTable& table, const RawBuff& raw,
                                                        std::optional<std::int32_t> buff_time,
                                                        std::string_view context) {
  auto def = convert_buff(raw, context, true, false);
  if (!def) return std::unexpected(def.error());
  const BuffDef& b = *def;
  // The crown and building shares, the hit frequency and the remaining flags are left out, so they
  // may differ and the buff still counts as a marker.
  const bool marker = b.invisible && b.speed_pct == 0 && b.hit_speed_pct == 0 && b.spawn_speed_pct == 0 &&
                      b.damage_per_second == 0 && b.heal_per_second == 0 && b.attract_pct == 0 &&
                      b.damage_reduction == 0 && b.damage_pct == 0 && !b.death_spawn && !b.unkillable &&
                      !b.no_pushed_by_ally && !b.no_pushed_by_enemy && !b.no_damage;
  if (!marker)
    return std::unexpected(
        text::fmt("{}: buff {} is not an Invisible marker alone; not simulated", context, raw.name.value_or("")));
  return buff_apply_of(table, b, raw, buff_time, context);
}

}  // namespace kobrant
