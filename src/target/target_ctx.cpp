// The candidate filter: cheapest column tests first, the card row only for what is left.
#include "target/target_ctx.hpp"

#include <algorithm>

#include "card/card_db.hpp"

namespace kobrant {

TargetCtx TargetCtx::of(const BattleState& st, const CardDb& db) {
  const Entities& e = st.ents;
  const std::size_t n = e.slot_count();
  // Counted up, not divided: a board holds a few hundred slots at most.
  std::int64_t root = 0;
  while ((root + 1) * (root + 1) <= static_cast<std::int64_t>(n)) ++root;
  return TargetCtx{{}, {}, {}, {}, e, st.grid, db, st.arena, st.calib, st.towers, st.tick, st.king_active,
                   st.tower_sight_reading == TowerSightReading::TowersSeeUnitsFarther, n, e.alive.view(n),
                   e.generation.view(n), e.team.view(n), e.kind.view(n), e.hp.view(n), e.pos.view(n), e.radius.view(n), e.hide.view(n),
                   e.card.view(n), e.acquirable_from.view(n), e.attached_to.view(n), e.flying.view(n),
                   e.grounded_ms.view(n), e.tunnel_dest.view(n), e.stagger_ms.view(n), e.jumping.view(n),
                   e.buffs.view(n * kBuffSlotsPerUnit), std::span<const CardDef>(db.cards), root};
}

}  // namespace kobrant
