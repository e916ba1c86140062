// STAND-IN until deploy and abilities exist: a delayed play or press is refused as an engine
// error. The deploy code replaces this file with the real BattleState::play_card and press.
#include "state/battle_state.hpp"

namespace kobrant {

std::expected<Vec2, std::uint8_t> BattleState::play_card(Team, std::size_t, Vec2) {
  return std::unexpected(static_cast<std::uint8_t>(12));
}
std::expected<std::pair<std::int32_t, std::int32_t>, std::uint8_t> BattleState::press(Team, std::uint64_t) {
  return std::unexpected(static_cast<std::uint8_t>(12));
}

}  // namespace kobrant
