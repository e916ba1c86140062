#pragma once
// The units a card would lay at a point, without snapping, relocating or changing the battle.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "state/battle_state.hpp"

namespace kobrant {

struct PreviewMember {
  std::string name;  // the member's unit
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t deploy_ms = 0;  // the member's own when the formation sets one, else the unit's
  friend bool operator==(const PreviewMember&, const PreviewMember&) = default;
};

// The refusal's debug text is the caller's message.
std::expected<std::vector<PreviewMember>, DeployError> formation_preview(const BattleState& st, Team team,
                                                                         std::string_view card_name, Vec2 at);

}  // namespace kobrant
