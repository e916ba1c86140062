#pragma once
// A unit a running mechanic puts down, with the key its batch is ordered by: (team, team_seq of
// the unit that emits, running index within that unit's emissions).
#include <cstdint>

#include "state/pending.hpp"

namespace kobrant {

struct Emission {
  std::uint32_t team_seq = 0;
  std::uint32_t index = 0;
  Team team = Team::Blue;
  PendingSpawn spawn;
};

}  // namespace kobrant
