#pragma once
// Blocks read from a unit's action graph: the attack selector, the enchant, the transformation,
// the counter and the idle buff. Their builders read the graph; the enchant's attacker shares
// and exclusions are bound to card rows by the load once every row is in.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "card/card_row.hpp"

namespace kobrant {

struct AttackSelectDef {
  friend bool operator==(const AttackSelectDef&, const AttackSelectDef&) = default;
};

struct EnchantDef {
  std::vector<std::pair<std::string, std::int32_t>> multipliers;  // attacker name, per mille
  std::vector<std::tuple<CardRow, std::int32_t, std::int32_t>> per_attacker;  // row, own, spawned
  std::vector<std::string> excluded_units;
  std::vector<CardRow> excluded;
  friend bool operator==(const EnchantDef&, const EnchantDef&) = default;
};

struct TransformDef {
  CardRow unit = kUnresolved;
  friend bool operator==(const TransformDef&, const TransformDef&) = default;
};

struct ParryDef {
  friend bool operator==(const ParryDef&, const ParryDef&) = default;
};

struct IdleBuffDef {
  friend bool operator==(const IdleBuffDef&, const IdleBuffDef&) = default;
};

}  // namespace kobrant
