#pragma once
// Points around a centre: a fixed clockwise ring, an offset at a radius and an angle, and
// the whole-degree facing of a direction vector. Subtiles unless a name says native units
// (millitiles: subtiles / 18).
#include <cstdint>
#include <vector>

#include "arena/arena.hpp"
#include "fixed/geometry.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

// Native units to subtiles, and subtiles to native units truncated toward zero.
constexpr Vec2 from_native(Vec2 v) { return {fixed::milli(v.x), fixed::milli(v.y)}; }
constexpr Vec2 to_native(Vec2 p) { return {p.x / fixed::kSubtilesPerMillitile, p.y / fixed::kSubtilesPerMillitile}; }

// Member k of a ring of n at radius r (native): angle -ceil((k + 1) x 360 / n), clockwise.
Vec2 ring_point(std::int32_t k, std::int32_t n, std::int32_t r);
// The n ring points around (x, y) in subtiles; x offsets are mirrored on the frame's left
// half, and with mirror set the ring is laid in Red's frame.
std::vector<Vec2> ring_layout(std::int32_t width, std::int32_t height, bool mirror,
                              Vec2 centre, std::int32_t n, std::int32_t r);
// An offset at radius R (subtiles) and angle a, each axis rounded to whole native units.
Vec2 polar_offset(std::int32_t radius, std::int32_t deg);
// x cos a + y sin a, scaled by 2^30.
std::int64_t rotate_offset(std::int32_t x, std::int32_t y, std::int32_t deg);
// The whole angle 0 .. 359 the vector points at most; ties keep the smallest, (0, 0) gives 0.
std::int32_t facing_angle(Vec2 v);

}  // namespace kobrant
