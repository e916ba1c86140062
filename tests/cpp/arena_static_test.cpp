// The static arena queries the binding exposes: tower centres and passable half cells.
#include <gtest/gtest.h>

#include "arena/static_queries.hpp"
#include "arena_test_support.hpp"

namespace kobrant {
namespace arena_static_test {


TEST(ArenaStatic, TowerPositions) {
  const std::array<std::array<Vec2, 3>, 2> want = {{{{{162000, 54000}, {63000, 117000}, {261000, 117000}}},
                                                    {{{162000, 522000}, {63000, 459000}, {261000, 459000}}}}};
  EXPECT_EQ(tower_positions(), want);
  EXPECT_EQ(tower_positions(test::table_arena()), want);
}

TEST(ArenaStatic, PassableHalfCells) {
  const auto cells = passable_half_cells();
  const Arena& a = test::table_arena();
  ASSERT_EQ(cells.size(), 64u);
  int blocked = 0;
  for (int hy = 0; hy < 64; ++hy) {
    ASSERT_EQ(cells[hy].size(), 36u);
    for (int hx = 0; hx < 36; ++hx) {
      EXPECT_EQ(cells[hy][hx], (a.cell_at(hx, hy) & 32) ? 0 : 1) << hx << "," << hy;
      blocked += cells[hy][hx] == 0;
    }
  }
  EXPECT_EQ(blocked, 112);
}

TEST(ArenaStatic, CentresBeyondTheArenaAreNotPassable) {
  // A hand-made record whose height stops short of its last row: centres past the height
  // are blocked.
  Arena a = test::table_arena().clone();
  a.height = 571000;
  const auto cells = passable_half_cells(a);
  for (int hx = 0; hx < 36; ++hx) EXPECT_EQ(cells[63][hx], 0);
  EXPECT_EQ(cells[62][18], 1);
}

}  // namespace
}  // namespace kobrant
