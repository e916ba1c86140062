#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arena/arena.hpp"
#include "arena/shipped_arena.hpp"
#include "snapshot/fingerprint_text.hpp"

namespace kobrant {
namespace fingerprint_arena_test {

// FNV-1a 64 written out here, so the fingerprint is checked against a hash of the test's own.
std::uint64_t fnv(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const unsigned char b : s) h = (h ^ b) * 0x100000001b3ULL;
  return h;
}

// The shipped grid by runs of equal rows: for each run, the non-zero cells as (first column,
// last column, value).
std::vector<int> shipped_cells() {
  struct Span {
    int from, to, value;
  };
  struct Run {
    int first_row, last_row;
    std::vector<Span> spans;
  };
  const std::vector<Span> river = {{0, 4, 32}, {5, 8, 1}, {9, 26, 32}, {27, 30, 2}, {31, 35, 32}};
  const std::vector<Run> runs = {
      {0, 1, {{0, 10, 16}, {25, 35, 16}}},
      {2, 2, {{14, 17, 1}, {18, 21, 2}}},
      {3, 4, {{14, 14, 1}, {15, 17, 17}, {18, 20, 18}, {21, 21, 2}}},
      {5, 8, {{5, 14, 1}, {15, 17, 17}, {18, 20, 18}, {21, 30, 2}}},
      {9, 9, {{5, 9, 1}, {14, 17, 1}, {18, 21, 2}, {26, 30, 2}}},
      {10, 16, {{4, 9, 1}, {26, 31, 2}}},
      {17, 27, {{5, 8, 1}, {27, 30, 2}}},
      {28, 29, {{0, 1, 16}, {5, 8, 1}, {27, 30, 2}, {34, 35, 16}}},
      {30, 30, river},
      {31, 32, {{0, 4, 32}, {6, 7, 1}, {9, 26, 32}, {28, 29, 2}, {31, 35, 32}}},
      {33, 33, river},
      {34, 35, {{0, 1, 16}, {5, 8, 1}, {27, 30, 2}, {34, 35, 16}}},
      {36, 46, {{5, 8, 1}, {27, 30, 2}}},
      {47, 53, {{4, 9, 1}, {26, 31, 2}}},
      {54, 54, {{5, 9, 1}, {14, 17, 1}, {18, 21, 2}, {26, 30, 2}}},
      {55, 58, {{5, 14, 1}, {15, 17, 17}, {18, 20, 18}, {21, 30, 2}}},
      {59, 60, {{14, 14, 1}, {15, 17, 17}, {18, 20, 18}, {21, 21, 2}}},
      {61, 61, {{14, 17, 1}, {18, 21, 2}}},
      {62, 63, {{0, 10, 16}, {25, 35, 16}}},
  };
  std::vector<int> cells(36 * 64, 0);
  for (const Run& run : runs)
    for (int r = run.first_row; r <= run.last_row; ++r)
      for (const Span& s : run.spans)
        for (int c = s.from; c <= s.to; ++c) cells[static_cast<std::size_t>(r * 36 + c)] = s.value;
  return cells;
}

TEST(FingerprintArena, ShippedArenaTextWrittenOutByHand) {
  std::string cells;
  for (const int v : shipped_cells()) cells += (cells.empty() ? "" : ", ") + std::to_string(v);
  const std::string expected =
      "Arena { cols: 36, rows: 64, cell: 9000, width: 324000, height: 576000, cells: [" + cells +
      "], bit_lane_left: 1, bit_lane_right: 2, bit_no_deploy: 16, bit_water: 32, bridges: [Bridge { x_min: 45000, "
      "x_max: 81000, center_x: 63000 }, Bridge { x_min: 243000, x_max: 279000, center_x: 261000 }], water_y_min: "
      "270000, water_y_max: 306000, king_blocks: [Rect { min: Vec2 { x: 135000, y: 27000 }, max: Vec2 { x: 189000, "
      "y: 81000 } }, Rect { min: Vec2 { x: 135000, y: 495000 }, max: Vec2 { x: 189000, y: 549000 } }] }";
  EXPECT_EQ(arena_text(shipped_arena()), expected);
  EXPECT_EQ(arena_fingerprint(shipped_arena()), fnv(expected));
}

TEST(FingerprintArena, SmallArenas) {
  Arena a;
  a.cols = 2;
  a.rows = 1;
  a.cells = {0, 255};
  EXPECT_EQ(arena_text(a),
            "Arena { cols: 2, rows: 1, cell: 0, width: 0, height: 0, cells: [0, 255], bit_lane_left: 0, "
            "bit_lane_right: 0, bit_no_deploy: 0, bit_water: 0, bridges: [], water_y_min: 0, water_y_max: 0, "
            "king_blocks: [] }");
  a.bridges = {Bridge{-9000, 9000, 0}};
  a.king_blocks = {Rect{{-9000, 0}, {9000, 4500}}};
  const std::string t = arena_text(a);
  EXPECT_NE(t.find("bridges: [Bridge { x_min: -9000, x_max: 9000, center_x: 0 }], "), std::string::npos) << t;
  EXPECT_NE(t.find("king_blocks: [Rect { min: Vec2 { x: -9000, y: 0 }, max: Vec2 { x: 9000, y: 4500 } }] }"),
            std::string::npos)
      << t;
  EXPECT_EQ(arena_fingerprint(a), fnv(t));
}

TEST(FingerprintArena, OneCellByteChangesTheFingerprint) {
  Arena a = shipped_arena().clone();
  const std::uint64_t before = arena_fingerprint(a);
  EXPECT_EQ(arena_fingerprint(a), before);  // built afresh, the same each time
  a.cells[1000] ^= 4;
  EXPECT_NE(arena_fingerprint(a), before);
}

}  // namespace fingerprint_arena_test
}  // namespace kobrant
