#pragma once
// A closed axis-aligned box in subtiles: king blocks, placement boxes, tower rectangles,
// building footprints.
#include <cstdint>

#include "fixed/vec2.hpp"

namespace kobrant {

// min.x <= max.x, min.y <= max.y.
struct Rect {
  Vec2 min;
  Vec2 max;
  friend constexpr bool operator==(const Rect&, const Rect&) = default;

  constexpr bool contains(Vec2 p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }

  // The point of the box nearest to p: p itself when inside or on an edge.
  constexpr Vec2 nearest(Vec2 p) const { return Vec2{clamp_axis(p.x, min.x, max.x), clamp_axis(p.y, min.y, max.y)}; }

 private:
  static constexpr std::int32_t clamp_axis(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
  }
};

}  // namespace kobrant
