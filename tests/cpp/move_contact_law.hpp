#pragma once
// The separation law written out plainly, for the tests that check the scan against it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "move/contact.hpp"

namespace kobrant::move_contact_law {

// The pushes on body me of the bodies met (in any order), each within both radii, summed.
inline move16402::Contact separation_law(const std::vector<move16402::Body>& bodies, std::uint32_t me,
                                         const std::vector<std::uint32_t>& met, bool skip_own, bool skip_other) {
  const move16402::Body& m = bodies[me];
  move16402::Contact want;
  if (m.radius == 0 || !m.collidable) return want;
  for (const std::uint32_t k : met) {
    const move16402::Body& o = bodies[k];
    if (k == me || o.layer != m.layer || !o.collidable || !o.alive) continue;
    if (o.team == m.team ? skip_own : skip_other) continue;
    const std::int64_t big_r = std::int64_t{o.mobile ? m.radius : std::min(m.radius, 500)} + o.radius;
    std::int64_t dx = std::int64_t{m.pos.x} - o.pos.x, dy = std::int64_t{m.pos.y} - o.pos.y;
    const std::int64_t kk = dx * dx + dy * dy;
    if (std::abs(dx) > big_r || std::abs(dy) > big_r || big_r * big_r < std::max<std::int64_t>(kk, 1)) continue;
    if (kk == 0) dy = m.team == 1 ? 1 : -1;
    std::int64_t len = 1;
    while ((len + 1) * (len + 1) <= kk) ++len;
    const std::int64_t overlap = std::min<std::int64_t>(std::max<std::int64_t>(big_r - len, 0), 300);
    const std::int64_t push = std::min<std::int64_t>(o.mass * overlap / std::max(m.mass, 1) + 1, 300);
    want.sum_x += static_cast<std::int32_t>(dx * push / len);
    want.sum_y += static_cast<std::int32_t>(dy * push / len);
    ++want.count;
  }
  return want;
}

}  // namespace kobrant::move_contact_law
