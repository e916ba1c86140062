#pragma once
// What a queued or released unit's record gives the unit once it is created: its owner, formation
// wait, death slide, facing, acquisition delay, copy mark and deploy time, in that order.
#include <cstdint>

#include "state/pending.hpp"

namespace kobrant {

class BattleState;

void write_spawn_record(BattleState& st, std::uint32_t slot, const PendingSpawn& p);

}  // namespace kobrant
