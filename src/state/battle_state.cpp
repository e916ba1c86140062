/*
 * Defines BattleState's constructor, copies, moves and destructor here, all as the compiler's
 * defaulted member-wise versions.
 */
#include "state/battle_state.hpp"

namespace kobrant {

BattleState::BattleState() = default;
BattleState::BattleState(const BattleState&) = default;
BattleState::BattleState(BattleState&&) noexcept = default;
BattleState& BattleState::operator=(const BattleState&) = default;
BattleState& BattleState::operator=(BattleState&&) noexcept = default;
BattleState::~BattleState() = default;

}  // namespace kobrant
