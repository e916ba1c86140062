// The bodies a first update meets beside the slots' own: the units dying this tick, passed on
// from the Reap, and the blockers its caller names, which only the avoidance scans meet.
#include "move/pass_parts.hpp"
#include "state/battle_state.hpp"

namespace kobrant::move16402 {

void add_extra_bodies(const BattleState& st, std::vector<Body>& bodies, const ExtraBodies& x) {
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
  for (const Blocker& k : x.blockers) {
    Body b;
    b.pos = b.index_pos = Vec2{k.x, k.y};
    b.radius = k.radius;
    b.team = k.team;
    b.layer = k.layer;
    b.group_walker = k.group_walker != 0;
    b.seq = UINT32_MAX;
    b.collidable = true;
    bodies.push_back(b);
  }
}

}  // namespace kobrant::move16402
