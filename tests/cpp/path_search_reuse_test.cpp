// A search on the costs the last one kept puts back only the cells that one opened: a start on a
// cell with no way in must stay shut to the next search, which would otherwise walk through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "path/grid16402.hpp"

namespace kobrant {
namespace path_search_reuse_test {

using namespace path16402;

TEST(PathSearchReuse, AWalledStartStaysShutForTheNextSearch) {
  struct Case {
    std::int32_t cols, rows;
    bool jumper;  // the wall is water to a jumper, priced as such, and no wall at all
  };
  // The arena's width takes the search with the heuristics table; the narrow grid the plain one.
  const Case cases[] = {{3, 3, false}, {36, 5, false}, {36, 5, true}};
  for (const Case& c : cases) {
    const auto n = static_cast<std::size_t>(c.cols) * static_cast<std::size_t>(c.rows);
    TerrainField t;
    t.cols = c.cols;
    t.rows = c.rows;
    t.cost.assign(n, 8);
    t.water.assign(n, 0);
    t.water_cost = 9;
    const std::vector<std::int32_t> occ(n, 0);
    const std::int32_t wc = c.cols / 2, wr = 1, wall = wr * c.cols + wc;
    t.cost[static_cast<std::size_t>(wall)] = -1;
    t.water[static_cast<std::size_t>(wall)] = 1;
    const WalkerCost cost{&t, &occ, c.jumper};

    OpenHeap fresh = OpenHeap::make(c.cols, c.rows, 5);
    const auto want_span = search(fresh, wc - 1, wr, wc + 1, wr, cost);
    const std::vector<std::int32_t> want(want_span.begin(), want_span.end());

    OpenHeap reused = OpenHeap::make(c.cols, c.rows, 5);
    (void)search(reused, wc, wr, wc + 1, wr, cost);  // starts on the wall
    const auto got = search(reused, wc - 1, wr, wc + 1, wr, cost);
    EXPECT_EQ(std::vector<std::int32_t>(got.begin(), got.end()), want) << c.cols << "x" << c.rows;
    ASSERT_FALSE(want.empty());
    bool through = false;
    for (const std::int32_t i : want) through = through || i == wall;
    EXPECT_EQ(through, c.jumper) << c.cols << "x" << c.rows;
  }
}

}  // namespace path_search_reuse_test
}  // namespace kobrant
