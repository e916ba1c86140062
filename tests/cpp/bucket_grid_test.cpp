/*
 * Checks the bucket grid that files entity slots into square cells of an arena: the grid's
 * geometry, how points clamp to edge cells, which sizes it rejects, the layout a rebuild leaves
 * and what a query returns. A rebuild fills slots() grouped by cell and starts(), one offset per
 * cell plus a closing entry, and keeps the widest live radius. A query walks the cells filed by
 * the last rebuild but tests distance against the position column it is given, and returns slot
 * indices in ascending order. A refresh must leave exactly what a rebuild leaves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "entity/bucket_grid.hpp"
#include "entity/entities.hpp"

namespace kobrant {
namespace bucket_grid_test {

constexpr std::int32_t kWidth = 324000;
constexpr std::int32_t kHeight = 576000;

EntityId put(Entities& e, Vec2 pos, std::int32_t radius = 500) {
  NewEntity n;
  n.pos = pos;
  n.radius = radius;
  return e.insert(n);
}

using Slots = std::vector<std::uint32_t>;

TEST(BucketGrid, ArenaGeometry) {
  const BucketGrid g(kWidth, kHeight, 18000);
  // 324000 / 18000 = 18 and 576000 / 18000 = 32, each plus one, so 19 x 33 = 627 cells and 628
  // starts.
  EXPECT_EQ(g.cols(), 19);
  EXPECT_EQ(g.rows(), 33);
  EXPECT_EQ(g.starts().size(), 628u);
  EXPECT_TRUE(g.slots().empty());
  EXPECT_EQ(g.max_radius(), 0);
  struct Case {
    Vec2 p;
    std::int32_t cell;
  };
  // The cell is row * 19 + column after clamping: (324000, 576000) is column 18, row 32, cell 626;
  // (int min, int max) is column 0, row 32, cell 608.
  const Case cases[] = {
      {{0, 0}, 0},           {{323999, 575999}, 606}, {{324000, 576000}, 626}, {{-1, -1}, 0},
      {{17999, 0}, 0},       {{18000, 0}, 1},         {{0, 18000}, 19},        {{10000000, -5}, 18},
      {{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}, 608},
  };
  for (const auto& c : cases) EXPECT_EQ(g.cell_of(c.p), c.cell) << c.p.x << "," << c.p.y;
}

TEST(BucketGrid, CellBelowOneIsOne) {
  for (std::int32_t cell : {0, -5}) {
    // A cell of 0 or less becomes 1, so a 10 by 4 arena gets 11 columns and 5 rows.
    const BucketGrid g(10, 4, cell);
    EXPECT_EQ(g.cell(), 1);
    EXPECT_EQ(g.cols(), 11);
    EXPECT_EQ(g.rows(), 5);
  }
}

TEST(BucketGrid, TooManyCellsOrNoneIsAnInternalFailure) {
  EXPECT_THROW(BucketGrid(std::numeric_limits<std::int32_t>::max(), 10, 1), InternalError);
  EXPECT_THROW(BucketGrid(100000, 100000, 1), InternalError);
  EXPECT_THROW(BucketGrid(-100, 10, 1), InternalError);
}

TEST(BucketGrid, RebuildFilesLiveSlotsByCellInSlotOrder) {
  Entities e;
  put(e, {20000, 100});          // slot 0: cell 1
  put(e, {100, 100}, 900);       // slot 1: cell 0
  put(e, {30000, 5000}, 2000);   // slot 2: cell 1
  put(e, {50, 50});              // slot 3: cell 0, removed below
  put(e, {0, 18000});            // slot 4: cell 19
  e.remove({3, 0});
  BucketGrid g(kWidth, kHeight, 18000);
  g.rebuild(e);
  // Cell 0 holds slot 1, cell 1 holds slots 0 and 2 in slot order, and cell 19 holds slot 4. So
  // starts read 0, 1 and 3 for cells 0 to 2, stay at 3 up to cell 19 and reach 4 from cell 20 on.
  EXPECT_EQ(g.slots(), (Slots{1, 0, 2, 4}));
  EXPECT_EQ(g.starts()[0], 0u);
  EXPECT_EQ(g.starts()[1], 1u);
  EXPECT_EQ(g.starts()[2], 3u);
  EXPECT_EQ(g.starts()[19], 3u);
  EXPECT_EQ(g.starts()[20], 4u);
  EXPECT_EQ(g.starts().back(), 4u);
  EXPECT_EQ(g.max_radius(), 2000);  // the removed slot does not count

  // Rebuilding over an emptied table.
  for (std::uint32_t s : {0u, 1u, 2u, 4u}) e.remove({s, 0});
  g.rebuild(e);
  EXPECT_TRUE(g.slots().empty());
  EXPECT_EQ(g.max_radius(), 0);
  for (auto v : g.starts()) EXPECT_EQ(v, 0u);
}

TEST(BucketGrid, QueryReachAndOrder) {
  Entities e;
  put(e, {36000 + 1000, 36000});  // slot 0, next cell over
  put(e, {36000 - 1000, 36000});  // slot 1
  put(e, {36000, 36000 + 1001});  // slot 2, one subtile too far
  put(e, {36000, 36000});         // slot 3, at the point
  put(e, {36000 + 600, 36000 + 800});  // slot 4, exactly 1000 away
  BucketGrid g(kWidth, kHeight, 18000);
  g.rebuild(e);
  // The output starts non-empty to show that a query clears it before filling it.
  Slots out = {99, 98};
  // The reach is inclusive. Slot 4 at (600, 800) is exactly 1000 away and is found; slot 2 at 1001
  // is found only once the radius is 1001.
  g.query(e.pos, {36000, 36000}, 1000, out);
  EXPECT_EQ(out, (Slots{0, 1, 3, 4}));
  g.query(e.pos, {36000, 36000}, 1001, out);
  EXPECT_EQ(out, (Slots{0, 1, 2, 3, 4}));
  // A negative radius finds only units exactly at the point.
  g.query(e.pos, {36000, 36000}, -5, out);
  EXPECT_EQ(out, (Slots{3}));
}

TEST(BucketGrid, QueryResultIsAscendingForLargeSets) {
  Entities e;
  // Filed across many cells in descending slot order of x, so the raw visit order is mixed.
  for (std::int32_t i = 0; i < 40; ++i) put(e, {(39 - i) * 5000, (i % 3) * 20000});
  BucketGrid g(kWidth, kHeight, 18000);
  g.rebuild(e);
  Slots out;
  // A radius covering the whole arena returns all 40 slots in order 0 to 39, whatever order their
  // cells hold them in.
  g.query(e.pos, {100000, 20000}, 1000000, out);
  ASSERT_EQ(out.size(), 40u);
  for (std::uint32_t i = 0; i < 40; ++i) EXPECT_EQ(out[i], i);
  g.query(e.pos, {100000, 20000}, 30000, out);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
}

TEST(BucketGrid, QueryPastTheArenaAndTheIntegerRange) {
  Entities e;
  put(e, {0, 0});
  put(e, {323999, 575999});
  put(e, {-40000, -40000});  // filed in cell 0
  BucketGrid g(kWidth, kHeight, 18000);
  g.rebuild(e);
  Slots out;
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  // An int32 max radius must not overflow the searched square, and the unit filed in cell 0 from
  // outside the arena is still found.
  g.query(e.pos, {0, 0}, max, out);
  EXPECT_EQ(out, (Slots{0, 1, 2}));
  g.query(e.pos, {-40000, -40000}, max, out);  // the square's near corner saturates
  EXPECT_EQ(out, (Slots{0, 1, 2}));
  g.query(e.pos, {-30000, -30000}, 15000, out);
  EXPECT_EQ(out, (Slots{2}));
  g.query(e.pos, {max, max}, 1000, out);
  EXPECT_TRUE(out.empty());
}

TEST(BucketGrid, QueryReadsCurrentPositionsAndIgnoresLiveness) {
  Entities e;
  const EntityId a = put(e, {1000, 1000});
  put(e, {100000, 100000});
  BucketGrid g(kWidth, kHeight, 18000);
  g.rebuild(e);
  // The unit is removed after the rebuild, so the grid still files slot 0.
  e.remove(a);
  Slots out;
  g.query(e.pos, {1000, 1000}, 10, out);
  EXPECT_EQ(out, (Slots{0}));  // dead since the rebuild, still listed
  e.pos[1] = {1000, 1000};
  g.query(e.pos, {1000, 1000}, 10, out);
  EXPECT_EQ(out, (Slots{0}));  // moved, but only found under its old cell
  g.query(e.pos, {100000, 100000}, 20000, out);
  EXPECT_TRUE(out.empty());  // nor is it found at its old place now
}

TEST(BucketGrid, SlotBeyondThePositionsIsAnInternalFailure) {
  Entities e;
  put(e, {0, 0});
  put(e, {10, 10});
  BucketGrid g(kWidth, kHeight, 18000);
  g.rebuild(e);
  Column<Vec2> short_positions;
  short_positions.push_back({0, 0});
  Slots out;
  // A position column with fewer entries than the filed slots is an InternalError.
  EXPECT_THROW(g.query(short_positions, {0, 0}, 100, out), InternalError);
}

// A refresh skips the work only when nothing it files changed: after each change below it must
// hold what a rebuild from scratch holds.
TEST(BucketGrid, RefreshMatchesARebuildAfterEveryChange) {
  Entities e;
  for (std::int32_t i = 0; i < 6; ++i) put(e, {i * 20000, i * 9000}, 400 + i);
  BucketGrid g(kWidth, kHeight, 18000);
  g.refresh(e);
  const auto check = [&](const char* what) {
    BucketGrid fresh(kWidth, kHeight, 18000);
    fresh.rebuild(e);
    EXPECT_EQ(g.starts(), fresh.starts()) << what;
    EXPECT_EQ(g.slots(), fresh.slots()) << what;
    EXPECT_EQ(g.max_radius(), fresh.max_radius()) << what;
  };
  // Each change builds on the ones before it. Slot 4's death frees the slot that the next birth
  // reuses.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"nothing", [] {}},
      {"a move across cells", [&] { e.pos[2] = {300000, 500000}; }},
      {"a radius", [&] { e.radius[4] = 9000; }},
      {"a death", [&] { e.remove({4, 0}); }},
      {"a birth in a freed slot", [&] { put(e, {1000, 1000}); }},
      {"a new slot", [&] { put(e, {250000, 250000}); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    g.refresh(e);
    check(what);
  }
}

TEST(BucketGrid, SteadyStateKeepsStorage) {
  Entities e;
  for (int i = 0; i < 30; ++i) put(e, {i * 9000, i * 15000});
  BucketGrid g(kWidth, kHeight, 18000);
  g.rebuild(e);
  // These pointers are taken after the first rebuild. With the unit count unchanged, later
  // rebuilds and queries into a reserved output must not reallocate.
  const auto* starts = g.starts().data();
  const auto* slots = g.slots().data();
  Slots out;
  out.reserve(64);
  const auto* out_data = out.data();
  for (int round = 0; round < 5; ++round) {
    e.pos[static_cast<std::size_t>(round)] = {round * 1000, 0};
    g.rebuild(e);
    g.query(e.pos, {100000, 100000}, 200000, out);
  }
  EXPECT_EQ(g.starts().data(), starts);
  EXPECT_EQ(g.slots().data(), slots);
  EXPECT_EQ(out.data(), out_data);
}

}  // namespace
}  // namespace kobrant
