#pragma once
// Where a live unit may stand: on the arena, its edges included, as the engine holds every unit
// it moves (Arena::held_inside). The load refuses a snapshot holding one elsewhere, and a debug
// move that would put one there is refused by the same test, so that its battle saves what loads.
#include <cstdint>
#include <optional>
#include <string>

#include "arena/arena.hpp"

namespace kobrant {

struct OffTheArena {
  char axis;  // 'x' or 'y'
  std::int64_t value;
  std::int32_t hi;  // the axis runs from 0 to hi

  // "x -1 is outside 0 to 324000"
  std::string text() const {
    return std::string(1, axis) + " " + std::to_string(value) + " is outside 0 to " + std::to_string(hi);
  }
};

// The first axis, x then y, on which a live unit at (x, y) would stand off the arena; none when
// it stands on it. Wide, so that a point and a move may be judged before they are added in 32 bits.
inline std::optional<OffTheArena> off_the_arena(const Arena& arena, std::int64_t x, std::int64_t y) {
  if (x < 0 || x > arena.width) return OffTheArena{'x', x, arena.width};
  if (y < 0 || y > arena.height) return OffTheArena{'y', y, arena.height};
  return std::nullopt;
}

}  // namespace kobrant
