/*
 * Holds the battle form of one buff and of the unit it leaves when its carrier dies. convert_buff
 * fills both from a table row, and BuffTable stores each distinct BuffDef once and hands out its
 * row. same_buff is the equality used there, and it sets the death spawn's unit aside. The dbg
 * records list every field in declaration order.
 */
#pragma once
// One distinct buff as the battle runs it. Plain data: equal fields mean the same buff. The
// field order is part of the card-data fingerprint text.
#include <cstdint>
#include <optional>

#include "card/card_row.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

struct BuffDeathSpawn {
  // kUnresolved until the spawned unit's row is set; same_buff ignores this field.
  CardRow unit = kUnresolved;
  // convert_buff writes 1 here and refuses any other count.
  std::int32_t count = 1;
  bool for_other_side = false;
  bool deploy_delay = false;
  bool same_location = false;
  friend bool operator==(const BuffDeathSpawn&, const BuffDeathSpawn&) = default;
};

struct BuffDef {
  std::int32_t speed_pct = 0;
  std::int32_t hit_speed_pct = 0;
  std::int32_t spawn_speed_pct = 0;
  std::int32_t damage_per_second = 0;
  std::int32_t heal_per_second = 0;
  // convert_buff refuses a buff with damage or heal per second whose frequency is below 1.
  std::int32_t hit_frequency_ms = 0;
  // The two shares default to 100 where the other numbers default to 0; convert_buff also falls
  // back to 100 for an absent column.
  std::int32_t crown_pct = 100;
  std::int32_t building_pct = 100;
  bool no_effect_to_crown_towers = false;
  bool enable_stacking = false;
  std::int32_t attract_pct = 0;
  bool hit_tick_from_source = false;
  bool controlled_by_parent = false;
  std::optional<BuffDeathSpawn> death_spawn;
  bool ignore_buildings = false;
  std::int32_t crown_hit = 0;
  bool clone_hold = false;
  bool not_cloned = false;
  bool invisible = false;
  bool no_pushed_by_ally = false;
  bool no_pushed_by_enemy = false;
  bool no_damage = false;
  // Kept within 0 to 100 by convert_buff.
  std::int32_t damage_reduction = 0;
  // The table's DamageMultiplier as is; hero buffs may carry -100 here.
  std::int32_t damage_pct = 0;
  bool unkillable = false;
  std::int32_t char_crown_pct = 0;
  // Either 0, or at least 100 with a heal per second of at least 1, as convert_buff allows.
  std::int32_t over_heal_pct = 0;

  friend bool operator==(const BuffDef&, const BuffDef&) = default;
};

template <>
struct dbg::Decl<BuffDeathSpawn> {
  using R = BuffDeathSpawn;
  static constexpr auto value = dbg::record<R>("BuffDeathSpawn", KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(count), KOBRANT_DEBUG_FIELD(for_other_side), KOBRANT_DEBUG_FIELD(deploy_delay),
      KOBRANT_DEBUG_FIELD(same_location));
};

template <>
struct dbg::Decl<BuffDef> {
  using R = BuffDef;
  static constexpr auto value = dbg::record<R>("BuffDef", KOBRANT_DEBUG_FIELD(speed_pct),
      KOBRANT_DEBUG_FIELD(hit_speed_pct), KOBRANT_DEBUG_FIELD(spawn_speed_pct),
      KOBRANT_DEBUG_FIELD(damage_per_second), KOBRANT_DEBUG_FIELD(heal_per_second),
      KOBRANT_DEBUG_FIELD(hit_frequency_ms), KOBRANT_DEBUG_FIELD(crown_pct), KOBRANT_DEBUG_FIELD(building_pct),
      KOBRANT_DEBUG_FIELD(no_effect_to_crown_towers), KOBRANT_DEBUG_FIELD(enable_stacking),
      KOBRANT_DEBUG_FIELD(attract_pct), KOBRANT_DEBUG_FIELD(hit_tick_from_source),
      KOBRANT_DEBUG_FIELD(controlled_by_parent), KOBRANT_DEBUG_FIELD(death_spawn),
      KOBRANT_DEBUG_FIELD(ignore_buildings), KOBRANT_DEBUG_FIELD(crown_hit), KOBRANT_DEBUG_FIELD(clone_hold),
      KOBRANT_DEBUG_FIELD(not_cloned), KOBRANT_DEBUG_FIELD(invisible), KOBRANT_DEBUG_FIELD(no_pushed_by_ally),
      KOBRANT_DEBUG_FIELD(no_pushed_by_enemy), KOBRANT_DEBUG_FIELD(no_damage), KOBRANT_DEBUG_FIELD(damage_reduction),
      KOBRANT_DEBUG_FIELD(damage_pct), KOBRANT_DEBUG_FIELD(unkillable), KOBRANT_DEBUG_FIELD(char_crown_pct),
      KOBRANT_DEBUG_FIELD(over_heal_pct));
};

// Equal as the buff table interns: the death spawn's unit is not compared, it is bound later.
bool same_buff(const BuffDef& a, const BuffDef& b);

}  // namespace kobrant
