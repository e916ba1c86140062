// The integer laws of the 2026 step. Directions and steps work in whole 18-subtile units, so the
// truncations below are the law, not rounding noise.
#include <algorithm>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "fixed/ticks.hpp"
#include "path/path2026.hpp"

namespace kobrant::path2026 {

namespace {

constexpr std::int32_t kUnit = 18;

std::int32_t clamped_index(std::int64_t v, std::int32_t cell, std::int32_t count) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(div_euclid(v, std::int64_t{cell}), 0, count - 1));
}

}  // namespace

Cell cell_of(const Arena& arena, Vec2 p) {
  return Cell{clamped_index(p.x, arena.cell, arena.cols), clamped_index(p.y, arena.cell, arena.rows)};
}

Vec2 cell_centre(const Arena& arena, std::int32_t cell_index) {
  return Arena::cell_centre(arena.cell, cell_index % arena.cols, cell_index / arena.cols);
}

Vec2 heading256(Vec2 v) {
  const std::int64_t ax = v.x / kUnit;
  const std::int64_t ay = v.y / kUnit;
  const std::int64_t n = ax * ax + ay * ay;
  if (n == 0) return Vec2{};
  // isqrt gives 1 below 4, as the law wants.
  const std::int64_t len = isqrt(n);
  return Vec2{static_cast<std::int32_t>(ax * 256 / len), static_cast<std::int32_t>(ay * 256 / len)};
}

Vec2 step_delta(std::int32_t speed, Vec2 dir) {
  const std::int64_t s = speed / kUnit;
  const auto axis = [s](std::int32_t d) { return checked_cast<std::int32_t>(checked_mul(s * d / 256, std::int64_t{kUnit})); };
  return Vec2{axis(dir.x), axis(dir.y)};
}

Cell reach_cell(const Arena& arena, Vec2 p, Vec2 t, std::int32_t half, std::int32_t reach) {
  const Cell m = cell_of(arena, p);
  const Cell tc = cell_of(arena, t);
  const std::int64_t lo = std::int64_t{t.x} - half;
  const std::int64_t hi = std::int64_t{t.x} + half - 1;
  const std::int32_t c1 = clamped_index(lo, arena.cell, arena.cols);
  const std::int32_t c2 = clamped_index(hi, arena.cell, arena.cols);
  const std::int32_t col = std::clamp(m.col, std::min(c1, c2), std::max(c1, c2));
  const Vec2 centre_col = Arena::cell_centre(arena.cell, col, 0);
  const std::int64_t dx = std::int64_t{centre_col.x} - t.x;
  const std::int64_t reach2 = std::int64_t{reach} * reach;
  const std::int32_t toward = tc.row < m.row ? -1 : 1;
  std::int32_t row = m.row;
  for (;;) {
    const std::int64_t dy = std::int64_t{Arena::cell_centre(arena.cell, col, row).y} - t.y;
    if (reach2 >= dx * dx + dy * dy || row == tc.row) return Cell{col, row};
    row += toward;
  }
}

bool within_reach(bool straight, std::int32_t radius, Vec2 aim, Vec2 p, Vec2 seg) {
  const std::int64_t dx = (std::int64_t{aim.x} - p.x) / kUnit;
  const std::int64_t dy = (std::int64_t{aim.y} - p.y) / kUnit;
  std::int64_t d = 0;
  if (straight || seg == Vec2{})
    d = isqrt(dx * dx + dy * dy);
  else
    // Floor, so that a node already passed along the segment counts as reached.
    d = div_euclid(dx * seg.x + dy * seg.y, std::int64_t{256});
  return radius / kUnit >= d;
}

StompStep stomp_clock_step(std::int32_t clock, std::int32_t advance, std::int32_t stop, std::int32_t wait) {
  if (stop <= 0) return StompStep{clock, false};
  const std::int32_t e = checked_add(clock, advance);
  const std::int32_t period = checked_add(stop, wait);
  if (e <= stop) return StompStep{e, false};
  if (e < period) return StompStep{e, true};
  // The tick on which the clock wraps is a moving tick. A tick longer than the cycle leaves the
  // clock further on at every wrap; held by whole cycles past both ends of the pause, it wraps on
  // every tick as before.
  return StompStep{folded_clock(checked_sub(e, period), period, std::max<std::int64_t>(std::int64_t{stop} + 1, period)),
                   false};
}

bool stomp_paused(std::int32_t tick_ms, std::int32_t stop, std::int32_t wait, std::uint32_t k) {
  if (stop < 1) return false;
  const std::int64_t period = std::int64_t{stop} + wait;
  const std::int64_t m = rem_euclid(checked_mul(std::int64_t{k} + 1, std::int64_t{tick_ms}), period);
  return m > stop;
}

}  // namespace kobrant::path2026
