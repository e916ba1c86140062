/*
 * Checks that arena_text prints an arena as a single line listing every field in turn, and that
 * arena_fingerprint is FNV-1a 64 over exactly that text. The shipped arena's text is rebuilt by
 * hand from the test's own grid. Small arenas cover default zeros, empty lists and negative
 * values. A one-byte change to a cell must move the fingerprint.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "arena/arena.hpp"
#include "arena/shipped_arena.hpp"
#include "arena_test_support.hpp"
#include "snapshot/fingerprint_text.hpp"

namespace kobrant {
namespace fingerprint_arena_test {

// FNV-1a 64 written out here, so the fingerprint is checked against a hash of the test's own.
std::uint64_t fnv(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // Each byte is XORed in before the multiply, which is the FNV-1a order, and the multiply wraps
  // modulo 2^64 as unsigned arithmetic does.
  for (const unsigned char b : s) h = (h ^ b) * 0x100000001b3ULL;
  return h;
}

TEST(FingerprintArena, ShippedArenaTextWrittenOutByHand) {
  // The grid from the arena's own table of row runs, row 0 first.
  std::string cells;
  for (const auto& row : test::shipped_grid())
    for (const std::uint8_t v : row) cells += (cells.empty() ? "" : ", ") + std::to_string(v);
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
  // Fields left unset print as 0 and empty lists print as [], so the record keeps every field name
  // even when nearly all of it is default.
  Arena a;
  a.cols = 2;
  a.rows = 1;
  a.cells = {0, 255};
  EXPECT_EQ(arena_text(a),
            "Arena { cols: 2, rows: 1, cell: 0, width: 0, height: 0, cells: [0, 255], bit_lane_left: 0, "
            "bit_lane_right: 0, bit_no_deploy: 0, bit_water: 0, bridges: [], water_y_min: 0, water_y_max: 0, "
            "king_blocks: [] }");
  // A negative x_min and a rectangle reaching below zero check that signs print as written.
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
  // Cloned so that the shared shipped arena stays unchanged for the other tests.
  Arena a = shipped_arena().clone();
  const std::uint64_t before = arena_fingerprint(a);
  EXPECT_EQ(arena_fingerprint(a), before);  // built afresh, the same each time
  // Index 1000 lies within the 36 x 64 = 2304 cells, and flipping one bit of that single byte must
  // be enough to change the hash.
  a.cells[1000] ^= 4;
  EXPECT_NE(arena_fingerprint(a), before);
}

}  // namespace fingerprint_arena_test
}  // namespace kobrant
