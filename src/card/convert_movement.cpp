// The movement blocks of a troop: charge, river jump and dash. The column checks come before
// the kind check, so an incomplete block names its missing column on any card.
#include "card/block_builders.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

namespace {

// A required positive column: "{block}: no {column}" or "{block}: {column} {v} is not positive".
std::expected<std::int32_t, std::string> positive(std::string_view block, std::optional<std::int32_t> v,
                                                  std::string_view column) {
  // An absent column is reported as missing.
  if (!v) return std::unexpected(text::fmt("{}: no {}", block, column));
  // Zero counts as not positive here, so it is refused like a negative value.
  if (*v <= 0) return std::unexpected(text::fmt("{}: {} {} is not positive", block, column, *v));
  return *v;
}

}  // namespace

// The three columns are checked in the order DamageSpecial, ChargeRange, ChargeSpeedMultiplier,
// and the first that fails names itself. The ChargeDef is built in a different order: range, then
// the special damage, then the multiplier.
Block<ChargeDef> charge_of(const std::optional<RawCharge>& block, CardKind kind) {
  if (!block) return std::nullopt;
  auto special = positive("charge", block->damage_special, "DamageSpecial");
  if (!special) return std::unexpected(special.error());
  auto range = positive("charge", block->charge_range_raw, "ChargeRange");
  if (!range) return std::unexpected(range.error());
  auto mult = positive("charge", block->charge_speed_multiplier_percent, "ChargeSpeedMultiplier");
  if (!mult) return std::unexpected(mult.error());
  if (kind != CardKind::Troop)
    return std::unexpected(text::fmt("charge block on a {}; only a troop charges", kind_display(kind)));
  return ChargeDef{*range, *special, *mult};
}

Block<JumpDef> jump_of(const std::optional<RawJump>& block, CardKind kind) {
  if (!block) return std::nullopt;
  auto speed = positive("jump", block->speed, "JumpSpeed");
  if (!speed) return std::unexpected(speed.error());
  // JumpHeight is required, but unlike JumpSpeed a zero height passes; only a negative one is
  // refused.
  if (!block->height_raw) return std::unexpected(std::string("jump: no JumpHeight"));
  if (*block->height_raw < 0) return std::unexpected(text::fmt("jump: JumpHeight {} is negative", *block->height_raw));
  if (kind != CardKind::Troop)
    return std::unexpected(text::fmt("jump block on a {}; only a troop jumps", kind_display(kind)));
  return JumpDef{*speed, *block->height_raw};
}

// A null speed becomes an absent speed_column. It is refused as "dash: no JumpSpeed" only after
// DashDamage, the two ranges and DashCooldown have passed.
Block<DashDef> dash_of(const std::optional<RawDash>& block, CardKind kind) {
  // A dash whose speed is not written at all is no dash; a speed written as null has no value.
  if (!block || block->speed.state == DashSpeed::State::NotGiven) return std::nullopt;
  const RawDash& b = *block;
  const std::optional<std::int32_t> speed_column =
      b.speed.state == DashSpeed::State::Given ? std::optional<std::int32_t>(b.speed.value) : std::nullopt;
  DashDef d;
  auto damage = positive("dash", b.damage, "DashDamage");
  if (!damage) return std::unexpected(damage.error());
  auto min_range = positive("dash", b.min_range_milli, "DashMinRange");
  if (!min_range) return std::unexpected(min_range.error());
  d.min_range = x18(*min_range);
  auto max_range = positive("dash", b.max_range_milli, "DashMaxRange");
  if (!max_range) return std::unexpected(max_range.error());
  d.max_range = x18(*max_range);
  auto cooldown = positive("dash", b.cooldown_ms, "DashCooldown");
  if (!cooldown) return std::unexpected(cooldown.error());
  // The speed is reported under the column name JumpSpeed, not under a Dash* name.
  auto speed = positive("dash", speed_column, "JumpSpeed");
  if (!speed) return std::unexpected(speed.error());
  // The ranges are compared after both are converted. Equal minimum and maximum ranges pass.
  if (d.min_range > d.max_range)
    return std::unexpected(text::fmt("dash: DashMinRange {} is beyond DashMaxRange {}", *min_range, *max_range));
  // The kind check comes after every required column, so a building with a bad dash block reports
  // the column first.
  if (kind != CardKind::Troop)
    return std::unexpected(text::fmt("dash block on a {}; only a troop dashes", kind_display(kind)));
  // For the optional columns, an absent value passes through as nullopt and a written value must
  // be above zero.
  auto optional_positive = [](std::optional<std::int32_t> v,
                              std::string_view column) -> std::expected<std::optional<std::int32_t>, std::string> {
    if (v && *v <= 0) return std::unexpected(text::fmt("dash: {} {} is not positive", column, *v));
    return v;
  };
  auto radius = optional_positive(b.radius_milli, "DashRadius");
  if (!radius) return std::unexpected(radius.error());
  // The radius is set only when DashRadius is written. The other optional columns are stored as
  // optional values a few lines below.
  if (*radius) d.radius = x18(**radius);
  auto pushback = optional_positive(b.pushback_milli, "DashPushBack");
  if (!pushback) return std::unexpected(pushback.error());
  auto immune = optional_positive(b.immune_to_damage_time_ms, "DashImmuneToDamageTime");
  if (!immune) return std::unexpected(immune.error());
  auto constant = optional_positive(b.constant_time_ms, "DashConstantTime");
  if (!constant) return std::unexpected(constant.error());
  auto landing = optional_positive(b.landing_time_ms, "DashLandingTime");
  if (!landing) return std::unexpected(landing.error());
  d.damage = *damage;
  d.cooldown_ms = *cooldown;
  d.pushback_raw = *pushback;
  d.immune_ms = *immune;
  d.speed = *speed;
  d.constant_time_ms = *constant;
  d.landing_time_ms = *landing;
  return d;
}

}  // namespace kobrant
