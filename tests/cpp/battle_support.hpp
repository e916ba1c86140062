#pragma once
// A small card set and reset helpers shared by the battle tests.
#include <memory>

#include "state/reset.hpp"

namespace kobrant::battle_test {
std::shared_ptr<const CoreCards> cards();
ResetObject object(const Calib* own = nullptr);
ResetArgs plain_args();
std::unique_ptr<BattleState> reset_or_die(const ResetArgs& args, const Calib* own = nullptr);
}  // namespace kobrant::battle_test
