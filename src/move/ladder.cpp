/*
 * Starts and runs knockback ladders. start_pushback turns a push source and a strength into an end
 * point and a starting speed. BattleState::arm_ladder and the guard's charge store that start in a
 * unit's push fields, with knock_zero_dir giving the direction when the unit stands exactly on the
 * source. ladder_tick then moves a body one tick: separation, water ejection through
 * blocked_or_water and nearest_land, the speed countdown and the walk step. pushback_step wraps
 * one such tick over a plain body list.
 */
#include "move/ladder.hpp"

#include <algorithm>

#include "move/primitives.hpp"
#include "move/walk_to.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace move16402 {

// n is the smallest count whose triangular sum 25·n(n+1)/2 reaches len. For len 100: n=1 gives 25,
// n=2 gives 75, n=3 gives 150, so the speed is 75.
std::int32_t ladder_speed_for(std::int32_t len) {
  std::int64_t n = 1;
  while (25 * n * (n + 1) / 2 < len) ++n;
  return checked_cast<std::int32_t>(25 * n);
}

std::optional<LadderStart> start_pushback(Vec2 pos, Vec2 src, std::int32_t strength, std::int32_t max_len,
                                          std::optional<Vec2> zero_dir) {
  // d runs from the source to the unit, so the end point lies away from the source.
  Vec2 d = Vec2::checked_sub(pos, src);
  const std::int32_t n = checked_add(checked_mul(d.x, d.x), checked_mul(d.y, d.y));
  std::int32_t len;
  // A unit on the source takes the fallback direction with len 1, so the end is that direction
  // times l. For (1,0) and l 300 the end is x+300. Without a fallback there is no ladder.
  if (n == 0) {
    if (!zero_dir) return std::nullopt;
    d = *zero_dir;
    len = 1;
  } else {
    len = n < 4 ? 1 : static_cast<std::int32_t>(isqrt_exact(n));
  }
  // The push is capped at max_len, and a strength of zero or less arms nothing.
  const std::int32_t l = std::min(strength, max_len);
  if (l <= 0 || len <= 0) return std::nullopt;
  // The end is pos + d·l/len, truncated. For d (30,40), len 50 and l 100 it is pos + (60,80).
  const Vec2 end{checked_add(pos.x, checked_cast<std::int32_t>(std::int64_t{d.x} * l / len)),
                 checked_add(pos.y, checked_cast<std::int32_t>(std::int64_t{d.y} * l / len))};
  return LadderStart{end, ladder_speed_for(l)};
}

bool blocked_or_water(Vec2 p, const Arena& arena) {
  // Cells are 500 wide here, and any point off the grid counts as blocked.
  const std::int64_t w = std::int64_t{arena.cols} * 500, h = std::int64_t{arena.rows} * 500;
  if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return true;
  return (arena.cell_at(p.x / 500, p.y / 500) & arena.bit_water) != 0;
}

Vec2 nearest_land(Vec2 p, const Arena& arena) {
  const std::int32_t w = checked_mul(arena.cols, 500), h = checked_mul(arena.rows, 500);
  // The point is clamped half a cell inside the edges; if that cell is dry, it is the answer.
  const Vec2 c{std::clamp(p.x, 250, w - 250), std::clamp(p.y, 250, h - 250)};
  const auto water = [&](Vec2 q) { return (arena.cell_at(q.x / 500, q.y / 500) & arena.bit_water) != 0; };
  if (!water(c)) return c;
  std::optional<Vec2> best;
  std::int64_t best_cost = 0;
  // Candidates form an 11 by 11 lattice at 500 spacing. A later candidate must cost strictly less
  // to replace an earlier one, so ties keep the earlier j, then k. With no dry candidate, the
  // clamped point is returned.
  for (std::int32_t j = -5; j <= 5; ++j) {
    for (std::int32_t k = 0; k <= 10; ++k) {
      const Vec2 q{c.x - 2250 + 500 * k, c.y + 250 + 500 * j};
      if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h || water(q)) continue;
      const std::int64_t dx = std::abs(std::int64_t{q.x} - c.x), dy = std::abs(std::int64_t{q.y} - c.y);
      const std::int64_t cost = std::max(dx, dy) + std::min(dx, dy) * 53 / 128;
      if (!best || cost < best_cost) {
        best = q;
        best_cost = cost;
      }
    }
  }
  return best.value_or(c);
}

LadderTick ladder_tick(const Index& index, std::uint32_t me, Vec2 pos, Vec2 target, std::int32_t remaining,
                       Contact& contact, bool scan, bool water, const Arena& arena, Vec2 extra,
                       std::vector<std::uint32_t>& hits, bool skip_own_team, bool skip_other_team) {
  // The zero-speed tick and the back step run neither the scan nor the ejection.
  if (remaining > 0) {
    if (scan) separation_scan(index, me, contact, hits, skip_own_team, skip_other_team);
    // Only layer-0 bodies are ejected from water or from off the grid.
    if (index.bodies[me].layer == 0 && blocked_or_water(pos, arena)) pos = nearest_land(pos, arena);
  }
  LadderTick t;
  // The speed drops by 25 before the step, so a start of 75 walks 50, 25 and 0, and active turns
  // false once remaining goes negative.
  t.remaining = checked_sub(remaining, 25);
  t.walk = walk_to(pos, target, t.remaining, false, contact, Vec2{}, water, arena, arena.cols, arena.rows, extra);
  t.pos = t.walk.pos;
  t.active = t.remaining >= 0;
  t.offset = contact.offset;
  return t;
}

LadderTick pushback_step(std::span<const Body> bodies, std::uint32_t me, Vec2 target, std::int32_t remaining,
                         std::int32_t offset, bool deploying, const Arena& arena) {
  // An index past the list stops the run.
  if (me >= bodies.size()) internal_failure("ladder tick of a body beyond the list");
  // The index is built fresh from this body list on every call.
  const Index index = Index::for_grid(arena.cols, arena.rows, bodies);
  std::vector<std::uint32_t> hits;
  Contact contact{0, 0, 0, offset};
  // The water flag is set only for a deploying layer-0 body.
  const bool water = deploying && bodies[me].layer == 0;
  return ladder_tick(index, me, bodies[me].pos, target, remaining, contact, true, water, arena, Vec2{}, hits, false,
                     false);
}

}  // namespace move16402

// Parity of team_seq picks +x or −x; CasterForward pushes along the caster's forward y; NoPush
// gives no direction, so a unit on the source is not pushed.
std::optional<Vec2> BattleState::knock_zero_dir(std::uint32_t slot, Team caster) const {
  switch (calib.knock_zero_vector) {
    case KnockZeroVector::Client16402XByIdParity: return Vec2{ents.team_seq[slot] % 2 == 0 ? 1 : -1, 0};
    case KnockZeroVector::CasterForward: return Vec2{0, caster == Team::Blue ? 1 : -1};
    case KnockZeroVector::NoPush: break;
  }
  return std::nullopt;
}

bool BattleState::arm_ladder(std::uint32_t slot, Vec2 src, std::int32_t strength, Team caster, bool refused) {
  // The first push wins while its ladder runs; a displaced unit takes no ladder this drain.
  if (refused || ents.push_active[slot]) return false;
  // The position is divided by 18 before the start is computed; src is passed unchanged, so
  // callers give it in the same divided units.
  const Vec2 pos{ents.pos[slot].x / 18, ents.pos[slot].y / 18};
  const auto start =
      move16402::start_pushback(pos, src, strength, calib.max_pushback_length, knock_zero_dir(slot, caster));
  if (!start) return false;
  // The unit keeps the end, the speed and the active flag; true tells the caller a ladder was
  // armed.
  ents.push_target[slot] = start->end;
  ents.push_speed[slot] = start->start_speed;
  ents.push_active[slot] = true;
  return true;
}

}  // namespace kobrant
