// The four shape questions of a footprint, exact in wide arithmetic.
#include "fixed/footprint.hpp"

#include <algorithm>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

namespace {

// A fraction num / den with den > 0.
struct Frac {
  // Both fields are checked 64-bit integers; the sign sits in num, and den stays positive for the
  // cross-multiplying below.
  std::int64_t num;
  std::int64_t den;
};
// Cross-multiplies in 128 bits, which keeps the order only because both denominators are positive:
// 1/2 against 1/3 compares 3 with 2 and answers true.
bool greater(Frac a, Frac b) { return i128{a.num} * b.den > i128{b.num} * a.den; }

// base + (ex, ey) x len / s, each axis rounded away from zero.
Vec2 moved(Vec2 base, std::int64_t ex, std::int64_t ey, std::int64_t len, std::int64_t s) {
  return {checked_cast<std::int32_t>(checked_add(std::int64_t{base.x}, div_away(checked_mul(ex, len), s))),
          checked_cast<std::int32_t>(checked_add(std::int64_t{base.y}, div_away(checked_mul(ey, len), s)))};
}

}  // namespace

std::int32_t Footprint::bounding_radius() const {
  if (const auto* c = std::get_if<Circle>(&shape)) return c->radius;
  const Rect& b = std::get<Box>(shape).rect;
  // Half extents are floored, then raised by one, and the final +1 covers the flooring of isqrt: a
  // 10 by 4 box gives hw 6, hh 3, isqrt(45) 6, radius 7.
  const std::int64_t hw = (std::int64_t{b.max.x} - b.min.x) / 2 + 1;
  const std::int64_t hh = (std::int64_t{b.max.y} - b.min.y) / 2 + 1;
  return checked_cast<std::int32_t>(isqrt(len2(hw, hh)) + 1);
}

bool Footprint::blocks_segment(Vec2 a, Vec2 b, std::int32_t r) const {
  if (const auto* c = std::get_if<Circle>(&shape)) {
    // The body's radius joins the circle's, so the question becomes whether the centre lies within
    // big_r of the segment; dw is the centre's projection onto the segment, scaled by its length.
    const std::int64_t big_r = std::int64_t{r} + c->radius;
    const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    const std::int64_t wx = std::int64_t{c->centre.x} - a.x, wy = std::int64_t{c->centre.y} - a.y;
    const i128 dd = i128{dx} * dx + i128{dy} * dy;
    const i128 dw = i128{dx} * wx + i128{dy} * wy;
    const i128 ww = i128{wx} * wx + i128{wy} * wy;
    const i128 rr = i128{big_r} * big_r;
    if (dd == 0 || dw <= 0) return ww <= rr;
    // The centre projects inside the segment: its squared distance to the line, ww - dw²/dd, is
    // compared after multiplying through by dd to stay in integers.
    if (dw < dd) return checked_mul128(ww, dd) - checked_mul128(dw, dw) <= checked_mul128(rr, dd);
    const std::int64_t ex = std::int64_t{c->centre.x} - b.x, ey = std::int64_t{c->centre.y} - b.y;
    return i128{ex} * ex + i128{ey} * ey <= rr;
  }
  const Rect& box = std::get<Box>(shape).rect;
  // Clips the parameter range [0, 1] of a-b against each axis's slab of the box grown by r; a
  // range left non-empty, touching included, is a hit.
  Frac entry{0, 1};
  Frac exit{1, 1};
  const std::int64_t starts[2] = {a.x, a.y};
  const std::int64_t ends[2] = {b.x, b.y};
  const std::int64_t los[2] = {std::int64_t{box.min.x} - r, std::int64_t{box.min.y} - r};
  const std::int64_t his[2] = {std::int64_t{box.max.x} + r, std::int64_t{box.max.y} + r};
  for (int axis = 0; axis < 2; ++axis) {
    const std::int64_t s = starts[axis], d = ends[axis] - s, lo = los[axis], hi = his[axis];
    if (d == 0) {
      if (s < lo || s > hi) return false;
      continue;
    }
    // For d < 0 both parts are negated to keep the denominator positive; s 0, d 10, lo 2, hi 5
    // gives entry 2/10 and exit 5/10.
    const Frac in = d > 0 ? Frac{lo - s, d} : Frac{s - hi, -d};
    const Frac out = d > 0 ? Frac{hi - s, d} : Frac{s - lo, -d};
    if (greater(in, entry)) entry = in;
    if (greater(exit, out)) exit = out;
    if (greater(entry, exit)) return false;
  }
  return true;
}

Footprint Footprint::relative_to(Vec2 p) const {
  if (const auto* c = std::get_if<Circle>(&shape)) return circle(Vec2::checked_sub(p, c->centre), c->radius);
  const Rect& b = std::get<Box>(shape).rect;
  // Subtracting a box flips it through p, so p - max becomes the new min and min <= max carries
  // over.
  return box(Rect{Vec2::checked_sub(p, b.max), Vec2::checked_sub(p, b.min)});
}

std::optional<Vec2> Footprint::push_out(Vec2 p, std::int32_t r, bool tie) const {
  if (const auto* c = std::get_if<Circle>(&shape)) {
    const std::int64_t big_r = std::int64_t{r} + c->radius;
    const std::int64_t ex = std::int64_t{p.x} - c->centre.x, ey = std::int64_t{p.y} - c->centre.y;
    const std::int64_t q = len2(ex, ey);
    if (square64(big_r) <= q) return std::nullopt;
    if (q == 0) {
      return Vec2{c->centre.x, checked_cast<std::int32_t>(std::int64_t{c->centre.y} + (tie ? big_r : -big_r))};
    }
    // s is floored, so it is at most the true distance, and the offset rounded away reaches at
    // least big_r: centre (0, 0), p (3, 4), big_r 10 gives s 5 and (6, 8).
    const std::int64_t s = std::max<std::int64_t>(isqrt(q), 1);
    return moved(c->centre, ex, ey, big_r, s);
  }
  const Rect& b = std::get<Box>(shape).rect;
  if (b.contains(p)) {
    const std::int64_t dl = std::int64_t{p.x} - b.min.x, dr = std::int64_t{b.max.x} - p.x;
    const std::int64_t db = std::int64_t{p.y} - b.min.y, dt = std::int64_t{b.max.y} - p.y;
    // Inside the box the body leaves by the nearest side, r beyond it; y wins equal distances, and
    // equally near opposite sides go to the min side unless tie is set.
    if (std::min(dl, dr) < std::min(db, dt)) {
      const bool to_min = dl < dr || (dl == dr && !tie);
      return Vec2{to_min ? checked_sub(b.min.x, r) : checked_add(b.max.x, r), p.y};
    }
    const bool to_min = db < dt || (db == dt && !tie);
    return Vec2{p.x, to_min ? checked_sub(b.min.y, r) : checked_add(b.max.y, r)};
  }
  // Not Rect::nearest: the two part ways on an inverted box, and each keeps its own answer there.
  const Vec2 n{std::max(b.min.x, std::min(p.x, b.max.x)), std::max(b.min.y, std::min(p.y, b.max.y))};
  const std::int64_t ex = std::int64_t{p.x} - n.x, ey = std::int64_t{p.y} - n.y;
  const std::int64_t q = len2(ex, ey);
  // Outside the box only r of clearance is needed, measured from the nearest point n, and a body
  // already that far off stays put.
  if (square64(r) <= q) return std::nullopt;
  const std::int64_t s = std::max<std::int64_t>(isqrt(q), 1);
  return moved(n, ex, ey, r, s);
}

}  // namespace kobrant
