// STAND-IN until the deploy path is merged: every command is an engine error and no slot
// resolves. Replaced by calls into the deploy checks and the play itself.
#include "state/battle_object_deploy.hpp"

namespace kobrant {

std::uint8_t command_reason(const BattleState& state, std::int64_t team, std::int64_t slot, std::int32_t,
                            std::int32_t) {
  if (decided(state.outcome)) return 10;
  if (team != 0 && team != 1) return 1;
  if (slot < 0) return 2;
  return 12;
}
std::expected<Vec2, std::string> apply_play(BattleState&, Team, std::size_t, Vec2) {
  return std::unexpected(std::string("EngineError"));
}
std::expected<EntityId, std::string> apply_press(BattleState&, Team, std::uint64_t) {
  return std::unexpected(std::string("EngineError"));
}
std::array<std::int32_t, 4> slot_costs(const BattleState&, Team) { return {-1, -1, -1, -1}; }
std::vector<AbilityRow> ability_rows(const BattleState&, Team) { return {}; }

}  // namespace kobrant
