/*
 * Plain value records for a unit's attack mechanics, filled by the converters declared in
 * block_builders.hpp (combo_of, variable_damage_of, reflect_of, special_of, range_shot_of,
 * custom_first_projectile_of). Each compares field by field through a defaulted equality, so two
 * records are equal only when every member matches, including whether each optional is present.
 * Each also gets a dbg::Decl record naming its fields in declaration order, and that list is how
 * the debug text prints it; a member left out of the list does not appear in that text.
 */
#pragma once
// Attack blocks of a unit: combos, ramping damage, reflected attacks, the hook, range shots and
// a different first shot.
#include <array>
#include <cstdint>
#include <optional>

#include "card/buff_apply.hpp"
#include "card/spell_def.hpp"

namespace kobrant {

struct ComboStage {
  std::int32_t damage = 0;
  std::int32_t pushback = 0;  // subtiles
  bool pushback_all = false;
  friend bool operator==(const ComboStage&, const ComboStage&) = default;
};

struct ComboDef {
  // Equality compares all eight entries even when len is smaller, so two combos that differ only
  // in entries past len compare unequal.
  std::array<std::uint8_t, 8> order{};
  std::uint8_t len = 0;
  // Fixed at three stage slots, and equality compares each of them.
  std::array<ComboStage, 3> stages{};
  friend bool operator==(const ComboDef&, const ComboDef&) = default;
};

struct VariableDamageDef {
  std::int32_t damage2 = 0;
  std::int32_t damage3 = 0;
  std::int32_t time1_ms = 0;
  std::int32_t time2_ms = 0;
  friend bool operator==(const VariableDamageDef&, const VariableDamageDef&) = default;
};

struct ReflectDef {
  std::int32_t damage = 0;
  // Absent and a present zero are different values to the defaulted equality.
  std::optional<std::int32_t> crown_tower_damage;
  std::int32_t radius = 0;  // subtiles
  std::optional<BuffApply> buff;
  friend bool operator==(const ReflectDef&, const ReflectDef&) = default;
};

struct SpecialDef {
  std::int32_t range = 0;      // subtiles
  std::int32_t min_range = 0;  // subtiles
  std::int32_t load_time_ms = 0;
  std::int32_t projectile_speed = 0;
  std::int32_t drag_margin = 0;  // subtiles
  friend bool operator==(const SpecialDef&, const SpecialDef&) = default;
};

struct CustomShotDef {
  std::int32_t speed = 0;
  std::int32_t damage = 0;
  std::int32_t radius = 0;  // subtiles
  bool hits_air = false;
  bool hits_ground = false;
  // Defaults to 100 where every other number here defaults to 0, so a default-built shot is not
  // all zero.
  std::int32_t crown_pct = 100;
  friend bool operator==(const CustomShotDef&, const CustomShotDef&) = default;
};

struct RangeShotDef {
  std::int32_t range = 0;  // subtiles
  std::int32_t reach = 0;  // subtiles
  bool hits_air = false;
  bool hits_ground = false;
  bool only_enemies = false;
  std::optional<KnockbackDef> knockback;
  std::optional<std::int32_t> pingpong_ms;
  bool check_collisions = false;
  std::int32_t start_extra = 0;  // subtiles
  std::int32_t random_delay_ms = 0;
  friend bool operator==(const RangeShotDef&, const RangeShotDef&) = default;
};

template <>
struct dbg::Decl<ComboStage> {
  using R = ComboStage;
  static constexpr auto value = dbg::record<R>("ComboStage", KOBRANT_DEBUG_FIELD(damage),
      KOBRANT_DEBUG_FIELD(pushback), KOBRANT_DEBUG_FIELD(pushback_all));
};

template <>
struct dbg::Decl<ComboDef> {
  using R = ComboDef;
  static constexpr auto value = dbg::record<R>("ComboDef", KOBRANT_DEBUG_FIELD(order), KOBRANT_DEBUG_FIELD(len),
      KOBRANT_DEBUG_FIELD(stages));
};

template <>
struct dbg::Decl<VariableDamageDef> {
  using R = VariableDamageDef;
  static constexpr auto value = dbg::record<R>("VariableDamageDef", KOBRANT_DEBUG_FIELD(damage2),
      KOBRANT_DEBUG_FIELD(damage3), KOBRANT_DEBUG_FIELD(time1_ms), KOBRANT_DEBUG_FIELD(time2_ms));
};

template <>
struct dbg::Decl<ReflectDef> {
  using R = ReflectDef;
  static constexpr auto value = dbg::record<R>("ReflectDef", KOBRANT_DEBUG_FIELD(damage),
      KOBRANT_DEBUG_FIELD(crown_tower_damage), KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(buff));
};

template <>
struct dbg::Decl<SpecialDef> {
  using R = SpecialDef;
  static constexpr auto value = dbg::record<R>("SpecialDef", KOBRANT_DEBUG_FIELD(range),
      KOBRANT_DEBUG_FIELD(min_range), KOBRANT_DEBUG_FIELD(load_time_ms), KOBRANT_DEBUG_FIELD(projectile_speed),
      KOBRANT_DEBUG_FIELD(drag_margin));
};

template <>
struct dbg::Decl<CustomShotDef> {
  using R = CustomShotDef;
  static constexpr auto value = dbg::record<R>("CustomShotDef", KOBRANT_DEBUG_FIELD(speed),
      KOBRANT_DEBUG_FIELD(damage), KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(hits_air),
      KOBRANT_DEBUG_FIELD(hits_ground), KOBRANT_DEBUG_FIELD(crown_pct));
};

template <>
struct dbg::Decl<RangeShotDef> {
  using R = RangeShotDef;
  // Lists all ten members in the order they are declared; a member added to RangeShotDef must be
  // added here to show in the debug text.
  static constexpr auto value = dbg::record<R>("RangeShotDef", KOBRANT_DEBUG_FIELD(range),
      KOBRANT_DEBUG_FIELD(reach), KOBRANT_DEBUG_FIELD(hits_air), KOBRANT_DEBUG_FIELD(hits_ground),
      KOBRANT_DEBUG_FIELD(only_enemies), KOBRANT_DEBUG_FIELD(knockback), KOBRANT_DEBUG_FIELD(pingpong_ms),
      KOBRANT_DEBUG_FIELD(check_collisions), KOBRANT_DEBUG_FIELD(start_extra), KOBRANT_DEBUG_FIELD(random_delay_ms));
};

}  // namespace kobrant
