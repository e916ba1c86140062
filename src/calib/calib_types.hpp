#pragma once
// The small records and list types that some `Calib` fields hold.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kobrant {

// Integer percents per level of the crown-tower ladder.
struct TowerPercents {
  std::int32_t king = 0;
  std::int32_t princess = 0;
  std::int32_t after_cap = 0;
  friend bool operator==(const TowerPercents&, const TowerPercents&) = default;
};

// How far beyond its reach a crown tower's target may stand before the hit is cancelled.
struct TowerCancelRange {
  enum class Kind : std::uint8_t { Global, Beyond };
  Kind kind = Kind::Global;
  std::int32_t beyond = 0;  // subtiles; meaningful only for Beyond

  static constexpr TowerCancelRange global() { return {}; }
  static constexpr TowerCancelRange beyond_by(std::int32_t subtiles) {
    return {Kind::Beyond, subtiles};
  }
  friend bool operator==(const TowerCancelRange&, const TowerCancelRange&) = default;
};

// The columns of the card table that the card-value overlay replaces, in code order.
enum class CardValueColumn : std::uint8_t {
  Hitpoints,
  ProjectileDamage,
  CrownTowerDamagePercent,
  AreaHitSpeed,
  AreaBuffTime,
};
inline constexpr std::array<const char*, 5> kCardValueColumnNames = {
    "Hitpoints", "ProjectileDamage", "CrownTowerDamagePercent", "AreaHitSpeed", "AreaBuffTime"};

// One value of the card table the calibration replaces.
struct CardValue {
  std::string card;
  CardValueColumn column = CardValueColumn::Hitpoints;
  std::int32_t value = 0;
  friend bool operator==(const CardValue&, const CardValue&) = default;
};

using OptI32 = std::optional<std::int32_t>;
using I32Pair = std::pair<std::int32_t, std::int32_t>;     // (hitpoints, shield)
using I32Triple = std::array<std::int32_t, 3>;             // 1x, 2x, 3x elixir
using UnitNames = std::vector<std::string>;
using CardValueList = std::vector<CardValue>;
using NamedOffsets = std::vector<std::pair<std::string, std::int32_t>>;  // by card name bytes

}  // namespace kobrant
