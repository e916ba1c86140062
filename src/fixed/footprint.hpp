#pragma once
// The ground a building or crown tower occupies, and the geometric questions asked of it.
#include <cstdint>
#include <optional>
#include <variant>

#include "fixed/rect.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

struct Footprint {
  struct Circle {
    Vec2 centre;
    std::int32_t radius = 0;
    friend constexpr bool operator==(const Circle&, const Circle&) = default;
  };
  struct Box {
    Rect rect;
    friend constexpr bool operator==(const Box&, const Box&) = default;
  };
  std::variant<Circle, Box> shape;
  friend constexpr bool operator==(const Footprint&, const Footprint&) = default;

  static constexpr Footprint circle(Vec2 centre, std::int32_t radius) { return Footprint{Circle{centre, radius}}; }
  static constexpr Footprint box(Rect rect) { return Footprint{Box{rect}}; }

  // Radius of a circle about the shape's centre that surely contains it.
  std::int32_t bounding_radius() const;
  // Whether the segment a-b comes within r of the shape, boundaries included.
  bool blocks_segment(Vec2 a, Vec2 b, std::int32_t r) const;
  // The shape seen from p: p minus the shape.
  Footprint relative_to(Vec2 p) const;
  // Where a body of radius r at p stands once pushed clear; none when already clear.
  // The tie flag picks the side when two exits are equally near.
  std::optional<Vec2> push_out(Vec2 p, std::int32_t r, bool tie) const;
};

}  // namespace kobrant
