#pragma once
// The integer operations the 16.402 movement law is built on, in native units (millitiles).
// Where each division truncates decides positions to the unit, so they are written out exactly.
#include <cstdint>

#include "combat/path_step.hpp"
#include "fixed/checked.hpp"
#include "fixed/vec2.hpp"
#include "path/grid16402.hpp"

namespace kobrant {

namespace move16402 {

using path16402::sat_len2;

// 1 below 4 (so lengths 1 to 3 count as 1), else the floor root of the saturated square.
std::int32_t sat_len(std::int64_t x, std::int64_t y);

struct Step {
  Vec2 pos;
  bool moved = false;
  Vec2 dir;
};
struct Reached {
  Vec2 pos;
  bool reached = false;
};
struct Slide {
  Vec2 pos;
  bool done = false;
};

inline constexpr std::int32_t kDeathSlideStep = 250;

// Positions between the pass's native units and subtiles.
inline Vec2 native_of(Vec2 p) { return Vec2{p.x / 18, p.y / 18}; }
inline Vec2 subtiles_of(Vec2 p) { return Vec2{checked_mul(p.x, 18), checked_mul(p.y, 18)}; }

Vec2 heading_to(Vec2 from, Vec2 to);
Vec2 point_toward(Vec2 toward, Vec2 centre, std::int32_t dist);
// The step's displacement: (d x 256 / L) x s / 256 per axis, L the saturated length of d.
Vec2 step_vector(Vec2 d, std::int32_t len, std::int32_t s);
Step step_toward(Vec2 from, Vec2 to, std::int32_t max_step);
Reached step_toward_reached(Vec2 from, Vec2 to, std::int32_t max_step);
Reached death_slide_toward(Vec2 from, Vec2 end);
Slide radial_slide_step(Vec2 pos, Vec2 centre, std::int32_t radius, std::uint32_t step);

}  // namespace move16402

namespace jump16402 {

constexpr Vec2 cell_centre(std::int32_t col, std::int32_t row) {
  return Vec2{checked_add(checked_mul(col, 500), 250), checked_add(checked_mul(row, 500), 250)};
}

}  // namespace jump16402

}  // namespace kobrant
