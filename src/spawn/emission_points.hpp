#pragma once
// Where spawners lay their units: the ring a spawner with a spawn radius lays its wave on.
#include <cstdint>
#include <optional>
#include <vector>

#include "fixed/vec2.hpp"

namespace kobrant {

class BattleState;

// The ring points around the unit in `slot`, in ascending angle; none without a radius.
std::optional<std::vector<Vec2>> measured_ring_points(const BattleState& st, std::uint32_t slot,
                                                      std::optional<std::int32_t> radius, std::int32_t number);

}  // namespace kobrant
