#pragma once
// One tick of movement for the move tests: the whole-board pass, the Move phase that applies its
// steps, and the tick count the next pass reads; and the hits the pass left on a unit.
#include <optional>
#include <vector>

#include "state/battle_state.hpp"

namespace kobrant::move_test {

// The buffered hits on one unit, in the order they went in.
inline std::vector<Hit> hits_on(const BattleState& st, EntityId id) {
  std::vector<Hit> out;
  for (const Hit& h : st.dmg.hits)
    if (h.target == id) out.push_back(h);
  return out;
}

inline void tick(BattleState& st) {
  st.phase_path16402_for(std::nullopt, {}, {}, {});
  st.phase_move();
  ++st.tick;
}

}  // namespace kobrant::move_test
