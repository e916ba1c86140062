// The separation and the push out of buildings, alone in a unit of their own: the benches link
// a build whose separation also runs the straight push beside it, to judge our departures from it.
#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::separate_units() {
  if (part_units(true)) hold_straight();
  push_out_units();
}

}  // namespace kobrant
