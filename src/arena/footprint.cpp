// Building footprints: construction under the footprint model and the four shape questions.
#include "arena/footprint.hpp"

#include <algorithm>

#include "arena/arena.hpp"
#include "fixed/error.hpp"

namespace kobrant {

using arena_fx::Vec2;
__extension__ typedef __int128 I128;

namespace {

Rect square(Vec2 c, std::int32_t h) {
  using namespace arena_fx;
  return Rect{{sub(c.x, h), sub(c.y, h)}, {add(c.x, h), add(c.y, h)}};
}

I128 mul128(I128 a, I128 b) {
  I128 r;
  if (__builtin_mul_overflow(a, b, &r)) internal_failure("arithmetic overflow");
  return r;
}

// A fraction num / den with den > 0.
struct Frac {
  std::int64_t num;
  std::int64_t den;
};
bool greater(Frac a, Frac b) { return I128{a.num} * b.den > I128{b.num} * a.den; }

Vec2 moved(Vec2 base, std::int64_t ex, std::int64_t ey, std::int64_t len, std::int64_t s) {
  using namespace arena_fx;
  return {narrow(std::int64_t{base.x} + div_away(mul64(ex, len), s)),
          narrow(std::int64_t{base.y} + div_away(mul64(ey, len), s))};
}

}  // namespace

Footprint Arena::building_footprint(arena_laws::FootprintModel model, Vec2 centre, std::int32_t r,
                                   int king) const {
  if (king < 0 || king > 2) internal_failure("king block index out of range");
  switch (model) {
    case arena_laws::FootprintModel::CollisionRadiusCircle:
      return Footprint::circle(centre, r);
    case arena_laws::FootprintModel::TileSizeOverrideBox:
      return Footprint::box(square(centre, r));
    case arena_laws::FootprintModel::StaticBitmap:
      break;
  }
  if (king < 2) {
    if (static_cast<std::size_t>(king) >= king_blocks.size()) internal_failure("king block index out of range");
    return Footprint::box(king_blocks[static_cast<std::size_t>(king)]);
  }
  // The radius rounded up to whole half-tile cells.
  const std::int32_t h = arena_fx::mul(arena_fx::add(r, cell - 1) / cell, cell);
  return Footprint::box(square(centre, h));
}

std::int32_t Footprint::bounding_radius() const {
  if (const auto* c = std::get_if<Circle>(&shape)) return c->radius;
  const Rect& b = std::get<Box>(shape).rect;
  const std::int64_t hw = (std::int64_t{b.max.x} - b.min.x) / 2 + 1;
  const std::int64_t hh = (std::int64_t{b.max.y} - b.min.y) / 2 + 1;
  using namespace arena_fx;
  return narrow(isqrt(add64(mul64(hw, hw), mul64(hh, hh))) + 1);
}

bool Footprint::blocks_segment(Vec2 a, Vec2 b, std::int32_t r) const {
  if (const auto* c = std::get_if<Circle>(&shape)) {
    const std::int64_t big_r = std::int64_t{r} + c->radius;
    const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    const std::int64_t wx = std::int64_t{c->centre.x} - a.x, wy = std::int64_t{c->centre.y} - a.y;
    const I128 dd = I128{dx} * dx + I128{dy} * dy;
    const I128 dw = I128{dx} * wx + I128{dy} * wy;
    const I128 ww = I128{wx} * wx + I128{wy} * wy;
    const I128 rr = I128{big_r} * big_r;
    if (dd == 0 || dw <= 0) return ww <= rr;
    if (dw < dd) return mul128(ww, dd) - mul128(dw, dw) <= mul128(rr, dd);
    const std::int64_t ex = std::int64_t{c->centre.x} - b.x, ey = std::int64_t{c->centre.y} - b.y;
    return I128{ex} * ex + I128{ey} * ey <= rr;
  }
  const Rect& box = std::get<Box>(shape).rect;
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
    const Frac in = d > 0 ? Frac{lo - s, d} : Frac{s - hi, -d};
    const Frac out = d > 0 ? Frac{hi - s, d} : Frac{s - lo, -d};
    if (greater(in, entry)) entry = in;
    if (greater(exit, out)) exit = out;
    if (greater(entry, exit)) return false;
  }
  return true;
}

Footprint Footprint::relative_to(Vec2 p) const {
  using namespace arena_fx;
  if (const auto* c = std::get_if<Circle>(&shape))
    return circle({sub(p.x, c->centre.x), sub(p.y, c->centre.y)}, c->radius);
  const Rect& b = std::get<Box>(shape).rect;
  return box(Rect{{sub(p.x, b.max.x), sub(p.y, b.max.y)}, {sub(p.x, b.min.x), sub(p.y, b.min.y)}});
}

std::optional<Vec2> Footprint::push_out(Vec2 p, std::int32_t r, bool tie) const {
  using namespace arena_fx;
  if (const auto* c = std::get_if<Circle>(&shape)) {
    const std::int64_t big_r = std::int64_t{r} + c->radius;
    const std::int64_t ex = std::int64_t{p.x} - c->centre.x, ey = std::int64_t{p.y} - c->centre.y;
    const std::int64_t q = add64(mul64(ex, ex), mul64(ey, ey));
    if (mul64(big_r, big_r) <= q) return std::nullopt;
    if (q == 0) return Vec2{c->centre.x, narrow(std::int64_t{c->centre.y} + (tie ? big_r : -big_r))};
    const std::int64_t s = std::max<std::int64_t>(isqrt(q), 1);
    return moved(c->centre, ex, ey, big_r, s);
  }
  const Rect& b = std::get<Box>(shape).rect;
  if (b.contains(p)) {
    const std::int64_t dl = std::int64_t{p.x} - b.min.x, dr = std::int64_t{b.max.x} - p.x;
    const std::int64_t db = std::int64_t{p.y} - b.min.y, dt = std::int64_t{b.max.y} - p.y;
    if (std::min(dl, dr) < std::min(db, dt)) {
      const bool to_min = dl < dr || (dl == dr && !tie);
      return Vec2{to_min ? sub(b.min.x, r) : add(b.max.x, r), p.y};
    }
    const bool to_min = db < dt || (db == dt && !tie);
    return Vec2{p.x, to_min ? sub(b.min.y, r) : add(b.max.y, r)};
  }
  const Vec2 n{std::max(b.min.x, std::min(p.x, b.max.x)), std::max(b.min.y, std::min(p.y, b.max.y))};
  const std::int64_t ex = std::int64_t{p.x} - n.x, ey = std::int64_t{p.y} - n.y;
  const std::int64_t q = add64(mul64(ex, ex), mul64(ey, ey));
  if (mul64(r, r) <= q) return std::nullopt;
  const std::int64_t s = std::max<std::int64_t>(isqrt(q), 1);
  return moved(n, ex, ey, r, s);
}

}  // namespace kobrant
