/*
 * Builds the shipped arena from a table of row runs instead of from arena.json, so tests can check
 * both the compiled-in text and the queries against an independent source. shipped_grid expands
 * the runs into 64 rows of 36 bit bytes. shipped_raw wraps that grid with the shipped sizes, water
 * rows, bridges, king blocks and bit values. table_arena converts this record once and hands the
 * same result to every caller.
 */
#pragma once
// The shipped arena written out from its table of row runs, independent of arena.json, so
// tests can hold the compiled-in text and the queries against it.
#include <utility>
#include <vector>

#include "arena/raw_arena.hpp"
#include "fixed_test_print.hpp"

namespace kobrant::test {

// Columns c0 to c1, both inclusive, take value.
struct CellRun {
  int c0, c1, value;
};
// Rows r0 to r1, both inclusive, each get every cell run in the list.
struct RowRun {
  int r0, r1;
  std::vector<CellRun> cells;
};

inline std::vector<std::vector<std::uint8_t>> shipped_grid() {
  const std::vector<RowRun> runs = {
      {0, 1, {{0, 10, 16}, {25, 35, 16}}},
      {2, 2, {{14, 17, 1}, {18, 21, 2}}},
      {3, 4, {{14, 14, 1}, {15, 17, 17}, {18, 20, 18}, {21, 21, 2}}},
      {5, 8, {{5, 14, 1}, {15, 17, 17}, {18, 20, 18}, {21, 30, 2}}},
      {9, 9, {{5, 9, 1}, {14, 17, 1}, {18, 21, 2}, {26, 30, 2}}},
      {10, 16, {{4, 9, 1}, {26, 31, 2}}},
      {17, 27, {{5, 8, 1}, {27, 30, 2}}},
      {28, 29, {{0, 1, 16}, {5, 8, 1}, {27, 30, 2}, {34, 35, 16}}},
      {30, 30, {{0, 4, 32}, {5, 8, 1}, {9, 26, 32}, {27, 30, 2}, {31, 35, 32}}},
      {31, 32, {{0, 4, 32}, {6, 7, 1}, {9, 26, 32}, {28, 29, 2}, {31, 35, 32}}},
      {33, 33, {{0, 4, 32}, {5, 8, 1}, {9, 26, 32}, {27, 30, 2}, {31, 35, 32}}},
      {34, 35, {{0, 1, 16}, {5, 8, 1}, {27, 30, 2}, {34, 35, 16}}},
      {36, 46, {{5, 8, 1}, {27, 30, 2}}},
      {47, 53, {{4, 9, 1}, {26, 31, 2}}},
      {54, 54, {{5, 9, 1}, {14, 17, 1}, {18, 21, 2}, {26, 30, 2}}},
      {55, 58, {{5, 14, 1}, {15, 17, 17}, {18, 20, 18}, {21, 30, 2}}},
      {59, 60, {{14, 14, 1}, {15, 17, 17}, {18, 20, 18}, {21, 21, 2}}},
      {61, 61, {{14, 17, 1}, {18, 21, 2}}},
      {62, 63, {{0, 10, 16}, {25, 35, 16}}},
  };
  // Cells that no run covers stay 0, as the bridge columns 5, 8, 27 and 30 of rows 31 and 32 do.
  std::vector<std::vector<std::uint8_t>> grid(64, std::vector<std::uint8_t>(36, 0));
  for (const RowRun& run : runs)
    for (int r = run.r0; r <= run.r1; ++r)
      for (const CellRun& c : run.cells)
        for (int col = c.c0; col <= c.c1; ++col) grid[r][col] = static_cast<std::uint8_t>(c.value);
  return grid;
}

inline RawArena shipped_raw() {
  RawArena raw;
  raw.half_tiles_per_tile = 2;
  raw.tiles = {18, 32};
  raw.half_grid = {36, 64};
  raw.water_half_rows = {30, 33};
  raw.bridges = {RawBridge{{5, 8}}, RawBridge{{27, 30}}};
  raw.king_blocks = {RawKing{{3, 8}, {15, 20}}, RawKing{{55, 60}, {15, 20}}};
  raw.bits = {1, 2, 16, 32};
  raw.grid = shipped_grid();
  return raw;
}

inline const Arena& table_arena() {
  // Converted on the first call and returned by reference after that; tests that need to edit it
  // take a clone.
  static const Arena arena = *arena_from_raw(shipped_raw());
  return arena;
}

}  // namespace kobrant::test
