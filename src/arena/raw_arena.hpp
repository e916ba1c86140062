/*
 * Declares the records the JSON reader fills from arena.json, and the function that checks them
 * and converts them to an Arena. Each record lists its keys through json_record, and every listed
 * key is marked required. Lengths here are half-cell indices, mostly as inclusive first/last
 * pairs. arena_from_raw multiplies them out to subtiles using the cell size derived from
 * half_tiles_per_tile.
 */
#pragma once
// The arena.json document as read, before its lengths become subtiles.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "arena/arena.hpp"
#include "json/record.hpp"

namespace kobrant {

// A bridge's horizontal extent, given as half-column indices; the conversion adds one to the last
// index to reach its far edge.
struct RawBridge {
  std::array<std::int32_t, 2> half_cols{};  // first and last half-column, inclusive

  static constexpr auto json_record() {
    return json::record<RawBridge>("RawBridge", json::required("half_cols", &RawBridge::half_cols));
  }
};

// A king block's extent as inclusive first/last pairs on each axis; arena_from_raw turns it into a
// Rect.
struct RawKing {
  std::array<std::int32_t, 2> half_rows{};
  std::array<std::int32_t, 2> half_cols{};

  static constexpr auto json_record() {
    return json::record<RawKing>("RawKing", json::required("half_rows", &RawKing::half_rows),
                                 json::required("half_cols", &RawKing::half_cols));
  }
};

// The flag values for lanes, no-deploy and water, copied unchanged into the Arena; the JSON keys
// are upper case, unlike the field names.
struct RawBits {
  std::uint8_t lane_left = 0;
  std::uint8_t lane_right = 0;
  std::uint8_t no_deploy = 0;
  std::uint8_t water = 0;

  static constexpr auto json_record() {
    using R = RawBits;
    return json::record<R>("RawBits", json::required("LANE_LEFT", &R::lane_left),
                           json::required("LANE_RIGHT", &R::lane_right), json::required("NO_DEPLOY", &R::no_deploy),
                           json::required("WATER", &R::water));
  }
};

struct RawArena {
  // Half-cells per tile; it must be at least 1 and divide the subtile count per tile.
  std::int32_t half_tiles_per_tile = 0;
  // Arena size in tiles as (x, y); multiplied by half_tiles_per_tile it must equal half_grid.
  std::array<std::int32_t, 2> tiles{};
  // Grid size in half-cells as (cols, rows); grid must have exactly this shape.
  std::array<std::int32_t, 2> half_grid{};
  // Inclusive first and last half-row of the water band.
  std::array<std::int32_t, 2> water_half_rows{};
  std::vector<RawBridge> bridges;
  std::vector<RawKing> king_blocks;
  RawBits bits;
  std::vector<std::vector<std::uint8_t>> grid;  // grid[row][col]

  // Every other key of the document is skipped unread.
  static constexpr auto json_record() {
    using R = RawArena;
    // The JSON keys match the field names; only RawBits uses different spellings.
    return json::record<R>("RawArena", json::required("half_tiles_per_tile", &R::half_tiles_per_tile),
                           json::required("tiles", &R::tiles), json::required("half_grid", &R::half_grid),
                           json::required("water_half_rows", &R::water_half_rows),
                           json::required("bridges", &R::bridges), json::required("king_blocks", &R::king_blocks),
                           json::required("bits", &R::bits), json::required("grid", &R::grid));
  }
};

// The consistency checks and the conversion into subtiles; refusals are messages.
std::expected<Arena, std::string> arena_from_raw(RawArena raw);

// Extern declarations, so the record readers are instantiated once, in raw_arena.cpp.
KOBRANT_JSON_RECORD_EXTERN(RawBridge);
KOBRANT_JSON_RECORD_EXTERN(RawKing);
KOBRANT_JSON_RECORD_EXTERN(RawBits);
KOBRANT_JSON_RECORD_EXTERN(RawArena);

}  // namespace kobrant
