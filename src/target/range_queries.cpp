// Two small searches with fixed tie-breaks: the nearest enemy ground troop around a unit, and
// the enemies inside an attacker's attack range.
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
  const CardDb* cdb = combat_db();
  if (!cdb) return std::nullopt;
  const std::int64_t r2 = square64(radius);
  std::optional<std::uint32_t> best;
  std::int64_t best_d2 = 0;
  for (std::uint32_t c = 0; c < ents.slot_count(); ++c) {
    if (!ents.alive[c] || ents.hp[c] <= 0 || ents.team[c] == ents.team[source]) continue;
    if (ents.kind[c] != EntityKind::Troop || ents.in_air(c) || ents.jumping[c] || ents.hooked_by[c] ||
        ents.tunnel_dest[c])
      continue;
    if (invisible_at(calib.tick_ms, calib.invisibility, *cdb, ents, tick, c)) continue;
    const EntityId id = ents.id_of(c);
    if (std::find(excluded.begin(), excluded.end(), id) != excluded.end()) continue;
    const std::int64_t d2 = dist2(ents.pos[source], ents.pos[c]);
    if (d2 > r2) continue;
    if (!best || d2 < best_d2 || (d2 == best_d2 && ents.creation_seq[c] < ents.creation_seq[*best])) {
      best = c;
      best_d2 = d2;
    }
  }
  if (!best) return std::nullopt;
  return ents.id_of(*best);
}

}  // namespace kobrant
