// Grid queries of the shipped arena at their worked points.
#include <gtest/gtest.h>

#include <vector>

#include "arena/arena.hpp"
#include "arena_test_support.hpp"

namespace kobrant {
namespace arena_grid_test {

const Arena& A() { return test::table_arena(); }

TEST(ArenaGrid, BitsAtClosedPoint) {
  struct Case {
    Vec2 p;
    int bits;
  };
  const Case cases[] = {
      {{0, 0}, 16},             // one cell
      {{9000, 9000}, 16},       // corner of four cells
      {{-1, 0}, 0},             // outside
      {{324000, 576000}, 16},   // far corner, only the cell inside
      {{324001, 576000}, 0},
      {{45000, 274500}, 33},    // edge of column 4 (water) and 5 (left lane)
      {{40500, 274500}, 32},
      {{81000, 283500}, 32},    // bridge column 8 (no bits) beside water column 9
      {{76500, 283500}, 0},     // inside bridge column 8 of row 31
      {{162000, 13500}, 0},     // between the back corners
      {{162000, 18000}, 3},     // reaches down into row 2: both lanes
      {{135000, 27000}, 17},    // king block corner touches columns 14, 15 and rows 2, 3
  };
  for (const Case& c : cases) EXPECT_EQ(A().bits_at(c.p), c.bits) << c.p.x << "," << c.p.y;
}

TEST(ArenaGrid, PassableGround) {
  EXPECT_TRUE(A().is_passable_ground({324000, 576000}));
  EXPECT_FALSE(A().is_passable_ground({324001, 0}));
  EXPECT_FALSE(A().is_passable_ground({0, -1}));
  EXPECT_FALSE(A().is_passable_ground({100000, 280000}));  // river
  EXPECT_TRUE(A().is_passable_ground({63000, 288000}));    // on the left bridge
  EXPECT_TRUE(A().is_passable_ground({0, 0}));             // no-deploy is still ground
}

TEST(ArenaGrid, Centres) {
  EXPECT_EQ(Arena::cell_centre(9000, 0, 0), (Vec2{4500, 4500}));
  EXPECT_EQ(Arena::cell_centre(9000, 35, 63), (Vec2{319500, 571500}));
  EXPECT_EQ(A().king_centre(0), (Vec2{162000, 54000}));
  EXPECT_EQ(A().king_centre(1), (Vec2{162000, 522000}));
  EXPECT_EQ(A().princess_tower_centre(0), (Vec2{63000, 459000}));
  EXPECT_EQ(A().princess_tower_centre(1), (Vec2{261000, 459000}));
  EXPECT_THROW((void)A().king_centre(2), InternalError);
  EXPECT_THROW((void)A().princess_tower_centre(2), InternalError);
  const std::vector<std::uint32_t> idx = {0, 37, 2303};
  EXPECT_EQ(cells_to_centres(A(), idx, 36), (std::vector<Vec2>{{4500, 4500}, {13500, 13500}, {319500, 571500}}));
  EXPECT_THROW((void)cells_to_centres(A(), idx, 0), InternalError);
}

TEST(ArenaGrid, OwnFrame) {
  EXPECT_EQ(Arena::own_frame(324000, 576000, false, {1, 2}), (Vec2{1, 2}));
  EXPECT_EQ(Arena::own_frame(324000, 576000, true, {1, 2}), (Vec2{323999, 575998}));
  std::vector<Vec2> pts = {{0, 0}, {324000, 576000}};
  A().own_frame_points(pts, true);
  EXPECT_EQ(pts, (std::vector<Vec2>{{324000, 576000}, {0, 0}}));
  EXPECT_THROW((void)Arena::own_frame(324000, 576000, true, {-2147483647, 0}), InternalError);
}

TEST(ArenaGrid, Lanes) {
  // The centre: column 27 row 33 at squared distance 82 beats the left bridge at 101.
  EXPECT_EQ(nearest_lane(A(), {162000, 288000}), 2);
  EXPECT_EQ(A().bits_in_team_frame(0, {162000, 288000}), 2);
  EXPECT_EQ(A().bits_in_team_frame(1, {162000, 288000}), 1);
  EXPECT_EQ(A().bits_in_team_frame(0, {63000, 100000}), 1);
  EXPECT_EQ(A().bits_in_team_frame(1, {63000, 100000}), 1);
  EXPECT_EQ(nearest_lane(A(), {-900000, -900000}), 1);  // far outside still finds a lane
  Arena bare = A().clone();
  for (auto& b : bare.cells) b &= ~3;
  EXPECT_EQ(nearest_lane(bare, {162000, 288000}), 0);
  // Two lane cells at the same distance from column 18, row 30, one ring apart: the lower column wins.
  Arena two = bare.clone();
  two.cells[std::size_t(30) * two.cols + 13] = 1;
  two.cells[std::size_t(34) * two.cols + 21] = 2;
  EXPECT_EQ(nearest_lane(two, {18 * 9000 + 4500, 30 * 9000 + 4500}), 1);
}

// The nearest lane by a scan of every cell, as the lookup must answer it.
std::uint8_t scanned_lane(const Arena& a, Vec2 p) {
  const std::int64_t c0 = div_euclid(p.x, a.cell), r0 = div_euclid(p.y, a.cell);
  std::uint8_t best = 0;
  std::int64_t best_d = -1;
  for (std::int32_t i = 0; i < a.cols; ++i)
    for (std::int32_t j = 0; j < a.rows; ++j) {
      const std::uint8_t b = a.cell_at(i, j) & (a.bit_lane_left | a.bit_lane_right);
      const std::int64_t d = (i - c0) * (i - c0) + (j - r0) * (j - r0);
      if (b != 0 && (best_d < 0 || d < best_d)) best_d = d, best = b;
    }
  return best;
}

TEST(ArenaGrid, NearestLaneAgreesWithAFullScan) {
  // Every cell's corner and a few points off the board, on the shipped arena, on one with lanes
  // only near the bridges and on one with none.
  Arena sparse = A().clone();
  for (std::int32_t r = 0; r < sparse.rows; ++r)
    if (r < 28 || r > 35)
      for (std::int32_t c = 0; c < sparse.cols; ++c) sparse.cells[std::size_t(r) * sparse.cols + c] &= ~3;
  Arena bare = A().clone();
  for (auto& b : bare.cells) b &= ~3;
  for (const Arena* a : {&A(), static_cast<const Arena*>(&sparse), static_cast<const Arena*>(&bare)}) {
    std::vector<Vec2> pts = {{-1, -1}, {-900000, 5}, {a->width + 1, a->height + 1}, {a->width, a->height}, {5, 900000}, {-2147483647, 2147483647}};
    for (std::int32_t r = 0; r < a->rows; ++r)
      for (std::int32_t c = 0; c < a->cols; ++c) pts.push_back({c * a->cell, r * a->cell + a->cell - 1});
    for (const Vec2 p : pts) ASSERT_EQ(nearest_lane(*a, p), scanned_lane(*a, p)) << p.x << "," << p.y;
  }
}

TEST(ArenaGrid, NearestLandGrid) {
  EXPECT_EQ(nearest_land_grid(A(), {100000, 280000}), (Vec2{95500, 266500}));
  EXPECT_EQ(nearest_land_grid(A(), {5, 5}), (Vec2{5, 5}));  // already ground
  Arena flooded = A().clone();
  for (auto& b : flooded.cells) b |= 32;
  EXPECT_EQ(nearest_land_grid(flooded, {100000, 280000}), std::nullopt);
}

TEST(ArenaGrid, NearestPassableGround) {
  // Down reaches land at 10001, left at 19001, up at 26001.
  EXPECT_EQ(nearest_passable_ground(A(), {100000, 280000}, false), (Vec2{100000, 269999}));
  EXPECT_EQ(nearest_passable_ground(A(), {100000, 280000}, true), (Vec2{100000, 269999}));
  // Row 31 between bands: equal distances up and down go by the side's rank.
  EXPECT_EQ(nearest_passable_ground(A(), {150000, 288000}, false), (Vec2{150000, 269999}));
  EXPECT_EQ(nearest_passable_ground(A(), {150000, 288000}, true), (Vec2{150000, 306001}));
  // Off the arena in x: only row candidates.
  EXPECT_EQ(nearest_passable_ground(A(), {-5000, 100000}, false), (Vec2{1, 100000}));
  EXPECT_EQ(nearest_passable_ground(A(), {330000, 100000}, false), (Vec2{323999, 100000}));
  EXPECT_EQ(nearest_passable_ground(A(), {-5000, 288000}, false), (Vec2{45001, 288000}));
  EXPECT_EQ(nearest_passable_ground(A(), {-5000, -5000}, false), std::nullopt);
}

TEST(ArenaGrid, SnapPlacement) {
  EXPECT_EQ(snap_placement(324000, 576000, false, {100000, 50000}, 2), (Vec2{90000, 36000}));
  EXPECT_EQ(snap_placement(324000, 576000, false, {100000, 50000}, 3), (Vec2{99000, 45000}));
  EXPECT_EQ(snap_placement(324000, 576000, true, {100000, 500000}, 3), (Vec2{99000, 495000}));
  EXPECT_EQ(snap_placement(324000, 576000, false, {-1, 0}, 2), (Vec2{-18000, 0}));
  EXPECT_EQ(snap_placement(324000, 576000, false, {-1, 0}, 1), (Vec2{-9000, 9000}));
}

TEST(ArenaGrid, TerritoryZone) {
  const auto out = std::optional<Zone>(Zone::OutOfTerritory);
  const std::optional<Zone> fits;
  struct Case {
    Vec2 p;
    bool red;
    Territory rule;
    std::optional<Zone> zone;
  };
  const Case cases[] = {
      {{100000, 270000}, false, Territory::OwnHalf, out},  // rows 29 and 30
      {{100000, 270000}, false, Territory::EnemyTowerRects, out},
      {{100000, 269999}, false, Territory::OwnHalf, fits},
      {{100000, 306000}, true, Territory::OwnHalf, out},
      {{100000, 306001}, true, Territory::OwnHalf, fits},
      {{100000, 306000}, false, Territory::EnemyTowerRects, out},  // touches row 33
      {{100000, 306001}, false, Territory::EnemyTowerRects, fits},  // past the river
      {{100000, 306001}, false, Territory::OwnHalf, out},
      {{100000, 280000}, false, Territory::Anywhere, fits},
      {{100000, 280000}, false, Territory::AnywhereButWater, fits},
  };
  for (const Case& c : cases)
    EXPECT_EQ(territory_zone(A(), c.p, c.red, c.rule, {}), c.zone) << c.p.x << "," << c.p.y << " " << c.red;
  // Closed rects refuse troops on their edges only under EnemyTowerRects.
  const Rect rects[] = {{{0, 378000}, {324000, 400000}}};
  EXPECT_EQ(territory_zone(A(), {5, 378000}, false, Territory::EnemyTowerRects, rects), out);
  EXPECT_EQ(territory_zone(A(), {5, 377999}, false, Territory::EnemyTowerRects, rects), fits);
  EXPECT_EQ(territory_zone(A(), {5, 400000}, false, Territory::Anywhere, rects), fits);
}

TEST(ArenaGrid, BoxZone) {
  struct Case {
    Rect box;
    bool red;
    Territory rule;
    std::optional<Zone> zone;
  };
  const Case cases[] = {
      {{{90000, 252000}, {108000, 270000}}, false, Territory::OwnHalf, std::nullopt},  // stays out of row 30
      {{{90000, 252001}, {108000, 270001}}, false, Territory::OwnHalf, Zone::Water},
      {{{45000, 252001}, {81000, 270001}}, false, Territory::OwnHalf, Zone::OutOfTerritory},  // over the bridge
      {{{45000, 252001}, {81000, 270001}}, false, Territory::EnemyTowerRects, Zone::OutOfTerritory},
      {{{-1, 100000}, {1000, 110000}}, false, Territory::Anywhere, Zone::OutOfArena},
      {{{0, 0}, {18000, 18000}}, false, Territory::Anywhere, std::nullopt},
      {{{0, 0}, {18000, 18000}}, false, Territory::OwnHalf, Zone::NoDeploy},
      {{{90000, 270000}, {108000, 288000}}, false, Territory::AnywhereButWater, Zone::Water},
      {{{0, 0}, {18000, 18000}}, false, Territory::AnywhereButWater, std::nullopt},
      {{{90000, 306000}, {108000, 324000}}, false, Territory::EnemyTowerRects, std::nullopt},  // far edge past river
      {{{90000, 306000}, {108000, 324000}}, true, Territory::OwnHalf, std::nullopt},
      {{{90000, 305999}, {108000, 324000}}, true, Territory::OwnHalf, Zone::Water},
      {{{90000, 100000}, {108000, 118000}}, true, Territory::OwnHalf, Zone::OutOfTerritory},
      {{{300000, 100000}, {324001, 110000}}, false, Territory::OwnHalf, Zone::OutOfArena},
  };
  for (const Case& c : cases)
    EXPECT_EQ(A().box_zone(c.box, c.red, c.rule), c.zone)
        << c.box.min.x << "," << c.box.min.y << "-" << c.box.max.x << "," << c.box.max.y;
}

}  // namespace
}  // namespace kobrant
