// The Battle object's calls into the deploy path.
#include "state/battle_object_deploy.hpp"

#include "state/deploy_error.hpp"

namespace kobrant {

std::uint8_t command_reason(const BattleState& state, std::int64_t team, std::int64_t slot, std::int32_t x,
                            std::int32_t y) {
  // A negative team is no team: handed over as a value that is neither 0 nor 1.
  const std::uint64_t t = team < 0 ? 2 : static_cast<std::uint64_t>(team);
  return state.check_deploy(t, slot, x, y);
}

std::expected<Vec2, std::string> apply_play(BattleState& state, Team team, std::size_t slot, Vec2 tap) {
  auto at = state.deploy_slot(team, slot, tap);
  if (!at) return std::unexpected(debug_text(at.error()));
  return *at;
}

std::expected<EntityId, std::string> apply_press(BattleState& state, Team team, std::uint64_t button) {
  auto unit = state.press_button(team, static_cast<std::size_t>(button));
  if (!unit) return std::unexpected(debug_text(unit.error()));
  return *unit;
}

std::array<std::int32_t, 4> slot_costs(const BattleState& state, Team team) { return state.hand_costs(team); }

std::vector<AbilityRow> ability_rows(const BattleState& state, Team team) {
  std::vector<AbilityRow> out;
  for (const AbilityButton& b : state.ability_buttons(team))
    out.push_back(AbilityRow{b.press_ok, b.used_up, b.cost, b.card, b.recharge_ticks});
  return out;
}

}  // namespace kobrant
