#pragma once
// The battlefield as data: a grid of half-tile cells with their tilemap bits, the river band,
// the two bridges and the two king blocks, all lengths in subtiles. Read from arena.json once
// per process (shipped_arena); every consumer works on its own copy.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arena/laws.hpp"
#include "fixed/debug_text.hpp"
#include "fixed/footprint.hpp"
#include "fixed/geometry_text.hpp"
#include "fixed/rect.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

struct Bridge {
  std::int32_t x_min = 0;
  std::int32_t x_max = 0;
  std::int32_t center_x = 0;
  friend bool operator==(const Bridge&, const Bridge&) = default;
};

// Princess towers stand 6.5 tiles in from their own back edge.
inline constexpr std::int32_t kPrincessTowerInset = 117000;

// How far past the arena a point of the battle may lie, on every side: the box within which the
// move law's 32-bit squares of distances hold (see the load's bounds).
inline constexpr std::int64_t kPointMarginSubtiles = 3 * 18'000;

// The territory rule a card deploys under.
enum class Territory : std::uint8_t { OwnHalf = 0, EnemyTowerRects = 1, Anywhere = 2, AnywhereButWater = 3 };

// Why a point or a box may not take a deploy; the deploy reason code is zone + 5.
enum class Zone : std::uint8_t { OutOfArena = 0, Water = 1, NoDeploy = 2, OutOfTerritory = 3 };

// Field order and names matter: the arena's debug text lists them this way.
struct Arena {
  std::int32_t cols = 0;
  std::int32_t rows = 0;
  std::int32_t cell = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> cells;  // row-major, row 0 at y = 0
  std::uint8_t bit_lane_left = 0;
  std::uint8_t bit_lane_right = 0;
  std::uint8_t bit_no_deploy = 0;
  std::uint8_t bit_water = 0;
  std::vector<Bridge> bridges;  // ascending x_min
  std::int32_t water_y_min = 0;
  std::int32_t water_y_max = 0;
  std::vector<Rect> king_blocks;  // ascending min.y: Blue's, then Red's

  friend bool operator==(const Arena&, const Arena&) = default;

  // Reads an arena.json text; refusals are messages.
  static std::expected<Arena, std::string> load(std::string_view text);
  // A deep copy that shares nothing with this arena.
  Arena clone() const { return *this; }

  // The point as the given side sees it (its own inverse).
  static Vec2 own_frame(std::int32_t width, std::int32_t height, bool red, Vec2 p);
  // Maps every point through own_frame, in place.
  void own_frame_points(std::span<Vec2> points, bool red) const;

  // OR of the bytes of every cell the closed point touches; 0 outside the arena.
  std::uint8_t bits_at(Vec2 p) const;
  bool is_passable_ground(Vec2 p) const;
  // Each coordinate held to the closed box [0, width] x [0, height]: what a point laid off an
  // offset, a ring or a push comes down to, so that every live entity stands on the board. The
  // wide form holds a sum before it is narrowed. An arena of negative size is an internal failure.
  Vec2 held_inside(Vec2 p) const { return held_inside(std::int64_t{p.x}, std::int64_t{p.y}); }
  Vec2 held_inside(std::int64_t x, std::int64_t y) const;
  static Vec2 cell_centre(std::int32_t cell, std::int32_t col, std::int32_t row);
  Vec2 king_centre(std::size_t block) const;
  // Red's princess tower on the given bridge's lane.
  Vec2 princess_tower_centre(std::size_t lane) const;
  // nearest_lane searched in the team's own frame, answered in the arena's lane labels.
  std::uint8_t bits_in_team_frame(int team, Vec2 p) const;
  // Placement box (half-open on its upper edges) against the side's rule.
  std::optional<Zone> box_zone(const Rect& box, bool red, Territory rule) const;

  // The footprint of a building under the model; king is 0 or 1 for a king tower, 2 otherwise.
  Footprint building_footprint(arena_laws::FootprintModel model, Vec2 centre, std::int32_t r,
                               int king) const;

  // Byte of the cell at column c, row r (both inside the grid).
  std::uint8_t cell_at(std::int32_t c, std::int32_t r) const {
    return cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)];
  }
};

// A y held to that box on an arena of the given height: where a roll's point stops as it rolls on
// past the edge.
inline std::int32_t held_to_the_point_box(std::int32_t height, std::int64_t y) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -kPointMarginSubtiles, height + kPointMarginSubtiles));
}

template <>
struct dbg::Decl<Bridge> {
  using R = Bridge;
  static constexpr auto value = dbg::record<R>("Bridge", KOBRANT_DEBUG_FIELD(x_min), KOBRANT_DEBUG_FIELD(x_max),
      KOBRANT_DEBUG_FIELD(center_x));
};

template <>
struct dbg::Decl<Arena> {
  using R = Arena;
  static constexpr auto value = dbg::record<R>("Arena", KOBRANT_DEBUG_FIELD(cols), KOBRANT_DEBUG_FIELD(rows),
      KOBRANT_DEBUG_FIELD(cell), KOBRANT_DEBUG_FIELD(width), KOBRANT_DEBUG_FIELD(height), KOBRANT_DEBUG_FIELD(cells),
      KOBRANT_DEBUG_FIELD(bit_lane_left), KOBRANT_DEBUG_FIELD(bit_lane_right), KOBRANT_DEBUG_FIELD(bit_no_deploy),
      KOBRANT_DEBUG_FIELD(bit_water), KOBRANT_DEBUG_FIELD(bridges), KOBRANT_DEBUG_FIELD(water_y_min),
      KOBRANT_DEBUG_FIELD(water_y_max), KOBRANT_DEBUG_FIELD(king_blocks));
};

// The lane bits of the nearest lane cell, or 0 when the grid holds none.
std::uint8_t nearest_lane(const Arena& arena, Vec2 p);
// A passable point on a fixed grid of offsets around p, or none.
std::optional<Vec2> nearest_land_grid(const Arena& arena, Vec2 p);
// The nearest passable point along p's column or row, or none.
std::optional<Vec2> nearest_passable_ground(const Arena& arena, Vec2 p, bool red);
// Moves every point off the arena or on water to the nearest passable ground, where there is one.
void move_onto_ground(const Arena& arena, std::span<Vec2> points, bool red);
// The tap snapped to the tile grid: tile centres for odd sizes, corners for even ones.
Vec2 snap_placement(std::int32_t width, std::int32_t height, bool mirror, Vec2 p,
                    std::int32_t tiles);
// OutOfTerritory or none: the rows p touches judged in the side's frame, then the rects.
std::optional<Zone> territory_zone(const Arena& arena, Vec2 p, bool red, Territory rule,
                                   std::span<const Rect> rects);
// Centres of cells given by index in a grid n cells wide.
std::vector<Vec2> cells_to_centres(const Arena& arena, std::span<const std::uint32_t> indices,
                                   std::uint32_t n);

}  // namespace kobrant
