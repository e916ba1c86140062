#pragma once
// One tick of movement for the move tests: the whole-board pass, the Move phase that applies its
// steps, and the tick count the next pass reads.
#include <optional>

#include "state/battle_state.hpp"

namespace kobrant::move_test {

inline void tick(BattleState& st) {
  st.phase_path16402_for(std::nullopt, {}, {}, {});
  st.phase_move();
  ++st.tick;
}

}  // namespace kobrant::move_test
