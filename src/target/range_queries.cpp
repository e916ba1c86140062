// Two small searches with fixed tie-breaks: the nearest visible enemy ground troop around a unit,
// and the enemies inside an attacker's attack range.
#include <algorithm>

#include "card/card_db.hpp"
#include "target/range_queries.hpp"

namespace kobrant {

void targets_in_range(const TargetCtx& ctx, std::uint32_t a, std::uint32_t excluded, std::uint32_t ref,
                      std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>>& out) {
  out.clear();
  const Entities& e = ctx.ents;
  const std::int32_t range = ctx.def(a).range;
  for (std::uint32_t c = 0; c < e.slot_count(); ++c) {
    if (c == excluded || !can_target(ctx, a, c, false)) continue;
    if (!in_reach(ctx.calib, e.pos[a], range, e.radius[a], e.pos[c], e.radius[c])) continue;
    out.emplace_back(dist2(e.pos[ref], e.pos[c]), e.team_seq[c], c);
  }
}

std::optional<EntityId> BattleState::nearest_enemy_within(std::uint32_t source, std::int32_t radius,
                                                          std::span<const EntityId> excluded) const {
  return nearest_ground_enemy(*this, source, radius, excluded, true);
}

}  // namespace kobrant
