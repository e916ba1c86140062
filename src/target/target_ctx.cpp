// The candidate filter: cheapest column tests first, the card row only for what is left.
#include "target/target_ctx.hpp"

#include <algorithm>

#include "card/card_db.hpp"

namespace kobrant {

TargetCtx TargetCtx::of(const BattleState& st, const CardDb& db) {
  return TargetCtx{{}, {}, {}, {}, st.ents, st.grid, db, st.arena, st.calib, st.towers, st.tick,
                   st.king_active, st.tower_sight_reading == TowerSightReading::TowersSeeUnitsFarther};
}

bool slot_listed(std::optional<std::span<const std::uint32_t>> slots, std::uint32_t s) {
  return !slots || std::find(slots->begin(), slots->end(), s) != slots->end();
}

}  // namespace kobrant
