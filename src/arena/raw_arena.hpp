#pragma once
// The arena.json document as read, before its lengths become subtiles.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "arena/arena.hpp"

namespace kobrant {

struct RawBridge {
  std::array<std::int32_t, 2> half_cols{};
};

struct RawKing {
  std::array<std::int32_t, 2> half_rows{};
  std::array<std::int32_t, 2> half_cols{};
};

struct RawBits {
  std::uint8_t LANE_LEFT = 0;
  std::uint8_t LANE_RIGHT = 0;
  std::uint8_t NO_DEPLOY = 0;
  std::uint8_t WATER = 0;
};

struct RawArena {
  std::int32_t half_tiles_per_tile = 0;
  std::array<std::int32_t, 2> tiles{};
  std::array<std::int32_t, 2> half_grid{};
  std::array<std::int32_t, 2> water_half_rows{};
  std::vector<RawBridge> bridges;
  std::vector<RawKing> king_blocks;
  RawBits bits;
  std::vector<std::vector<std::uint8_t>> grid;
};

// The consistency checks and the conversion into subtiles; refusals are messages.
std::expected<Arena, std::string> arena_from_raw(RawArena raw);

}  // namespace kobrant
