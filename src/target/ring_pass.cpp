// Surfacing rings: a ring grows from its least to its greatest radius over its life and hits each
// enemy it reaches once, with damage into the buffer and its stop buff.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"

namespace kobrant {

namespace {

// Gives the ring section of the row's evolution, or null when the row has no evolution or that
// evolution has no ring.
const RingDef* ring_of(const CardDb& db, std::uint16_t row) {
  const CardDef& c = db.card(row);
  return c.evo && c.evo->ring ? &*c.evo->ring : nullptr;
}

}  // namespace

void BattleState::ring_pass() {
  const CardDb* cdb = combat_db();
  if (evo.rings.empty() || cdb == nullptr) return;
  // A tick length below 1 is taken as 1, so elapsed time still grows each tick.
  const std::int64_t step = std::max(calib.tick_ms, 1);
  const std::uint32_t now = tick;
  // A ring lives while its elapsed time is within its life; one made this tick waits.
  std::erase_if(evo.rings, [&](const RingRun& r) {
    const RingDef* def = ring_of(*cdb, r.card);
    // Elapsed time counts from the tick after the one the ring was made in. With tick_ms 50 and
    // made 10, tick 11 gives 0 and tick 12 gives 50; the ring is dropped once that passes life_ms.
    return def == nullptr || (r.made < now && step * (std::int64_t{now} - r.made - 1) > def->life_ms);
  });
  const std::uint32_t n = static_cast<std::uint32_t>(ents.slot_count());
  for (RingRun& r : evo.rings) {
    if (r.made >= now) continue;
    const RingDef& def = *ring_of(*cdb, r.card);
    if (def.life_ms == 0) internal_failure("a ring with no life is stepped");
    const std::int64_t elapsed = step * (std::int64_t{now} - r.made - 1);
    // The radius grows linearly. With min 1000, max 5000, life 1000 and elapsed 500, it is 1000 +
    // 4000 * 500 / 1000 = 3000.
    const std::int64_t radius =
        def.min_radius + checked_mul(std::int64_t{def.max_radius} - def.min_radius, elapsed) / def.life_ms;
    // The level multiplier is read once per ring, and only when an enemy is hit.
    std::optional<std::int32_t> pct;
    for (std::uint32_t u = 0; u < n; ++u) {
      if (!ents.alive[u] || ents.team[u] == r.team || ents.hp[u] <= 0 || ents.tunnel_dest[u]) continue;
      const EntityId id = ents.id_of(u);
      // taken persists across ticks, so each entity is hit at most once per ring.
      if (std::find(r.taken.begin(), r.taken.end(), id) != r.taken.end()) continue;
      const bool airborne = ents.flying[u] && ents.grounded_ms[u] < 1;
      if (!(airborne ? def.hits_air : def.hits_ground)) continue;
      // Reach and offsets are each divided by 18, truncating, before squaring.
      const std::int64_t reach = (radius + ents.radius[u]) / 18;
      const std::int64_t dx = ents.pos[u].x / 18 - r.at.x / 18;
      const std::int64_t dy = ents.pos[u].y / 18 - r.at.y / 18;
      if (reach * reach < dx * dx + dy * dy) continue;
      r.taken.push_back(id);
      if (!pct) {
        const auto m = level_multiplier(*cdb, r.card, r.level);
        if (!m) internal_failure(fmt("the ring's level is validated at the play: {}", m.error()));
        pct = *m;
      }
      const bool crown = ents.kind[u] == EntityKind::KingTower || ents.kind[u] == EntityKind::PrincessTower;
      const auto amount =
          checked_cast<std::int32_t>(checked_mul(std::int64_t{*pct}, std::int64_t{crown ? def.crown_hit : def.damage}) / 100);
      // A zero amount adds no hit, but the stop buff is still applied.
      if (amount > 0) dmg.hits.push_back(Hit{id, amount, false, false});
      BuffHit stop;
      stop.target = id;
      stop.buff = def.stop.buff;
      stop.time_ms = def.stop.time_ms;
      // The stun lands only when apply_buff reports success.
      if (apply_buff(u, stop)) land_stun(u, stop.time_ms);
    }
  }
}

}  // namespace kobrant
