#pragma once
// The evolution block of an evolved form. The blocks that put units down carry their unit rows
// (slot 0 first); the barrage carries the volley its builder makes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "card/card_row.hpp"
#include "card/spell_def.hpp"

namespace kobrant {

struct BarrageBomb {
  std::int32_t x = 0;      // subtiles
  std::int32_t ahead = 0;  // subtiles
  std::int32_t life_ms = 1;
  friend bool operator==(const BarrageBomb&, const BarrageBomb&) = default;
};

struct BarrageDef {
  std::vector<BarrageBomb> bombs;
  SpellDef shot;
  std::int32_t crown_damage = 0;
  friend bool operator==(const BarrageDef&, const BarrageDef&) = default;
};

struct EvoUnits2 {
  std::array<CardRow, 2> units{kUnresolved, kUnresolved};
  friend bool operator==(const EvoUnits2&, const EvoUnits2&) = default;
};

struct EvoUnit {
  CardRow unit = kUnresolved;
  friend bool operator==(const EvoUnit&, const EvoUnit&) = default;
};

struct EvoDef {
  std::optional<BarrageDef> barrage;
  std::optional<EvoUnits2> ghost;
  std::optional<EvoUnits2> army;
  std::optional<EvoUnit> barrel;
  std::optional<EvoUnit> shot_spawn;
  std::optional<EvoUnit> fall;
  std::optional<EvoUnit> rage_ghost;
  friend bool operator==(const EvoDef&, const EvoDef&) = default;
};

}  // namespace kobrant
