// Building footprints under each model.
#include <gtest/gtest.h>

#include "arena/arena.hpp"
#include "arena_test_support.hpp"

namespace kobrant {
namespace arena_footprint_test {

using arena_laws::FootprintModel;
// Every case reads the one shared table arena from the test support.
const Arena& A() { return test::table_arena(); }

// Arguments are the min corner, then the max corner.
Footprint box(int x0, int y0, int x1, int y1) { return Footprint::box(Rect{{x0, y0}, {x1, y1}}); }

TEST(ArenaFootprint, BuiltUnderEachModel) {
  struct Case {
    FootprintModel model;
    Vec2 c;
    int r;
    // Kings 0, 1 and 2 are accepted; 3 and -1 throw below.
    int king;
    Footprint want;
  };
  // Circle footprints ignore king. The tile box spans the centre ± r. The bitmap box is 9000
  // either side at r 9000, but 18000 at r 9001, and a single point at r 0. At {1, 1} with r 5, the
  // box is set by king alone: y runs from 27000 for king 0, and from 495000 for king 1.
  const Case cases[] = {
      {FootprintModel::CollisionRadiusCircle, {100, 200}, 700, 2, Footprint::circle({100, 200}, 700)},
      {FootprintModel::CollisionRadiusCircle, {100, 200}, 700, 0, Footprint::circle({100, 200}, 700)},
      {FootprintModel::TileSizeOverrideBox, {100000, 50000}, 700, 2, box(99300, 49300, 100700, 50700)},
      {FootprintModel::StaticBitmap, {100000, 50000}, 9001, 2, box(82000, 32000, 118000, 68000)},
      {FootprintModel::StaticBitmap, {100000, 50000}, 9000, 2, box(91000, 41000, 109000, 59000)},
      {FootprintModel::StaticBitmap, {100000, 50000}, 0, 2, box(100000, 50000, 100000, 50000)},
      {FootprintModel::StaticBitmap, {1, 1}, 5, 0, box(135000, 27000, 189000, 81000)},
      {FootprintModel::StaticBitmap, {1, 1}, 5, 1, box(135000, 495000, 189000, 549000)},
  };
  for (const Case& c : cases) EXPECT_EQ(A().building_footprint(c.model, c.c, c.r, c.king), c.want);
  EXPECT_THROW((void)A().building_footprint(FootprintModel::CollisionRadiusCircle, {0, 0}, 1, 3), InternalError);
  EXPECT_THROW((void)A().building_footprint(FootprintModel::StaticBitmap, {0, 0}, 1, -1), InternalError);
}

}  // namespace
}  // namespace kobrant
