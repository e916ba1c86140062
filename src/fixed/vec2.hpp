#pragma once
// The shared point of the battle, in subtiles (18000 to a tile).
#include <cstdint>

#include "fixed/checked.hpp"

namespace kobrant {

struct Vec2 {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend constexpr bool operator==(Vec2, Vec2) = default;

  // Per component, x first, so an overflow in x is reported before y is looked at.
  static constexpr Vec2 checked_add(Vec2 a, Vec2 b) {
    const std::int32_t x = kobrant::checked_add(a.x, b.x);
    return Vec2{x, kobrant::checked_add(a.y, b.y)};
  }
  static constexpr Vec2 checked_sub(Vec2 a, Vec2 b) {
    const std::int32_t x = kobrant::checked_sub(a.x, b.x);
    return Vec2{x, kobrant::checked_sub(a.y, b.y)};
  }
};

}  // namespace kobrant
