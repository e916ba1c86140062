// The trace-fitted 2026 step: each ground unit walks its planned cells toward the goal cell.
#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::phase_path_2026() { internal_failure("internal error: the 2026 step is not built"); }

}  // namespace kobrant
