#pragma once
// One distinct buff as the battle runs it. Plain data: equal fields mean the same buff. The
// field order is part of the card-data fingerprint text.
#include <cstdint>
#include <optional>

#include "card/card_row.hpp"

namespace kobrant {

struct BuffDeathSpawn {
  CardRow unit = kUnresolved;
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
  std::int32_t hit_frequency_ms = 0;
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
  std::int32_t damage_reduction = 0;
  std::int32_t damage_pct = 0;
  bool unkillable = false;
  std::int32_t char_crown_pct = 0;
  std::int32_t over_heal_pct = 0;

  friend bool operator==(const BuffDef&, const BuffDef&) = default;
};

// Equal as the buff table interns: the death spawn's unit is not compared, it is bound later.
bool same_buff(const BuffDef& a, const BuffDef& b);

}  // namespace kobrant
