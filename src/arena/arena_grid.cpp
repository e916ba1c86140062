// The pure grid queries of the arena: bits, passability, centres, lanes, snaps, zones.
#include <algorithm>

#include "arena/arena.hpp"
#include "fixed/error.hpp"

namespace kobrant {

using arena_fx::Vec2;
using arena_fx::floor_div;

namespace {

// Cells [lo, hi] that a closed coordinate touches along one axis: both neighbours on an edge.
struct Span {
  std::int64_t lo;
  std::int64_t hi;
};
Span touched(std::int64_t v, std::int32_t cell, std::int32_t count) {
  std::int64_t hi = floor_div(v, cell);
  std::int64_t lo = (v % cell == 0) ? hi - 1 : hi;
  hi = std::min<std::int64_t>(hi, count - 1);
  lo = std::max<std::int64_t>(lo, 0);
  return {lo, hi};
}

}  // namespace

Vec2 Arena::own_frame(std::int32_t width, std::int32_t height, bool red, Vec2 p) {
  if (!red) return p;
  return {arena_fx::sub(width, p.x), arena_fx::sub(height, p.y)};
}

void Arena::own_frame_points(std::span<Vec2> points, bool red) const {
  for (Vec2& p : points) p = own_frame(width, height, red, p);
}

std::uint8_t Arena::bits_at(Vec2 p) const {
  if (p.x < 0 || p.y < 0 || p.x > width || p.y > height) return 0;
  const Span c = touched(p.x, cell, cols);
  const Span r = touched(p.y, cell, rows);
  std::uint8_t bits = 0;
  for (std::int64_t row = r.lo; row <= r.hi; ++row)
    for (std::int64_t col = c.lo; col <= c.hi; ++col)
      bits |= cell_at(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row));
  return bits;
}

bool Arena::is_passable_ground(Vec2 p) const {
  return p.x >= 0 && p.y >= 0 && p.x <= width && p.y <= height && (bits_at(p) & bit_water) == 0;
}

Vec2 Arena::cell_centre(std::int32_t cell, std::int32_t col, std::int32_t row) {
  using namespace arena_fx;
  return {add(mul(cell, col), cell / 2), add(mul(cell, row), cell / 2)};
}

Vec2 Arena::king_centre(std::size_t block) const {
  if (block >= king_blocks.size()) internal_failure("king block index out of range");
  const Rect& k = king_blocks[block];
  return {arena_fx::add(k.min.x, k.max.x) / 2, arena_fx::add(k.min.y, k.max.y) / 2};
}

Vec2 Arena::princess_tower_centre(std::size_t lane) const {
  if (lane >= bridges.size()) internal_failure("bridge index out of range");
  // Princess towers stand 6.5 tiles in from the back edge.
  return {bridges[lane].center_x, arena_fx::sub(height, 117000)};
}

std::uint8_t nearest_lane(const Arena& arena, Vec2 p) {
  const std::int64_t c0 = floor_div(p.x, arena.cell);
  const std::int64_t r0 = floor_div(p.y, arena.cell);
  const std::uint8_t lanes = arena.bit_lane_left | arena.bit_lane_right;
  std::uint8_t best = 0;
  std::int64_t best_d = -1;
  for (std::int32_t i = 0; i < arena.cols; ++i) {
    for (std::int32_t j = 0; j < arena.rows; ++j) {
      const std::uint8_t b = arena.cell_at(i, j) & lanes;
      if (b == 0) continue;
      const std::int64_t d = (i - c0) * (i - c0) + (j - r0) * (j - r0);
      if (best_d < 0 || d < best_d) {
        best_d = d;
        best = b;
      }
    }
  }
  return best;
}

std::uint8_t Arena::bits_in_team_frame(int team, Vec2 p) const {
  if (team == 0) return nearest_lane(*this, p);
  if (team != 1) internal_failure("team out of range");
  const std::uint8_t b = nearest_lane(*this, own_frame(width, height, true, p));
  // The search runs in Red's frame, but the answer keeps the arena's own lane labels.
  std::uint8_t out = 0;
  if (b & bit_lane_left) out |= bit_lane_right;
  if (b & bit_lane_right) out |= bit_lane_left;
  return out;
}

Vec2 snap_placement(std::int32_t width, std::int32_t height, bool mirror, Vec2 p, std::int32_t tiles) {
  if (mirror) p = Arena::own_frame(width, height, true, p);
  const std::int64_t half = (tiles % 2 != 0) ? 9000 : 0;
  Vec2 s{arena_fx::narrow(floor_div(p.x, 18000) * 18000 + half),
         arena_fx::narrow(floor_div(p.y, 18000) * 18000 + half)};
  if (mirror) s = Arena::own_frame(width, height, true, s);
  return s;
}

std::optional<Zone> territory_zone(const Arena& arena, Vec2 p, bool red, Territory rule,
                                   std::span<const Rect> rects) {
  if (rule == Territory::Anywhere || rule == Territory::AnywhereButWater) return std::nullopt;
  const std::int64_t f = arena.water_y_min / arena.cell;
  const std::int64_t g = arena.water_y_max / arena.cell;
  std::int64_t hi = std::min<std::int64_t>(floor_div(p.y, arena.cell), arena.rows - 1);
  std::int64_t lo = (p.y % arena.cell == 0) ? hi - 1 : hi;
  lo = std::max<std::int64_t>(lo, 0);
  for (std::int64_t row = lo; row <= hi; ++row) {
    const std::int64_t own = red ? arena.rows - 1 - row : row;
    if (rule == Territory::OwnHalf && own >= f) return Zone::OutOfTerritory;
    if (rule == Territory::EnemyTowerRects && own >= f && own < g) return Zone::OutOfTerritory;
  }
  if (rule == Territory::EnemyTowerRects) {
    for (const Rect& r : rects)
      if (r.contains(p)) return Zone::OutOfTerritory;
  }
  return std::nullopt;
}

std::optional<Zone> Arena::box_zone(const Rect& box, bool red, Territory rule) const {
  if (box.min.x < 0 || box.min.y < 0 || box.max.x > width || box.max.y > height) return Zone::OutOfArena;
  if (rule == Territory::Anywhere) return std::nullopt;
  // Half-open on the upper edges: an edge lying on a cell edge does not reach the next cell.
  const std::int64_t c0 = std::max<std::int64_t>(floor_div(box.min.x, cell), 0);
  const std::int64_t c1 = std::min<std::int64_t>(floor_div(std::int64_t{box.max.x} - 1, cell), cols - 1);
  const std::int64_t r0 = std::max<std::int64_t>(floor_div(box.min.y, cell), 0);
  const std::int64_t r1 = std::min<std::int64_t>(floor_div(std::int64_t{box.max.y} - 1, cell), rows - 1);
  std::uint8_t bits = 0;
  for (std::int64_t r = r0; r <= r1; ++r)
    for (std::int64_t c = c0; c <= c1; ++c)
      bits |= cell_at(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r));
  if (bits & bit_water) return Zone::Water;
  if (rule == Territory::AnywhereButWater) return std::nullopt;
  if (bits & bit_no_deploy) return Zone::NoDeploy;
  // The box's far edge as the side sees it.
  const Vec2 a = own_frame(width, height, red, box.min);
  const Vec2 b = own_frame(width, height, red, box.max);
  const std::int64_t far = std::max(a.y, b.y);
  const std::int64_t e = floor_div(far - 1, cell);
  const std::int64_t f = water_y_min / cell;
  const std::int64_t g = water_y_max / cell;
  if (rule == Territory::OwnHalf && e >= f) return Zone::OutOfTerritory;
  if (rule == Territory::EnemyTowerRects && e >= f && e < g) return Zone::OutOfTerritory;
  return std::nullopt;
}

std::vector<Vec2> cells_to_centres(const Arena& arena, std::span<const std::uint32_t> indices,
                                   std::uint32_t n) {
  if (n == 0) internal_failure("cells_to_centres needs a grid width");
  std::vector<Vec2> out;
  out.reserve(indices.size());
  for (std::uint32_t i : indices) {
    const std::int64_t col = i % n;
    const std::int64_t row = i / n;
    out.push_back({arena_fx::narrow(col * arena.cell + arena.cell / 2),
                   arena_fx::narrow(row * arena.cell + arena.cell / 2)});
  }
  return out;
}

}  // namespace kobrant
