// The nearest enemy ground troop around a unit, for the hero abilities and passes that pick their
// victims by distance alone. The spin's search sees the same units less the invisible ones.
#include <algorithm>

#include "card/card_db.hpp"
#include "target/range_queries.hpp"

namespace kobrant {

std::optional<EntityId> nearest_ground_enemy(const BattleState& st, std::uint32_t source, std::int32_t radius,
                                             std::span<const EntityId> excluded, bool skip_invisible) {
  const Entities& e = st.ents;
  const CardDb* cdb = st.combat_db();
  if (skip_invisible && cdb == nullptr) return std::nullopt;
  const std::int64_t r2 = square64(radius);
  std::optional<std::uint32_t> best;
  std::int64_t best_d2 = 0;
  for (std::uint32_t c = 0; c < e.slot_count(); ++c) {
    if (!e.alive[c] || e.hp[c] <= 0 || e.team[c] == e.team[source]) continue;
    if (e.kind[c] != EntityKind::Troop || e.in_air(c) || e.jumping[c] || e.hooked_by[c] || e.tunnel_dest[c]) continue;
    if (skip_invisible && invisible_at(st.calib.tick_ms, st.calib.invisibility, *cdb, e, st.tick, c)) continue;
    const std::int64_t d2 = dist2(e.pos[source], e.pos[c]);
    if (d2 > r2) continue;
    const EntityId id = e.id_of(c);
    if (std::find(excluded.begin(), excluded.end(), id) != excluded.end()) continue;
    if (!best || d2 < best_d2 || (d2 == best_d2 && e.creation_seq[c] < e.creation_seq[*best])) {
      best = c;
      best_d2 = d2;
    }
  }
  if (!best) return std::nullopt;
  return e.id_of(*best);
}

std::optional<EntityId> BattleState::enemies_within(std::uint32_t slot, std::int32_t radius,
                                                    std::span<const EntityId> exclude) const {
  return nearest_ground_enemy(*this, slot, radius, exclude, false);
}

}  // namespace kobrant
