// Knockback ladders under the frame-planned arms: the same speed ladder as the 16.402 pass, but
// without contact; each step is settled out of water and buildings like a knock slide.
#include <algorithm>

#include "move/contact.hpp"
#include "move/primitives.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::step_pushback_ladders() {
  const std::size_t n = ents.slot_count();
  // The charge pass reads both lists; every slot gets its entry whether or not it is pushed.
  scratch.pushed.assign(n, 0);
  scratch.walk_step.assign(n, 0);
  bool any = false;
  for (std::uint32_t u = 0; u < n; ++u) {
    if (!ents.alive[u] || !ents.push_active[u]) continue;
    any = true;
    const Vec2 p = move16402::native_of(ents.pos[u]);
    const Vec2 d = Vec2::checked_sub(ents.push_target[u], p);
    const std::int32_t v = checked_sub(ents.push_speed[u], 25);
    const std::int32_t len = move16402::sat_len(d.x, d.y);
    // No lower bound: the tick after the zero step goes 25 back, away from the target.
    const std::int32_t step = std::min({len, v, 250});
    const Vec2 m = move16402::step_vector(d, len, step);
    // Nothing inside the grid stops a ladder here; its outer cells hold it in.
    const Vec2 to = move16402::grid_move(p, m, false, arena, arena.cols, arena.rows);
    scratch.pushed[u] = 1;
    scratch.walk_step[u] = step;
    ents.pos[u] = settled(u, move16402::subtiles_of(to));
    ents.push_speed[u] = v;
    ents.push_active[u] = v >= 0;
    if (v < 0) {
      // The planners replan from wherever the ladder left the unit.
      ents.route[u].clear();
      ents.route_goal[u] = std::nullopt;
      ents.seg_dir[u] = Vec2{};
    }
  }
  if (any) rebuild_grid();
}

}  // namespace kobrant
