#pragma once
// The pull law of attracting areas over a list of sources.
#include <cstdint>
#include <span>

#include "entity/enums.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

class BattleState;

namespace move16402 {

struct PassLists;

// One pulling area this tick (subtiles).
struct AttractSource {
  Vec2 centre;
  std::int32_t radius = 0;
  std::int32_t percent = 0;
  Team team = Team::Blue;
  bool hits_ground = false;
  bool hits_air = false;
  bool troops_only = false;
  bool enemies_only = false;
};

// Every live unit's pull (native) and the number of sources that pulled it.
void attract_law(const BattleState& st, std::span<const AttractSource> sources, PassLists& lists);

}  // namespace move16402

}  // namespace kobrant
