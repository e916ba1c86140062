// The arena record: the shipped values and the checks of the conversion into subtiles.
#include <gtest/gtest.h>

#include "arena/arena.hpp"
#include "arena/raw_arena.hpp"
#include "arena_test_support.hpp"

namespace kobrant {
namespace arena_map_test {


// The sizes follow from the cell: 36 × 9000 = 324000 wide and 64 × 9000 = 576000 high; water half
// rows 30 to 33 inclusive give 270000 to 34 × 9000 = 306000.
TEST(ArenaMap, ShippedValues) {
  const Arena& a = test::table_arena();
  EXPECT_EQ(a.cols, 36);
  EXPECT_EQ(a.rows, 64);
  EXPECT_EQ(a.cell, 9000);
  EXPECT_EQ(a.width, 324000);
  EXPECT_EQ(a.height, 576000);
  EXPECT_EQ(a.water_y_min, 270000);
  EXPECT_EQ(a.water_y_max, 306000);
  // Half cols 5 to 8 give x 45000 to 81000 with centre 63000; half cols 27 to 30 give 243000 to
  // 279000.
  EXPECT_EQ(a.bridges, (std::vector<Bridge>{{45000, 81000, 63000}, {243000, 279000, 261000}}));
  EXPECT_EQ(a.king_blocks, (std::vector<Rect>{{{135000, 27000}, {189000, 81000}}, {{135000, 495000}, {189000, 549000}}}));
  EXPECT_EQ(a.bit_lane_left, 1);
  EXPECT_EQ(a.bit_lane_right, 2);
  EXPECT_EQ(a.bit_no_deploy, 16);
  EXPECT_EQ(a.bit_water, 32);
  ASSERT_EQ(a.cells.size(), 2304u);
  // From the row runs: four river rows of 5 + 18 + 5 water cells make 112, and byte 16 alone fills
  // 22 cells in each of rows 0, 1, 62 and 63 and 4 cells in each of rows 28, 29, 34 and 35, making
  // 104.
  int water = 0, plain_no_deploy = 0;
  for (std::uint8_t b : a.cells) {
    water += (b & 32) != 0;
    plain_no_deploy += b == 16;
  }
  EXPECT_EQ(water, 112);
  EXPECT_EQ(plain_no_deploy, 104);
  // Bridge columns of the two middle river rows carry no bit at all.
  for (int r : {31, 32})
    for (int c : {5, 8, 27, 30}) EXPECT_EQ(a.cell_at(c, r), 0) << c << "," << r;
}

// Edits to the clone must not reach the shared static record that the other tests read.
TEST(ArenaMap, CloneSharesNothing) {
  Arena copy = test::table_arena().clone();
  EXPECT_EQ(copy, test::table_arena());
  copy.cells[0] = 99;
  copy.bridges[0].x_min = 1;
  EXPECT_EQ(test::table_arena().cells[0], 16);
  EXPECT_EQ(test::table_arena().bridges[0].x_min, 45000);
}

// Bridges and king blocks are given in reverse order; the record orders bridges by x_min and king
// blocks by min.y.
TEST(ArenaMap, ListsAreSortedStably) {
  RawArena raw = test::shipped_raw();
  raw.bridges = {RawBridge{{27, 30}}, RawBridge{{5, 8}}};
  raw.king_blocks = {RawKing{{55, 60}, {15, 20}}, RawKing{{3, 8}, {15, 20}}};
  auto a = arena_from_raw(raw);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->bridges[0].x_min, 45000);
  EXPECT_EQ(a->king_blocks[0].min.y, 27000);

  // Equal lower edges keep their input order.
  raw.king_blocks = {RawKing{{3, 8}, {20, 21}}, RawKing{{3, 8}, {1, 2}}};
  a = arena_from_raw(raw);
  ASSERT_TRUE(a);
  // Both blocks start at y 27000; the first input's half cols 20 to 21 give x 180000, which stays
  // ahead of 9000, so the order comes from the input and not from x.
  EXPECT_EQ(a->king_blocks[0].min.x, 180000);
  EXPECT_EQ(a->king_blocks[1].min.x, 9000);
}

TEST(ArenaMap, CellSizeFollowsHalfTiles) {
  RawArena raw = test::shipped_raw();
  raw.half_tiles_per_tile = 3;
  // Tiles 18 × 32 at three half tiles each give 54 × 96, and the grid is rebuilt to match; the
  // width stays 54 × 6000 = 324000.
  raw.half_grid = {54, 96};
  raw.grid.assign(96, std::vector<std::uint8_t>(54, 0));
  auto a = arena_from_raw(raw);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->cell, 6000);
  EXPECT_EQ(a->width, 324000);
  // Indices are not checked against the grid: they still give their subtile values.
  raw.bridges[0].half_cols = {200, 300};
  a = arena_from_raw(raw);
  ASSERT_TRUE(a);
  // 200 × 6000 = 1200000, which sorts after the 162000 of the other bridge.
  EXPECT_EQ(a->bridges[1].x_min, 1200000);
}

// Several cases pin the order of the checks: half tiles first, tiles against half_grid before the
// grid is looked at, and the bridge count before the king-block count.
TEST(ArenaMap, CheckMessages) {
  struct Case {
    const char* name;
    void (*edit)(RawArena&);
    const char* message;
  };
  const Case cases[] = {
      {"zero half tiles", [](RawArena& r) { r.half_tiles_per_tile = 0; }, "half_tiles_per_tile 0 does not divide SUBTILE"},
      {"negative half tiles", [](RawArena& r) { r.half_tiles_per_tile = -2; },
       "half_tiles_per_tile -2 does not divide SUBTILE"},
      {"non-divisor", [](RawArena& r) { r.half_tiles_per_tile = 7; }, "half_tiles_per_tile 7 does not divide SUBTILE"},
      {"tiles disagree, grid not looked at",
       [](RawArena& r) {
         r.tiles = {18, 31};
         r.grid.clear();
       },
       "tiles and half_grid disagree"},
      {"short row", [](RawArena& r) { r.grid[10].pop_back(); }, "grid is not 36x64"},
      {"missing row", [](RawArena& r) { r.grid.pop_back(); }, "grid is not 36x64"},
      {"three bridges, one king block, bridges first",
       [](RawArena& r) {
         r.bridges.push_back(RawBridge{{10, 12}});
         r.king_blocks.pop_back();
       },
       "expected 2 bridges, got 3"},
      {"one king block", [](RawArena& r) { r.king_blocks.pop_back(); }, "expected 2 king blocks, got 1"},
      {"no bridge", [](RawArena& r) { r.bridges.clear(); }, "expected 2 bridges, got 0"},
  };
  for (const Case& c : cases) {
    RawArena raw = test::shipped_raw();
    c.edit(raw);
    auto a = arena_from_raw(raw);
    ASSERT_FALSE(a) << c.name;
    EXPECT_EQ(a.error(), c.message) << c.name;
  }
}

// Half row 2147483647 is the largest 32-bit int, so any scaling by the 9000 cell overflows; the
// conversion throws InternalError instead of returning a message.
TEST(ArenaMap, OverflowIsInternal) {
  RawArena raw = test::shipped_raw();
  raw.water_half_rows = {30, 2147483647};
  EXPECT_THROW((void)arena_from_raw(raw), InternalError);
}

}  // namespace
}  // namespace kobrant
