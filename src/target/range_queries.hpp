#pragma once
#include <cstdint>
#include <tuple>
#include <vector>

#include "target/target_ctx.hpp"

namespace kobrant {

// (squared distance to ref, team_seq, slot) of every slot but excluded that the attacker may
// take and that lies in its attack range, in slot order.
void targets_in_range(const TargetCtx& ctx, std::uint32_t a, std::uint32_t excluded, std::uint32_t ref,
                      std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>>& out);

}  // namespace kobrant
