#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "target/target_ctx.hpp"

namespace kobrant {

// (squared distance to ref, team_seq, slot) of every slot but excluded that the attacker may
// take and that lies in its attack range, in slot order.
void targets_in_range(const TargetCtx& ctx, std::uint32_t a, std::uint32_t excluded, std::uint32_t ref,
                      std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>>& out);

// The nearest live enemy troop on the ground within radius of the source (squared distances,
// inclusive), skipping the excluded units and, when asked, the invisible ones; equal distances go
// to the unit created first, then to the lower slot.
std::optional<EntityId> nearest_ground_enemy(const BattleState& st, std::uint32_t source, std::int32_t radius,
                                             std::span<const EntityId> excluded, bool skip_invisible);

}  // namespace kobrant
