#pragma once
// The phases of a tick and the three orders the calibration chooses between.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "calib/calib.hpp"

namespace kobrant {

enum class Phase : std::uint8_t {
  Upkeep = 0,
  Status = 1,
  Spawn = 2,
  Target = 3,
  Path = 4,
  Move = 5,
  Attack = 6,
  Projectile = 7,
  Resolve = 8,
  Reap = 9,
  Judge = 10,
};

inline constexpr std::array<std::string_view, 11> kPhaseNames{
    "Upkeep", "Status", "Spawn", "Target", "Path", "Move", "Attack", "Projectile", "Resolve", "Reap", "Judge"};

inline constexpr std::array<Phase, 11> TICK_PHASES{Phase::Upkeep, Phase::Status, Phase::Spawn, Phase::Target, Phase::Attack, Phase::Path, Phase::Move, Phase::Projectile, Phase::Resolve, Phase::Reap, Phase::Judge};
inline constexpr std::array<Phase, 11> LEGACY_TICK_PHASES{Phase::Upkeep, Phase::Status, Phase::Spawn, Phase::Target, Phase::Path, Phase::Move, Phase::Attack, Phase::Projectile, Phase::Resolve, Phase::Reap, Phase::Judge};
// The sequential strike pass targets and strikes inside Target, so there is no Attack phase.
inline constexpr std::array<Phase, 10> kSequentialStrikeTickPhases{Phase::Upkeep, Phase::Status, Phase::Spawn, Phase::Target, Phase::Path, Phase::Move, Phase::Projectile, Phase::Resolve, Phase::Reap, Phase::Judge};

constexpr std::span<const Phase> tick_phases(TickOrder order) {
  switch (order) {
    case TickOrder::LegacyMoveBeforeAttack:
      return LEGACY_TICK_PHASES;
    case TickOrder::ClientSequentialStrike:
      return kSequentialStrikeTickPhases;
    case TickOrder::Client16402:
      break;
  }
  return TICK_PHASES;
}

}  // namespace kobrant
