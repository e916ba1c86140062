#pragma once
// The walk step of a unit's turn in the move pass. Inline: the pass takes it for every unit, and
// most of them stand.
#include <cstdint>

#include "arena/arena.hpp"
#include "fixed/vec2.hpp"
#include "move/contact.hpp"

namespace kobrant::move16402 {

// The step of length min(speed, |d|, 250) along d, turned by the offset; the heading along d
// when set_dir.
Vec2 own_step(Vec2 d, std::int32_t speed, bool set_dir, std::int32_t offset, Walk& w);
// The mean of the contact pushes, at most 150 long, into the walk; the accumulator is emptied.
Vec2 contact_mean(Contact& contact, Walk& w);

// The step of length min(speed, distance, 250) turned by the offset, plus the contact mean and
// the extra pull, written once through the grid clamp. A negative speed steps backward.
// A unit standing on its aim takes no step of its own, so it works out no length and no turn,
// and with nothing pushing it, it stays where it is without the clamp.
inline Walk walk_to(Vec2 pos, Vec2 aim, std::int32_t speed, bool set_dir, Contact& contact, Vec2 seg, bool water,
                    const Arena& arena, std::int32_t cols, std::int32_t rows, Vec2 extra) {
  Walk w;
  const Vec2 d = Vec2::checked_sub(aim, pos);
  // On the aim the step and its turn are both zero whatever the speed.
  Vec2 q = d == Vec2{} ? Vec2{} : own_step(d, speed, set_dir, contact.offset, w);
  if (contact.count > 0) q = Vec2::checked_add(q, contact_mean(contact, w));
  q = Vec2::checked_add(q, extra);
  w.pos = q == Vec2{} ? pos : grid_move(pos, q, water, arena, cols, rows);
  // With no segment nothing lies ahead.
  w.reached = seg == Vec2{} ||
              (std::int64_t{aim.x} - w.pos.x) * seg.x / 256 + (std::int64_t{aim.y} - w.pos.y) * seg.y / 256 <= 1000;
  return w;
}

}  // namespace kobrant::move16402
