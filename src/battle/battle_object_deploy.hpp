#pragma once
// What the Battle object asks of the deploy path: a command's reason code, applying an accepted
// play or press, the slot costs and the ability entries behind the buttons.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "state/battle_state.hpp"

namespace kobrant {

std::uint8_t command_reason(const BattleState& state, std::int64_t team, std::int64_t slot, std::int32_t x,
                            std::int32_t y);
// The point where the card went down, or the refusal's debug text.
std::expected<Vec2, std::string> apply_play(BattleState& state, Team team, std::size_t slot, Vec2 tap);
// The hero unit behind the button as (slot, generation), or the refusal's debug text.
std::expected<EntityId, std::string> apply_press(BattleState& state, Team team, std::uint64_t button);
std::array<std::int32_t, 4> slot_costs(const BattleState& state, Team team);
// The side's ability buttons in button order, as the state view writes them.
struct AbilityRow {
  bool press_ok = false;
  bool used_up = false;
  std::int32_t cost = 0;
  std::uint16_t card = 0;
  std::uint32_t recharge_ticks = 0;
};
std::vector<AbilityRow> ability_rows(const BattleState& state, Team team);

// The board a caller may name a point on: the arena and as much again on every side, inside which
// the deploy path's arithmetic holds. A tap beyond it is refused with its argument and value named.
std::expected<void, std::string> judge_tap(const BattleState& state, Vec2 tap);
// A nudge may move a live unit only as far as the arena's edges, where the load lets it stand: one
// moved off it would leave a battle whose saves no longer load. Refused naming the point and axis.
std::expected<void, std::string> judge_nudge(const BattleState& state, std::int64_t uid, std::int32_t dx,
                                             std::int32_t dy);

}  // namespace kobrant
