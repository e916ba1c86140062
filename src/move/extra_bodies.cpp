// The bodies a pass meets beside the slots' own: in a first update, the units dying this tick,
// passed on from the Reap, the bodies dismounting heroes left for their mounts, and the blockers
// its caller names, which only the avoidance scans
// meet; in every pass, as the calibration asks, the death bombs on their fuse.
#include "card/card_db.hpp"
#include "move/pass_parts.hpp"
#include "state/battle_state.hpp"

namespace kobrant::move16402 {

namespace {

// A body only the avoidance scans meet, as a static obstacle.
Body static_blocker(Vec2 at, std::int32_t radius, std::uint8_t team, std::uint8_t layer) {
  Body b;
  b.pos = b.index_pos = at;
  b.radius = radius;
  b.team = team;
  b.layer = layer;
  b.seq = UINT32_MAX;
  b.collidable = true;
  return b;
}

void add_first_update_bodies(const BattleState& st, std::vector<Body>& bodies, const ExtraBodies& x) {
  if (!x.first_update) return;
  const Calib& c = st.calib;
  const bool seen = c.first_step_dying == FirstStepDying::Seen;
  const bool avoidance_only = seen && c.first_step_dying_contact == FirstStepDyingContact::Client15535AvoidanceOnly;
  const auto& doomed = st.scratch.move_doomed;
  for (std::size_t s = 0; s < doomed.size() && s < bodies.size(); ++s) {
    if (doomed[s] == 0) continue;
    if (!seen) bodies[s].collidable = false;
    if (avoidance_only) bodies[s].alive = false;
  }
  if (seen) {
    for (Body b : x.dying) {
      if (avoidance_only) b.alive = false;
      bodies.push_back(b);
    }
  }
  bodies.insert(bodies.end(), st.scratch.mount_bodies.begin(), st.scratch.mount_bodies.end());
  for (const Blocker& k : x.blockers) {
    Body b = static_blocker(Vec2{k.x, k.y}, k.radius, k.team, k.layer);
    b.group_walker = k.group_walker != 0;
    bodies.push_back(b);
  }
}

// Each bomb lying out its fuse (a summon-only row with a spell block and a collision radius),
// in spell-list order: it stands in the walkers' way until it blows.
void add_death_bombs(const BattleState& st, std::vector<Body>& bodies) {
  const CardDb& db = *st.combat_db();
  for (const Spell& sp : st.spells) {
    const auto* flight = std::get_if<FlightMotion>(&sp.motion);
    if (flight == nullptr || flight->delay_ms <= 0) continue;
    const CardDef& def = db.card(sp.card);
    if (!def.summon_only || !def.spell || def.collision_radius < 1) continue;
    bodies.push_back(static_blocker(Vec2{flight->pos.x / 18, flight->pos.y / 18}, def.collision_radius / 18,
                                    static_cast<std::uint8_t>(sp.team), 0));
  }
}

}  // namespace

void add_extra_bodies(const BattleState& st, std::vector<Body>& bodies, const ExtraBodies& x) {
  add_first_update_bodies(st, bodies, x);
  if (st.calib.death_bomb_avoidance == DeathBombAvoidance::Client15535StaticBlocker && !st.spells.empty())
    add_death_bombs(st, bodies);
}

}  // namespace kobrant::move16402
