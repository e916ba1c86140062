// Stand-ins until the ability effects land: a fire that does nothing, and the warp target the
// press check asks for.
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

void BattleState::fire_ability(std::uint32_t, std::uint32_t) {}

std::optional<EntityId> BattleState::warp_target(std::uint32_t hero) const {
  const CardDb* cdb = combat_db();
  if (cdb == nullptr) return std::nullopt;
  const Team side = ents.team[hero];
  const Vec2 at = ents.pos[hero];
  std::optional<std::uint32_t> best;
  auto key = [&](std::uint32_t s) {
    return std::tuple{ents.max_hp[s], -dist2(ents.pos[s], at), ents.creation_seq[s], s};
  };
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || ents.hp[s] <= 0 || ents.team[s] == side || ents.kind[s] != EntityKind::Troop) continue;
    if (ents.jumping[s] || ents.tunnel_dest[s] || (ents.attached_to[s] && ents.is_live(*ents.attached_to[s]))) continue;
    if (invisible_at(calib.tick_ms, calib.invisibility, *cdb, ents, tick, s)) continue;
    if (!best || key(s) < key(*best)) best = s;
  }
  if (!best) return std::nullopt;
  return ents.id_of(*best);
}

}  // namespace kobrant
