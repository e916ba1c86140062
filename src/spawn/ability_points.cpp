// The placement and target queries of hero abilities.
#include "spawn/ability_points.hpp"

#include <algorithm>
#include <tuple>

#include "card/card_db.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

std::int64_t sq(std::int64_t v) { return checked_mul(v, v); }

// Row-major index, row times cols plus col; an index past the end of cells goes to
// internal_failure rather than being read.
std::uint8_t cell_at(const Arena& arena, std::int32_t col, std::int32_t row) {
  const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(arena.cols) + static_cast<std::size_t>(col);
  if (i >= arena.cells.size()) internal_failure("arena cell outside the grid");
  return arena.cells[i];
}

bool blocked(const Arena& arena, std::int32_t col, std::int32_t row) {
  return (cell_at(arena, col, row) & (arena.bit_no_deploy | arena.bit_water)) != 0;
}

}  // namespace

// Any live entity that is not a troop counts. Its position and radius are divided by 18 before the
// test, q is used as given, and the test is strict: with r 0 and a radius of 1800, q must lie
// under 100 from the centre. The extra point is tried only after no entity matched.
bool building_within_reach(const Entities& ents, Vec2 q, std::int32_t r, std::optional<Vec2> extra,
                           bool extra_counts) {
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || ents.kind[s] == EntityKind::Troop) continue;
    const Vec2 p = ents.pos[s];
    const std::int64_t d = checked_add(sq(std::int64_t{p.x / 18} - q.x), sq(std::int64_t{p.y / 18} - q.y));
    if (d < sq(std::int64_t{ents.radius[s] / 18} + r)) return true;
  }
  if (extra_counts && extra)
    return checked_add(sq(std::int64_t{q.x} - extra->x), sq(std::int64_t{q.y} - extra->y)) < sq(r);
  return false;
}

// Gives the clamped point when its cell is open and nothing is near, with the extra point not
// counting. Otherwise rows 1 to 9 away are tried, toward higher rows for Red and lower rows for
// other teams. A row passes when its cells n/2 either side in column g are open and its point is
// clear, with the extra point included. Blue at row 10 with n 3 checks rows 8 and 10 at k 1 and,
// if those pass, returns y (8 - 3) * 500 = 2500.
Vec2 free_cell_near(const Arena& arena, const Entities& ents, Team team, Vec2 p, std::int32_t r, std::int32_t n,
                    std::optional<Vec2> extra) {
  if (arena.cols < 1 || arena.rows < 1) internal_failure("an arena without cells");
  const Vec2 c{std::clamp(p.x, 0, checked_mul(arena.cols, 500) - 1), std::clamp(p.y, 0, checked_mul(arena.rows, 500) - 1)};
  const std::int32_t g = c.x / 500, h = c.y / 500;
  if (!building_within_reach(ents, c, r, extra, false) && !blocked(arena, g, h)) return c;
  const bool red = team == Team::Red;
  const std::int32_t t = n / 2;
  for (std::int32_t k = 1; k <= 9; ++k) {
    const std::int32_t row = red ? h + k : h - k;
    const std::int32_t lo = row - t, hi = row + t;
    if (lo < 0 || hi >= arena.rows || lo >= arena.rows || hi < 0) continue;
    if (blocked(arena, g, lo) || blocked(arena, g, hi)) continue;
    if (building_within_reach(ents, Vec2{c.x, checked_mul(row, 500)}, r, extra, true)) continue;
    return Vec2{c.x, checked_mul(red ? checked_add(lo, n) : checked_sub(lo, n), 500)};
  }
  return p;
}

// Offsets are tiles times 1000 in the owner's frame, or else half tiles with x negated; Red
// mirrors both axes. The second search clears the unit's collision radius with a footprint of
// ceil(r / 500) + 1 cells, so a radius of 900 gives r 50 and n 2.
Vec2 BattleState::building_point(Team team, std::int32_t x, std::int32_t y, std::int32_t relative_x,
                                 std::int32_t relative_y, std::uint16_t unit) const {
  std::int32_t dx = 0, dy = 0;
  if (calib.relative_spawn_offset == RelativeSpawnOffset::TilesOwnerFrame) {
    dx = checked_mul(relative_x, 1000);
    dy = checked_mul(relative_y, 1000);
  } else {
    dx = checked_mul(checked_neg(relative_x), 500);
    dy = checked_mul(relative_y, 500);
  }
  if (team == Team::Red) {
    dx = checked_neg(dx);
    dy = checked_neg(dy);
  }
  const std::int32_t x1 = checked_add(x, checked_mul(dx, 18));
  const std::int32_t y1 = checked_add(y, checked_mul(dy, 18));
  const Vec2 p0{div_euclid(x1, 18), div_euclid(y1, 18)};
  const Vec2 p1 = free_cell_near(arena, ents, team, p0, 0, 1, std::nullopt);
  const std::int32_t r = def_of(unit).collision_radius / 18;
  const Vec2 p2 = free_cell_near(arena, ents, team, p1, r, checked_add((r + 499) / 500, 1), p1);
  // An axis the searches left alone keeps the unrounded x1 or y1; only a moved axis takes the
  // coarser searched value.
  const std::int32_t x2 = p2.x != p0.x ? checked_mul(p2.x, 18) : x1;
  const std::int32_t y2 = p2.y != p0.y ? checked_mul(p2.y, 18) : y1;
  // The final clamp keeps 4500 from each edge, which needs both sides longer than 9000.
  if (arena.width <= 9000 || arena.height <= 9000) internal_failure("arena too small for a building point");
  return Vec2{std::clamp(x2, 4500, arena.width - 4500), std::clamp(y2, 4500, arena.height - 4500)};
}

// Ranks eligible enemy troops by the tuple: lowest max_hp first, then farthest, since the squared
// distance is negated, then lowest creation_seq, then slot. Keys (100, -4) and (100, -9) pick the
// troop at squared distance 9.
std::optional<EntityId> BattleState::warp_target(std::uint32_t hero) const {
  const CardDb* db = combat_db();
  if (!db) internal_failure("a warp target without a card database");
  using Key = std::tuple<std::int32_t, std::int64_t, std::uint32_t, std::uint32_t>;
  std::optional<Key> best;
  const Vec2 at = ents.pos[hero];
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || ents.hp[s] <= 0 || ents.team[s] == ents.team[hero] || ents.kind[s] != EntityKind::Troop)
      continue;
    if (ents.jumping[s] || ents.tunnel_dest[s] || ents.mount_is_live(s)) continue;
    if (invisible_at(calib.tick_ms, calib.invisibility, *db, ents, tick, s)) continue;
    const Vec2 p = ents.pos[s];
    const Key k{ents.max_hp[s], -checked_add(sq(std::int64_t{p.x} - at.x), sq(std::int64_t{p.y} - at.y)),
                ents.creation_seq[s], s};
    if (!best || k < *best) best = k;
  }
  if (!best) return std::nullopt;
  return ents.id_of(std::get<3>(*best));
}

}  // namespace kobrant
