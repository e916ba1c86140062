/*
 * Holds the records that reading a unit's action graph produces: melee selection, enchant,
 * transform, parry and idle buff. Each record has defaulted fields, memberwise equality, and a
 * dbg::Decl that lists its fields in declaration order for the printed text. EnchantDef is filled
 * in two stages: its builder stores attacker names, and the card rows are added once the load has
 * every row.
 */
#pragma once
// Blocks read from a unit's action graph: the attack selector, the enchant, the transformation,
// the counter and the idle buff. Their builders read the graph; the enchant's attacker shares
// and exclusions are bound to card rows by the load once every row is in. Field order is part
// of the card-data fingerprint text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "card/buff_apply.hpp"
#include "card/card_row.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

struct AttackSelectDef {
  std::int32_t melee_range = 0;  // subtiles
  bool ground_only = false;
  std::int32_t melee_damage = 0;
  friend bool operator==(const AttackSelectDef&, const AttackSelectDef&) = default;
};

struct EnchantDef {
  std::int32_t first_ms = 0;
  std::int32_t cooldown_ms = 0;
  std::uint8_t max_targets = 0;
  std::int32_t pick_radius = 0;
  std::int32_t buff_radius = 0;
  std::int32_t buff_delay_ms = 0;
  std::int32_t bolt_speed = 0;
  std::uint8_t period = 0;
  std::int32_t added = 0;
  std::int32_t added_crown = 0;
  std::int32_t finish_ms = 0;
  // Per mille, so 1500 stands for 1.5 and 1000 for 1. The name-keyed list stays alongside the
  // row-keyed per_attacker, and both take part in equality and printing.
  std::vector<std::pair<std::string, std::int32_t>> multipliers;  // attacker name, per mille
  std::vector<std::tuple<CardRow, std::int32_t, std::int32_t>> per_attacker;  // row, own, spawned
  std::vector<std::string> excluded_units;
  // Rows matching the names in excluded_units. Until the load binds them this list can be empty
  // while the names are present.
  std::vector<CardRow> excluded;
  friend bool operator==(const EnchantDef&, const EnchantDef&) = default;
};

struct TransformDef {
  std::int32_t pct = 0;
  CardRow unit = kUnresolved;
  bool reset_target = false;
  std::int32_t delay_ms = 0;
  friend bool operator==(const TransformDef&, const TransformDef&) = default;
};

struct ParryDef {
  std::int32_t cooldown_ms = 0;
  bool ready_at_deploy = false;
  std::int32_t taken_pct = 0;
  std::int32_t reflect_pct = 0;
  std::int32_t self_lock_ms = 0;
  BuffApply stun;
  // The {} initializer sets all four delays to 0.
  std::array<std::int32_t, 4> delays_ms{};
  std::uint8_t group_len = 0;
  std::uint8_t stun_at = 0;
  std::uint8_t reflect_at = 0;
  friend bool operator==(const ParryDef&, const ParryDef&) = default;
};

struct IdleBuffDef {
  // Optional, so having no own buff is told apart from buff row 0, both in equality and in the
  // printed text.
  std::optional<BuffRow> own;
  std::int32_t idle_ms = 0;
  std::int32_t area_every_ms = 0;
  friend bool operator==(const IdleBuffDef&, const IdleBuffDef&) = default;
};

// As in the other records, the Decl field order must follow the struct, because this list shapes
// the fingerprint text.
template <>
struct dbg::Decl<AttackSelectDef> {
  using R = AttackSelectDef;
  static constexpr auto value = dbg::record<R>("AttackSelectDef", KOBRANT_DEBUG_FIELD(melee_range),
      KOBRANT_DEBUG_FIELD(ground_only), KOBRANT_DEBUG_FIELD(melee_damage));
};

template <>
struct dbg::Decl<EnchantDef> {
  using R = EnchantDef;
  static constexpr auto value = dbg::record<R>("EnchantDef", KOBRANT_DEBUG_FIELD(first_ms),
      KOBRANT_DEBUG_FIELD(cooldown_ms), KOBRANT_DEBUG_FIELD(max_targets), KOBRANT_DEBUG_FIELD(pick_radius),
      KOBRANT_DEBUG_FIELD(buff_radius), KOBRANT_DEBUG_FIELD(buff_delay_ms), KOBRANT_DEBUG_FIELD(bolt_speed),
      KOBRANT_DEBUG_FIELD(period), KOBRANT_DEBUG_FIELD(added), KOBRANT_DEBUG_FIELD(added_crown),
      KOBRANT_DEBUG_FIELD(finish_ms), KOBRANT_DEBUG_FIELD(multipliers), KOBRANT_DEBUG_FIELD(per_attacker),
      KOBRANT_DEBUG_FIELD(excluded_units), KOBRANT_DEBUG_FIELD(excluded));
};

template <>
struct dbg::Decl<TransformDef> {
  using R = TransformDef;
  static constexpr auto value = dbg::record<R>("TransformDef", KOBRANT_DEBUG_FIELD(pct), KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(reset_target), KOBRANT_DEBUG_FIELD(delay_ms));
};

template <>
struct dbg::Decl<ParryDef> {
  using R = ParryDef;
  static constexpr auto value = dbg::record<R>("ParryDef", KOBRANT_DEBUG_FIELD(cooldown_ms),
      KOBRANT_DEBUG_FIELD(ready_at_deploy), KOBRANT_DEBUG_FIELD(taken_pct), KOBRANT_DEBUG_FIELD(reflect_pct),
      KOBRANT_DEBUG_FIELD(self_lock_ms), KOBRANT_DEBUG_FIELD(stun), KOBRANT_DEBUG_FIELD(delays_ms),
      KOBRANT_DEBUG_FIELD(group_len), KOBRANT_DEBUG_FIELD(stun_at), KOBRANT_DEBUG_FIELD(reflect_at));
};

template <>
struct dbg::Decl<IdleBuffDef> {
  using R = IdleBuffDef;
  static constexpr auto value = dbg::record<R>("IdleBuffDef", KOBRANT_DEBUG_FIELD(own), KOBRANT_DEBUG_FIELD(idle_ms),
      KOBRANT_DEBUG_FIELD(area_every_ms));
};

}  // namespace kobrant
