#pragma once
// The walk step of a unit's turn in the move pass. Inline: the pass takes it for every unit, and
// most of them stand.
#include <algorithm>
#include <cstdint>

#include "arena/arena.hpp"
#include "fixed/vec2.hpp"
#include "move/contact.hpp"
#include "move/primitives.hpp"

namespace kobrant::move16402 {

// The step of length min(speed, distance, 250) turned by the offset, plus the contact mean and
// the extra pull, written once through the grid clamp. A negative speed steps backward.
// A unit standing on its aim takes no step of its own, so it works out no length and no turn,
// and with nothing pushing it, it stays where it is without the clamp.
inline Walk walk_to(Vec2 pos, Vec2 aim, std::int32_t speed, bool set_dir, Contact& contact, Vec2 seg, bool water,
                    const Arena& arena, std::int32_t cols, std::int32_t rows, Vec2 extra) {
  Walk w;
  const Vec2 d = Vec2::checked_sub(aim, pos);
  Vec2 q{};
  // On the aim the step and its turn are both zero whatever the speed.
  if (d != Vec2{}) {
    const std::int32_t len = sat_len(d.x, d.y);
    const std::int32_t s = std::min({speed, len, 250});
    q = step_vector(d, len, s);
    if (set_dir) {
      Vec2 h = d;
      normalize_to(h, 256);
      w.heading = h;
    }
    if (contact.offset != 0) q = turn_step(q, contact.offset, s);
  }
  if (contact.count > 0) {
    Vec2 mean{contact.sum_x / contact.count, contact.sum_y / contact.count};
    if (sat_len2(mean.x, mean.y) > 22500) normalize_to(mean, 150);
    w.contact_x = mean.x;
    w.contact_y = mean.y;
    w.contact_count = contact.count;
    contact.sum_x = contact.sum_y = contact.count = 0;
    q = Vec2::checked_add(q, mean);
  }
  q = Vec2::checked_add(q, extra);
  w.pos = q == Vec2{} ? pos : grid_move(pos, q, water, arena, cols, rows);
  // With no segment nothing lies ahead.
  w.reached = seg == Vec2{} ||
              (std::int64_t{aim.x} - w.pos.x) * seg.x / 256 + (std::int64_t{aim.y} - w.pos.y) * seg.y / 256 <= 1000;
  return w;
}

}  // namespace kobrant::move16402
