// The unit a slap or a throw landing takes: the stoutest enemy troop within reach.
#include <algorithm>
#include <tuple>

#include "card/card_db.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

// Returns the qualifying unit with the smallest key, which is why the total below is negated: the
// largest hitpoints plus shield wins, then the lower creation sequence, then the lower slot.
std::optional<EntityId> BattleState::pick_nearest(std::uint32_t centre, std::int32_t reach,
                                                  std::span<const EntityId> picked) const {
  const CardDb* db = combat_db();
  // The database is needed for the invisibility check, so a missing one is an internal failure.
  if (!db) internal_failure("a slap pick without a card database");
  const Vec2 c = ents.pos[centre];
  const Team side = ents.team[centre];
  // Largest hitpoints plus shield first, then the older unit, then the lower slot.
  using Key = std::tuple<std::int64_t, std::uint32_t, std::uint32_t>;
  std::optional<Key> best;
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || ents.hp[s] <= 0 || ents.team[s] == side || ents.kind[s] != EntityKind::Troop) continue;
    if (ents.jumping[s] || ents.dash_state[s] == DashState::Dashing || ents.tunnel_dest[s] || ents.mount_is_live(s))
      continue;
    // Units already in `picked` are skipped, so repeated calls that add each result to `picked`
    // take distinct units.
    if (std::find(picked.begin(), picked.end(), ents.id_of(s)) != picked.end()) continue;
    if (invisible_at(calib.tick_ms, calib.invisibility, *db, ents, tick, s)) continue;
    const Vec2 p = ents.pos[s];
    // Reach and distance are compared in coarse units: each coordinate is divided by 18 before
    // subtracting. For example, reach 500 and radius 400 give r = 50; a unit 1000 to the side
    // gives dx = 55, and 3025 > 2500 leaves it out of reach. A distance equal to r still counts.
    const std::int64_t r = (std::int64_t{reach} + ents.radius[s]) / 18;
    const std::int64_t dx = std::int64_t{p.x / 18} - c.x / 18, dy = std::int64_t{p.y / 18} - c.y / 18;
    if (checked_mul(r, r) < checked_add(checked_mul(dy, dy), checked_mul(dx, dx))) continue;
    // A negative shield is treated as 0, so it never lowers the total.
    const Key k{-(std::int64_t{ents.hp[s]} + std::max(ents.shield[s], 0)), ents.creation_seq[s], s};
    if (!best || k < *best) best = k;
  }
  // With no qualifying unit, there is nothing to pick.
  if (!best) return std::nullopt;
  return ents.id_of(std::get<2>(*best));
}

}  // namespace kobrant
