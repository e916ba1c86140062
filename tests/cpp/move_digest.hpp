#pragma once
// The digest of what the move pass and the Move phase write in a tick, which the replayed
// battles of the move tests are pinned by.
#include "combat_support.hpp"
#include "fixed/fnv.hpp"

namespace kobrant::move_digest {

using combat_test::feed_point;
using combat_test::feed_slots;

inline void feed_tick(Fnv64& f, const BattleState& st) {
  const Entities& e = st.ents;
  feed_slots(f, e, [&](std::uint32_t s) {
    f.u32(static_cast<std::uint32_t>(e.route[s].size()));
    for (const Vec2 w : e.route[s]) feed_point(f, w);
    f.byte(e.route_goal[s] ? 1 : 0);
    if (e.route_goal[s]) feed_point(f, *e.route_goal[s]);
    feed_point(f, e.seg_dir[s]);
    f.i32(e.avoid_offset[s]);
    feed_point(f, e.push_applied[s]);
    f.i32(e.push_neighbours[s]);
    f.byte(e.push_active[s] ? 1 : 0);
    feed_point(f, e.push_target[s]);
    f.i32(e.push_speed[s]);
    f.u32(e.last_plan_tick[s]);
    f.u32(e.move_ticks[s]);
    f.i32(e.stomp_clock[s]);
  });
  for (const std::int32_t w : st.scratch.walk_step) f.i32(w);
  f.byte(static_cast<std::uint8_t>(decided(st.outcome) ? 1 : 0));
}

}  // namespace kobrant::move_digest
