#pragma once
// A closed axis-aligned box in subtiles: king blocks, placement boxes, tower rectangles.
#include "arena/fx.hpp"

namespace kobrant {

struct Rect {
  arena_fx::Vec2 min;
  arena_fx::Vec2 max;
  friend bool operator==(const Rect&, const Rect&) = default;

  bool contains(arena_fx::Vec2 p) const {
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
  }
};

}  // namespace kobrant
