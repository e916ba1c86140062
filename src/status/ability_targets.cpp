// The enemy a warping hero goes for, and the point of a unit an ability places as a building.
// Stand-ins until the ability placement helpers land beside the combat passes; the warp target
// already follows its whole rule so that a warp can be fired and tested here.
#include "card/card_db.hpp"
#include "fixed/error.hpp"
#include "fixed/geometry.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

std::optional<EntityId> BattleState::warp_target(std::uint32_t hero) const {
  const CardDb& cdb = db();
  std::optional<std::uint32_t> best;
  for (std::uint32_t c = 0; c < ents.slot_count(); ++c) {
    if (!ents.alive[c] || ents.hp[c] <= 0 || ents.team[c] == ents.team[hero] || ents.kind[c] != EntityKind::Troop)
      continue;
    if (ents.jumping[c] || ents.tunnel_dest[c] || ents.mount_is_live(c)) continue;
    if (invisible_at(calib.tick_ms, calib.invisibility, cdb, ents, tick, c)) continue;
    if (best) {
      const std::uint32_t b = *best;
      // The weakest by full health, then the farther, then the one created first.
      if (ents.max_hp[c] != ents.max_hp[b]) {
        if (ents.max_hp[c] > ents.max_hp[b]) continue;
      } else {
        const std::int64_t dc = dist2(ents.pos[hero], ents.pos[c]);
        const std::int64_t db2 = dist2(ents.pos[hero], ents.pos[b]);
        if (dc != db2) {
          if (dc < db2) continue;
        } else if (ents.creation_seq[c] >= ents.creation_seq[b]) {
          continue;
        }
      }
    }
    best = c;
  }
  if (!best) return std::nullopt;
  return ents.id_of(*best);
}

Vec2 BattleState::building_point(Team, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t) const {
  internal_failure("a unit placed as a building by an ability is not placed on this build");
}

}  // namespace kobrant
