// The pure grid queries of the arena: bits, passability, centres, lanes, snaps, zones.
#include <algorithm>

#include "arena/arena.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

namespace {

// Cells [lo, hi] that a closed coordinate touches along one axis: both neighbours on an edge.
struct Span {
  std::int64_t lo;
  std::int64_t hi;
};
Span touched(std::int64_t v, std::int32_t cell, std::int32_t count) {
  std::int64_t hi = div_euclid(v, std::int64_t{cell});
  std::int64_t lo = (v % cell == 0) ? hi - 1 : hi;
  hi = std::min<std::int64_t>(hi, count - 1);
  lo = std::max<std::int64_t>(lo, 0);
  return {lo, hi};
}

// OR of the bytes of the cells in the given columns and rows.
std::uint8_t cells_or(const Arena& a, Span cols, Span rows) {
  std::uint8_t bits = 0;
  for (std::int64_t row = rows.lo; row <= rows.hi; ++row)
    for (std::int64_t col = cols.lo; col <= cols.hi; ++col)
      bits |= a.cell_at(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row));
  return bits;
}

// The river's first row and the row past its last.
struct RiverRows {
  std::int64_t f;
  std::int64_t g;
};
RiverRows river_rows(const Arena& a) { return {a.water_y_min / a.cell, a.water_y_max / a.cell}; }

// Whether a row, counted in the side's own frame, lies outside the territory the rule allows.
bool row_out_of_territory(RiverRows river, Territory rule, std::int64_t own_row) {
  if (rule == Territory::OwnHalf) return own_row >= river.f;
  if (rule == Territory::EnemyTowerRects) return own_row >= river.f && own_row < river.g;
  return false;
}

}  // namespace

Vec2 Arena::own_frame(std::int32_t width, std::int32_t height, bool red, Vec2 p) {
  if (!red) return p;
  return Vec2::checked_sub({width, height}, p);
}

void Arena::own_frame_points(std::span<Vec2> points, bool red) const {
  for (Vec2& p : points) p = own_frame(width, height, red, p);
}

std::uint8_t Arena::bits_at(Vec2 p) const {
  if (p.x < 0 || p.y < 0 || p.x > width || p.y > height) return 0;
  return cells_or(*this, touched(p.x, cell, cols), touched(p.y, cell, rows));
}

bool Arena::is_passable_ground(Vec2 p) const {
  return p.x >= 0 && p.y >= 0 && p.x <= width && p.y <= height && (bits_at(p) & bit_water) == 0;
}

Vec2 Arena::held_inside(std::int64_t x, std::int64_t y) const {
  if (width < 0 || height < 0)
    internal_failure("min > max. min = 0, max = " + std::to_string(std::min(width, height)));
  return Vec2{static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, width)),
              static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, height))};
}

Vec2 Arena::cell_centre(std::int32_t cell, std::int32_t col, std::int32_t row) {
  return {checked_add(checked_mul(cell, col), cell / 2), checked_add(checked_mul(cell, row), cell / 2)};
}

Vec2 Arena::king_centre(std::size_t block) const {
  if (block >= king_blocks.size()) internal_failure("king block index out of range");
  const Rect& k = king_blocks[block];
  const Vec2 sum = Vec2::checked_add(k.min, k.max);
  return {sum.x / 2, sum.y / 2};
}

Vec2 Arena::princess_tower_centre(std::size_t lane) const {
  if (lane >= bridges.size()) internal_failure("bridge index out of range");
  return {bridges[lane].center_x, checked_sub(height, kPrincessTowerInset)};
}

std::uint8_t nearest_lane(const Arena& arena, Vec2 p) {
  // Both fit 32 bits, as p's coordinates do.
  const std::int64_t c0 = div_euclid(p.x, arena.cell);
  const std::int64_t r0 = div_euclid(p.y, arena.cell);
  const std::uint8_t lanes = arena.bit_lane_left | arena.bit_lane_right;
  if (arena.cols <= 0 || arena.rows <= 0) return 0;
  const std::int64_t last_c = arena.cols - 1, last_r = arena.rows - 1;
  // Cells are visited in square rings around (c0, r0): a cell of ring k lies at least k * k away,
  // so once that passes the best distance no later ring can win. Equal distances go to the lower
  // column, then the lower row, the order of a plain scan by columns.
  const std::int64_t first = std::max({std::int64_t{0}, -c0, c0 - last_c, -r0, r0 - last_r});
  const std::int64_t final = std::max({c0, last_c - c0, r0, last_r - r0});
  std::uint8_t best = 0;
  std::int64_t best_d = -1, best_c = 0, best_r = 0;
  const auto consider = [&](std::int64_t c, std::int64_t r) {
    const std::uint8_t b = arena.cell_at(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)) & lanes;
    if (b == 0) return;
    const std::int64_t d = (c - c0) * (c - c0) + (r - r0) * (r - r0);
    if (best_d < 0 || d < best_d || (d == best_d && (c < best_c || (c == best_c && r < best_r)))) {
      best_d = d, best_c = c, best_r = r;
      best = b;
    }
  };
  for (std::int64_t k = first; k <= final; ++k) {
    if (best_d >= 0 && k * k > best_d) break;
    const std::int64_t lo_r = std::max(r0 - k, std::int64_t{0}), hi_r = std::min(r0 + k, last_r);
    for (std::int64_t c = std::max(c0 - k, std::int64_t{0}); c <= std::min(c0 + k, last_c); ++c) {
      if (c == c0 - k || c == c0 + k) {
        for (std::int64_t r = lo_r; r <= hi_r; ++r) consider(c, r);
      } else {
        if (r0 - k >= 0) consider(c, r0 - k);
        if (k > 0 && r0 + k <= last_r) consider(c, r0 + k);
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
  constexpr std::int64_t tile = fixed::kSubtilesPerTile;
  const std::int64_t half = (tiles % 2 != 0) ? tile / 2 : 0;
  Vec2 s{checked_cast<std::int32_t>(div_euclid(std::int64_t{p.x}, tile) * tile + half),
         checked_cast<std::int32_t>(div_euclid(std::int64_t{p.y}, tile) * tile + half)};
  if (mirror) s = Arena::own_frame(width, height, true, s);
  return s;
}

std::optional<Zone> territory_zone(const Arena& arena, Vec2 p, bool red, Territory rule,
                                   std::span<const Rect> rects) {
  if (rule == Territory::Anywhere || rule == Territory::AnywhereButWater) return std::nullopt;
  const RiverRows river = river_rows(arena);
  std::int64_t hi = std::min<std::int64_t>(div_euclid(std::int64_t{p.y}, std::int64_t{arena.cell}), arena.rows - 1);
  std::int64_t lo = (p.y % arena.cell == 0) ? hi - 1 : hi;
  lo = std::max<std::int64_t>(lo, 0);
  for (std::int64_t row = lo; row <= hi; ++row) {
    if (row_out_of_territory(river, rule, red ? arena.rows - 1 - row : row)) return Zone::OutOfTerritory;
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
  const std::int64_t w = cell;
  const Span c{std::max<std::int64_t>(div_euclid(std::int64_t{box.min.x}, w), 0),
               std::min<std::int64_t>(div_euclid(std::int64_t{box.max.x} - 1, w), cols - 1)};
  const Span r{std::max<std::int64_t>(div_euclid(std::int64_t{box.min.y}, w), 0),
               std::min<std::int64_t>(div_euclid(std::int64_t{box.max.y} - 1, w), rows - 1)};
  const std::uint8_t bits = cells_or(*this, c, r);
  if (bits & bit_water) return Zone::Water;
  if (rule == Territory::AnywhereButWater) return std::nullopt;
  if (bits & bit_no_deploy) return Zone::NoDeploy;
  // The box's far edge as the side sees it.
  const Vec2 a = own_frame(width, height, red, box.min);
  const Vec2 b = own_frame(width, height, red, box.max);
  const std::int64_t far = std::max(a.y, b.y);
  if (row_out_of_territory(river_rows(*this), rule, div_euclid(far - 1, std::int64_t{cell})))
    return Zone::OutOfTerritory;
  return std::nullopt;
}

std::vector<Vec2> cells_to_centres(const Arena& arena, std::span<const std::uint32_t> indices,
                                   std::uint32_t n) {
  if (n == 0) internal_failure("cells_to_centres needs a grid width");
  std::vector<Vec2> out;
  out.reserve(indices.size());
  for (std::uint32_t i : indices)
    out.push_back(Arena::cell_centre(arena.cell, checked_cast<std::int32_t>(i % n), checked_cast<std::int32_t>(i / n)));
  return out;
}

}  // namespace kobrant
