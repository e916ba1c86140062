// Attack blocks of a unit row: a reflected attack, damage that ramps on one target, a combo
// sequence and a troop's hook.
#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Converts the optional raw attack blocks of a unit row into definitions. An absent block yields
// std::nullopt, and a present one yields either a filled definition or an error naming the block
// and its column. reflect_of checks the damage and the radius, then turns an optional buff into a
// BuffApply through convert_buff, buff_apply_of and the shared BuffTable. variable_damage_of needs
// four non-negative columns. combo_of checks three stages against a sequence of one to eight
// entries, and special_of needs a positive range, load time and projectile speed and accepts only
// a troop.
Block<ReflectDef> reflect_of(const std::optional<RawReflectedAttack>& block, BuffTable& table) {
  if (!block) return std::nullopt;
  const RawReflectedAttack& b = *block;
  ReflectDef d;
  // A damage of zero is accepted; only a missing or negative value is refused.
  if (!b.damage) return std::unexpected(std::string("reflected_attack: no ReflectedAttackDamage"));
  if (*b.damage < 0)
    return std::unexpected(text::fmt("reflected_attack: ReflectedAttackDamage {} is negative", *b.damage));
  d.damage = *b.damage;
  if (!b.radius_milli) return std::unexpected(std::string("reflected_attack: no ReflectedAttackRadius"));
  // The radius must be strictly positive before it goes through x18.
  if (*b.radius_milli <= 0)
    return std::unexpected(text::fmt("reflected_attack: ReflectedAttackRadius {} is not positive", *b.radius_milli));
  d.radius = x18(*b.radius_milli);
  if (!b.buff) {
    // A duration with no buff is an error rather than being ignored.
    if (b.buff_duration_ms)
      return std::unexpected(text::fmt("reflected_attack: ReflectedAttackBuffDuration {} without a ReflectedAttackBuff",
                                       *b.buff_duration_ms));
  } else {
    constexpr std::string_view context = "the unit's ReflectedAttackBuff";
    auto def = convert_buff(*b.buff, context, false, false);
    if (!def) return std::unexpected(def.error());
    // Only a buff that neither pulses damage nor heals is kept.
    if (def->damage_per_second != 0 || def->heal_per_second != 0)
      return std::unexpected(std::string("reflected_attack: ReflectedAttackBuff pulses damage or healing; not simulated"));
    // The converted buff and the optional duration become a BuffApply that refers to the shared
    // table.
    auto apply = buff_apply_of(table, *def, *b.buff, b.buff_duration_ms, context);
    if (!apply) return std::unexpected(apply.error());
    d.buff = *apply;
  }
  // The crown tower damage is copied as read, with no check.
  d.crown_tower_damage = b.crown_tower_damage;
  return d;
}

Block<VariableDamageDef> variable_damage_of(const std::optional<RawVariableDamage>& block) {
  if (!block) return std::nullopt;
  // Listing the columns lets one loop report, in this order, the first column that is missing or
  // negative.
  const std::pair<std::optional<std::int32_t>, std::string_view> columns[] = {
      {block->damage2, "VariableDamage2"},
      {block->damage3, "VariableDamage3"},
      {block->time1_ms, "VariableDamageTime1"},
      {block->time2_ms, "VariableDamageTime2"},
  };
  for (const auto& [v, column] : columns) {
    if (!v) return std::unexpected(text::fmt("variable_damage: no {}", column));
    if (*v < 0) return std::unexpected(text::fmt("variable_damage: {} {} is negative", column, *v));
  }
  // All four optionals are known to hold values here, because the loop above returned otherwise.
  return VariableDamageDef{*block->damage2, *block->damage3, *block->time1_ms, *block->time2_ms};
}

Block<ComboDef> combo_of(const std::optional<RawCombo>& block) {
  if (!block) return std::nullopt;
  const RawCombo& b = *block;
  // There must be exactly three stages; the sequence entries index into them.
  if (b.stages.size() != 3) return std::unexpected(text::fmt("combo: {} stages, not 3", b.stages.size()));
  // One to eight entries, so the writes below reach at most d.order[7].
  if (b.sequence.empty() || b.sequence.size() > 8)
    return std::unexpected(text::fmt("combo: a sequence of {} entries", b.sequence.size()));
  ComboDef d;
  for (std::size_t i = 0; i < b.sequence.size(); ++i) {
    const std::int64_t entry = b.sequence[i];
    // Only 0, 1 and 2 name a stage; any other entry is refused.
    if (entry < 0 || entry > 2) return std::unexpected(text::fmt("combo: sequence entry {} names no stage", entry));
    d.order[i] = static_cast<std::uint8_t>(entry);
  }
  d.len = static_cast<std::uint8_t>(b.sequence.size());
  for (std::size_t s = 0; s < 3; ++s) {
    const RawComboStage& stage = b.stages[s];
    if (stage.damage && *stage.damage < 0)
      return std::unexpected(text::fmt("combo: stage {}'s damage {} is negative", s, *stage.damage));
    // A stage may lack damage only when the sequence never names it. With the sequence 0,1,0,1,
    // stage 2 may have no damage and is stored with damage 0.
    if (!stage.damage) {
      bool named = false;
      for (std::size_t i = 0; i < d.len; ++i) named = named || d.order[i] == s;
      if (named) return std::unexpected(text::fmt("combo: stage {} has no damage", s));
    }
    if (stage.pushback_milli < 0)
      return std::unexpected(text::fmt("combo: stage {}'s pushback {} is negative", s, stage.pushback_milli));
    // A missing damage is stored as 0, which the check above allows only for a stage the sequence
    // never names.
    d.stages[s] = ComboStage{stage.damage.value_or(0), x18(stage.pushback_milli), stage.pushback_all};
  }
  return d;
}

Block<SpecialDef> special_of(const std::optional<RawSpecial>& block, CardKind kind) {
  if (!block) return std::nullopt;
  const RawSpecial& b = *block;
  // The lambda refuses both a missing value and any value at or below zero, and names the column
  // in the error.
  auto positive = [](std::optional<std::int32_t> v, std::string_view column) -> std::expected<std::int32_t, std::string> {
    if (!v) return std::unexpected(text::fmt("special: no {}", column));
    if (*v <= 0) return std::unexpected(text::fmt("special: {} {} is not positive", column, *v));
    return *v;
  };
  SpecialDef d;
  auto range = positive(b.range_milli, "SpecialRange");
  if (!range) return std::unexpected(range.error());
  d.range = x18(*range);
  const std::int32_t min_range = b.min_range_milli.value_or(0);
  // A missing, zero or negative minimum range becomes 0 without going through x18; for example, -5
  // gives 0.
  d.min_range = min_range < 1 ? 0 : x18(min_range);
  auto load = positive(b.load_time_ms, "SpecialLoadTime");
  if (!load) return std::unexpected(load.error());
  d.load_time_ms = *load;
  if (!b.projectile) return std::unexpected(std::string("special: no ProjectileSpecial row"));
  auto speed = positive(b.projectile->speed, "the special projectile's Speed");
  if (!speed) return std::unexpected(speed.error());
  d.projectile_speed = *speed;
  // A special projectile with any non-zero damage or any target buff is refused.
  if (b.projectile->damage.value_or(0) != 0 || b.projectile->target_buff)
    return std::unexpected(std::string("special: the special projectile carries damage or a buff; not simulated"));
  if (!b.drag_margin_milli) return std::unexpected(std::string("special: no DragMargin"));
  if (*b.drag_margin_milli < 0)
    return std::unexpected(text::fmt("special: DragMargin {} is negative", *b.drag_margin_milli));
  d.drag_margin = x18(*b.drag_margin_milli);
  // The kind is checked last, so a non-troop with a broken column reports the column error first.
  if (kind != CardKind::Troop)
    return std::unexpected(text::fmt("special block on a {}; only a troop hooks", kind_display(kind)));
  return d;
}

}  // namespace kobrant
