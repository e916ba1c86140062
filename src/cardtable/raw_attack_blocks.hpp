#pragma once
// How a unit's attack differs from a plain attack: a melee/ranged choice (`attack_select`),
// damage that rises in stages (`variable_damage`), an attack dealt back to attackers
// (`reflected_attack`) and a buff that comes with the damage (`buff_on_damage`).
#include <cstdint>
#include <optional>
#include <string>

#include "cardtable/raw_block.hpp"
#include "cardtable/raw_buff.hpp"

namespace kobrant {

struct RawAttackSelect : OptionalBlock<RawAttackSelect> {
  std::optional<std::int32_t> melee_range_milli;
  std::optional<bool> melee_ground_only;
  std::optional<std::int32_t> melee_damage;
  std::optional<std::int32_t> melee_index;  // entries of the unit's attack sequence
  std::optional<std::int32_t> ranged_index;

  static constexpr auto json_record() {
    using R = RawAttackSelect;
    return json::record<R>("RawAttackSelect", json::optional_may_end("melee_range_milli", &R::melee_range_milli),
                           json::optional_may_end("melee_ground_only", &R::melee_ground_only),
                           json::optional_may_end("melee_damage", &R::melee_damage),
                           json::optional_may_end("melee_index", &R::melee_index),
                           json::optional_may_end("ranged_index", &R::ranged_index));
  }

  friend bool operator==(const RawAttackSelect&, const RawAttackSelect&) = default;
};

// The first stage deals the row's own `damage`; the block gives the later two.
struct RawVariableDamage : OptionalBlock<RawVariableDamage> {
  std::optional<std::int32_t> damage2;
  std::optional<std::int32_t> damage3;
  std::optional<std::int32_t> time1_ms;
  std::optional<std::int32_t> time2_ms;

  static constexpr auto json_record() {
    using R = RawVariableDamage;
    return json::record<R>("RawVariableDamage", json::optional_may_end("damage2", &R::damage2),
                           json::optional_may_end("damage3", &R::damage3),
                           json::optional_may_end("time1_ms", &R::time1_ms),
                           json::optional_may_end("time2_ms", &R::time2_ms));
  }

  friend bool operator==(const RawVariableDamage&, const RawVariableDamage&) = default;
};

// Answers an attacker whose attack lands on the unit from within `radius_milli`.
struct RawReflectedAttack : OptionalBlock<RawReflectedAttack> {
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> crown_tower_damage;  // instead of `damage` when a crown tower attacked
  std::optional<std::int32_t> radius_milli;
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> buff_duration_ms;

  static constexpr auto json_record() {
    using R = RawReflectedAttack;
    return json::record<R>("RawReflectedAttack", json::optional_may_end("damage", &R::damage),
                           json::optional_may_end("crown_tower_damage", &R::crown_tower_damage),
                           json::optional_may_end("radius_milli", &R::radius_milli),
                           json::optional_may_end("buff", &R::buff),
                           json::optional_may_end("buff_duration_ms", &R::buff_duration_ms));
  }

  friend bool operator==(const RawReflectedAttack&, const RawReflectedAttack&) = default;
};

struct RawBuffOnDamage : OptionalBlock<RawBuffOnDamage> {
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> time_ms;

  static constexpr auto json_record() {
    using R = RawBuffOnDamage;
    return json::record<R>("RawBuffOnDamage", json::optional_may_end("buff", &R::buff),
                           json::optional_may_end("time_ms", &R::time_ms));
  }

  friend bool operator==(const RawBuffOnDamage&, const RawBuffOnDamage&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawAttackSelect);
KOBRANT_JSON_RECORD_EXTERN(RawVariableDamage);
KOBRANT_JSON_RECORD_EXTERN(RawReflectedAttack);
KOBRANT_JSON_RECORD_EXTERN(RawBuffOnDamage);

}  // namespace kobrant
