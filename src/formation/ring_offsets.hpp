#pragma once
// Where member k of a summon stands relative to the formation's centre (ring, hexagon,
// spiral or line, with a lane mirror), and where a line may be placed so that no member
// lands on a crown tower. Native units, the placer's own frame with +y toward the enemy.
#include <cstdint>
#include <optional>
#include <span>

#include "fixed/vec2.hpp"

namespace kobrant {

struct RingContext {
  std::int32_t c = 1;      // primaries, at least 1
  std::int32_t s = 0;      // seconds, 0 without a usable second summon
  std::int32_t r = 0;      // radius
  std::int32_t w = 0;      // line width, 0 for a ring
  std::int32_t shift = 0;  // angle shift, whole degrees
  std::uint8_t lane = 0;   // 1 left lane, 2 right lane
  bool mirror_enable = false;
};

Vec2 member_offset(const RingContext& ctx, std::int32_t k);

// One member's offset on a ring or a line; a line sets the mirror flag from the lane.
Vec2 ring_member_point(std::int32_t w, std::uint8_t lane, std::int32_t c, std::int32_t s,
                       std::int32_t t, std::int32_t k, std::int32_t r, std::int32_t base,
                       bool& mirror);

// The nearest valid line place over 18 rings around the tap tile, or none.
std::optional<Vec2> line_centre(Vec2 tap, std::span<const Vec2> offsets,
                                std::int32_t dx, std::int32_t dy, std::int32_t w);
// The nearest place of the first ring around the tap tile that holds one, or none.
std::optional<Vec2> line_centre_client(Vec2 tap, std::span<const Vec2> offsets,
                                       std::int32_t dx, std::int32_t dy, std::int32_t w,
                                       std::int32_t h, bool reflect);

// Whether a member's ground point lies on a crown tower's zone (own frame, native).
bool in_tower_zone(std::int64_t x, std::int64_t y);

}  // namespace kobrant
