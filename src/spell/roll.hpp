#pragma once
// Rolls along the arena's length: a rolling strip that hits each unit once and pushes it, and a
// capture roll that catches troops, carries them and lets them go at its end.
#include <cstdint>
#include <vector>

#include "spell/step.hpp"

namespace kobrant::spell {

// One rolling step; true while the roll has length left. With `first` it hits without moving.
bool step_rolling(SpellPass& p, Team team, CardRow card, std::int32_t damage, Vec2& pos, std::int32_t& travelled,
                  std::int32_t len, std::vector<EntityId>& hit, bool first);

// One capture-roll step; true while the roll goes on.
bool step_capture_roll(SpellPass& p, Team team, CardRow card, std::int32_t level, std::int32_t damage,
                       const CaptureRollDef& def, Vec2& pos, std::int32_t& travelled, std::uint32_t& age,
                       std::vector<Captive>& captives);

}  // namespace kobrant::spell
