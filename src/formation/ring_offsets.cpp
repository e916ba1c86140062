/*
 * Places the members of a summon around the formation's centre and finds a place for a line
 * formation where no member lands in a tower zone. member_offset turns primaries and seconds into
 * a ring total t, settles the one-, two- and seven-member cases itself, and picks a base angle, a
 * lane mirror and a radius before ring_member_point computes the offset. line_centre and
 * line_centre_client both scan square rings of tile centres around the tap. Each candidate is
 * tested with extent and members_clear, which rest on in_tower_zone.
 */
#include "formation/ring_offsets.hpp"

#include <algorithm>
#include <cstdlib>

#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "fixed/geometry.hpp"
#include "formation/sine.hpp"

namespace kobrant {

namespace {

// The radius that keeps c members of a ring one radius apart: r x 577 / (1000 sin(90 / c)).
std::int32_t widened(std::int32_t r, std::int32_t c) {
  // 90 / c is integer degrees, so c = 4 reads the sine of 22 degrees, and d is that sine in
  // thousandths. c must be at least 1, which member_offset checks before calling.
  std::int32_t d = checked_mul(sin1024(90 / c), 1000) / 1024;
  // For c above 90 the angle is 0 and d would be 0. Forcing d to 1 keeps the next division
  // defined.
  if (d < 2) d = 1;
  return checked_mul(r, 577) / d;
}

// The largest |x| of the members.
std::int64_t extent(std::span<const Vec2> offsets) {
  // Kept in 64 bits, so llabs of the lowest int32 cannot overflow, and an empty span gives 0. Both
  // line searches use it to hold every member within 500 of the arena's x bounds.
  std::int64_t e = 0;
  for (const Vec2& o : offsets) e = std::max<std::int64_t>(e, std::llabs(o.x));
  return e;
}

bool members_clear(std::int64_t gx, std::int64_t gy, std::span<const Vec2> offsets) {
  for (const Vec2& o : offsets)
    if (in_tower_zone(gx + o.x, gy + o.y)) return false;
  return true;
}

}  // namespace

// Bounds are inclusive. Rows 5000 .. 7999 hold the two side zones and rows below 4000 the middle
// one. So (3000, 6000) is inside, while (3000, 4500) lies in neither row band and is clear.
bool in_tower_zone(std::int64_t x, std::int64_t y) {
  const bool tower_rows = y >= 5000 && y <= 7999;
  if (tower_rows) return (x >= 2000 && x <= 4999) || (x >= 13000 && x <= 15999);
  return y < 4000 && x >= 7000 && x <= 10999;
}

Vec2 ring_member_point(std::int32_t w, std::uint8_t lane, std::int32_t c, std::int32_t s, std::int32_t t,
                       std::int32_t k, std::int32_t r, std::int32_t base, bool& mirror) {
  if (w != 0 && s == 1) {
    // A line with a single second member: the second stands off to the side, behind.
    if (k == 0) return {0, 0};
    return {mirror ? checked_neg(w) : w, checked_neg(r)};
  }
  if (t < 1) internal_failure("ring of no members");
  std::int32_t a = 0;
  std::int32_t q = 1024;
  // A single group steps 360 / t from base + 180. The y below is r cos a, since sin(a - 90) is
  // -cos a.
  if (s == 0) {
    a = checked_add(checked_add(base, checked_mul(360, k) / t), 180);
  } else {
    // With two groups, primaries start a quarter turn on and seconds three quarters on, each
    // stepping 360 / t. The smaller group's start moves by half the larger group's 180-degree
    // step. For c = 2, s = 3: t = 6, h = 30, sp = 60, ss = 30.
    const std::int32_t h = (360 / t) / 2;
    std::int32_t sp = h;
    std::int32_t ss = h;
    if (c < s) {
      sp = h + (180 / s) / 2;
    } else if (s < c) {
      ss = h + (180 / c) / 2;
    }
    const std::int32_t b = (c > 1 && s != 1) ? base : 0;
    if (k < c) {
      const std::int32_t start = c == 1 ? 90 : (s == 1 ? 90 / c : sp);
      a = checked_add(checked_add(checked_add(start, b), checked_mul(360, k) / t), 90);
    } else {
      a = checked_add(checked_add(checked_add(ss, b), checked_mul(360, checked_sub(k, c)) / t), 270);
    }
    // A q of -1024 negates y, so the two groups lie as -r cos a.
    q = -1024;
  }
  if (w == 0) {
    std::int32_t x = scaled_sin(r, a);
    if (mirror) x = checked_neg(x);
    return {x, checked_neg(scaled_sin(r, checked_sub(a, 90), q))};
  }
  // A line spreads members from x = w / 2 in steps of w / (t - 1), with y alternating +r/2 and
  // -r/2. For w = 1000, t = 4: x = 500, 167, -166, -500. The lane overwrites the caller's mirror
  // flag.
  const std::int32_t d = checked_mul(w, k) / std::max(checked_sub(t, 1), 1);
  std::int32_t x = checked_sub(w / 2, d);
  if (lane == 1) x = checked_neg(x);
  mirror = lane == 1;
  return {x, checked_sub(r / 2, checked_mul(k % 2, r))};
}

Vec2 member_offset(const RingContext& ctx, std::int32_t k) {
  const std::int32_t c = ctx.c;
  if (c < 1) internal_failure("ring of no primaries");
  // Seconds double the larger group, so each group gets half the circle. t is odd only when s = 0,
  // so totals 3, 5 and 7 are single-group rings.
  const std::int32_t t = ctx.s == 0 ? c : checked_mul(2, std::max(c, ctx.s));
  if (t == 1) return {0, 0};
  if (t == 2) {
    bool mirror = ctx.lane == 1 && ctx.mirror_enable;
    return ring_member_point(ctx.w, ctx.lane, c, ctx.s, 2, k, ctx.r, checked_add(ctx.shift, 90), mirror);
  }
  // A line keeps r, while a ring widens it by the primary count c alone, even when seconds raise
  // t.
  const std::int32_t rr = ctx.w != 0 ? ctx.r : widened(ctx.r, c);
  if (t == 7) {
    // A centre member and a hexagon that no lane mirrors.
    if (k == 0) return {0, 0};
    bool mirror = false;
    return ring_member_point(ctx.w, ctx.lane, c, ctx.s, 6, checked_sub(k, 1), rr, ctx.shift, mirror);
  }
  std::int32_t base = 0;
  std::uint8_t mirror_lane = 2;
  if (t == 3) {
    base = 180;
    mirror_lane = 1;
  } else if (t == 4) {
    base = 45;
  } else if (t == 5) {
    base = 180;
  }
  bool mirror = ctx.lane == mirror_lane && ctx.mirror_enable;
  std::int32_t radius = rr;
  // The spiral: factors 0, 3, 6, 2, 5, 1, 4 sixths, repeating every seven members.
  if (t >= 8) radius = checked_mul(radius, checked_mul(3, k) % 7) / 6;
  return ring_member_point(ctx.w, ctx.lane, c, ctx.s, t, k, radius, checked_add(base, ctx.shift), mirror);
}

std::optional<Vec2> line_centre(Vec2 tap, std::span<const Vec2> offsets, std::int32_t dx, std::int32_t dy,
                                std::int32_t w) {
  const std::int64_t e = extent(offsets);
  const std::int64_t f = div_euclid(std::int64_t{tap.x}, std::int64_t{1000});
  const std::int64_t l = div_euclid(std::int64_t{tap.y}, std::int64_t{1000});
  // x must keep every member within 500 of the arena. The ground point (x + dx, y + dy) must stay
  // at or below row 14999 and outside the king's zone, and every member must clear the tower
  // zones.
  auto place = [&](std::int64_t col, std::int64_t row) {
    const std::int64_t x = col * 1000 + 500, y = row * 1000 + 500;
    if (x - e < -500 || x + e > std::int64_t{w} + 500) return false;
    const std::int64_t gx = x + dx, gy = y + dy;
    if (gy > 14999) return false;
    if (gx >= 6500 && gx <= 11499 && gy < 5000) return false;  // the king's centre zone
    return members_clear(gx, gy, offsets);
  };
  auto centre = [](std::int64_t col, std::int64_t row) {
    return Vec2{checked_cast<std::int32_t>(col * 1000 + 500), checked_cast<std::int32_t>(row * 1000 + 500)};
  };
  // The tap's own tile wins outright. Otherwise rings 1 .. 18 are each walked from (-o, o) down,
  // right, up and left, 2o steps a side, covering 8o tiles once. Every ring is scanned, and the
  // place nearest the tap is kept, with the first found winning a tie.
  if (place(f, l)) return centre(f, l);
  std::optional<Vec2> best;
  std::int64_t best_d = 0;
  static constexpr int kDirs[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (std::int64_t o = 1; o <= 18; ++o) {
    std::int64_t u = -o, v = o;
    for (const auto& dir : kDirs) {
      for (std::int64_t i = 0; i < 2 * o; ++i) {
        if (place(f + u, l + v)) {
          const Vec2 c = centre(f + u, l + v);
          const std::int64_t d = dist2(c, tap);
          if (!best || d < best_d) {
            best = c;
            best_d = d;
          }
        }
        u += dir[0];
        v += dir[1];
      }
    }
  }
  return best;
}

std::optional<Vec2> line_centre_client(Vec2 tap, std::span<const Vec2> offsets, std::int32_t dx,
                                       std::int32_t dy, std::int32_t w, std::int32_t h, bool reflect) {
  if (w < 1 || h < 1) internal_failure("line search needs an arena");
  const std::int64_t e = extent(offsets);
  // Clamping keeps tc and tr non-negative, so plain division finds the tile. Distances are
  // measured from the clamped point.
  const std::int64_t x = std::clamp<std::int64_t>(tap.x, 0, w - 1);
  const std::int64_t y = std::clamp<std::int64_t>(tap.y, 0, h - 1);
  const std::int64_t tc = x / 1000, tr = y / 1000;
  std::optional<Vec2> best;
  std::int64_t best_d = 0;
  auto consider = [&](std::int64_t u, std::int64_t v) {
    const std::int64_t cx = (tc + u) * 1000 + 500;
    const std::int64_t yabs = (tr + v) * 1000 + 500;
    // With reflect, the row and zone tests read y from the far end, while distance and the result
    // stay absolute.
    const std::int64_t own = reflect ? h - yabs : yabs;
    const std::int64_t gy = own + dy;
    if (cx - e < -500 || cx + e > std::int64_t{w} + 500 || gy > 14999) return;
    const std::int64_t col = tc + u;
    if (col >= 7 && col <= 10 && div_euclid(own, std::int64_t{1000}) <= 4) return;  // the king's tile zone
    if (!members_clear(cx + dx, gy, offsets)) return;
    const std::int64_t d = len2(cx - x, yabs - y);
    if (!best || d < best_d) {
      best = Vec2{checked_cast<std::int32_t>(cx), checked_cast<std::int32_t>(yabs)};
      best_d = d;
    }
  };
  consider(0, 0);
  // Each ring interleaves its four sides; the first ring holding a place ends the search.
  for (std::int64_t i = 1; i <= 30 && !best; ++i) {
    for (std::int64_t j = 0; j < 2 * i; ++j) {
      // The four calls start at the four corners and each walk one side, so ring i's 8i cells are
      // each visited once. Ties go to the earlier visit.
      consider(j - i, -i);
      consider(-i, i - j);
      consider(i - j, i);
      consider(i, j - i);
    }
  }
  return best;
}

}  // namespace kobrant
