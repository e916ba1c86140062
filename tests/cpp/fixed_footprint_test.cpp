// The shape questions of a footprint: bounding radius, segment blocking, relative view, push-out.
#include <gtest/gtest.h>

#include "fixed/footprint.hpp"
#include "fixed_test_print.hpp"

namespace kobrant {
namespace fixed_footprint_test {

Footprint box(int x0, int y0, int x1, int y1) { return Footprint::box(Rect{{x0, y0}, {x1, y1}}); }

TEST(FixedFootprint, RectContainsAndNearest) {
  const Rect r{{0, 0}, {100, 50}};
  struct Case {
    Vec2 p;
    bool inside;
    Vec2 nearest;
  };
  const Case cases[] = {
      {{50, 25}, true, {50, 25}},    {{0, 0}, true, {0, 0}},        {{100, 50}, true, {100, 50}},
      {{101, 25}, false, {100, 25}}, {{-1, 25}, false, {0, 25}},    {{50, 51}, false, {50, 50}},
      {{-5, -5}, false, {0, 0}},     {{200, 80}, false, {100, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_EQ(r.nearest(c.p), c.nearest) << c.p.x << "," << c.p.y;
  }
}

TEST(FixedFootprint, BoundingRadius) {
  EXPECT_EQ(box(0, 0, 18000, 18000).bounding_radius(), 12730);
  EXPECT_EQ(Footprint::circle({5, 5}, 321).bounding_radius(), 321);
  EXPECT_EQ(box(7, 7, 7, 7).bounding_radius(), 2);  // isqrt(2) + 1
}

TEST(FixedFootprint, SegmentAgainstBox) {
  const Footprint b = box(0, 0, 1000, 1000);
  struct Case {
    Vec2 a, e;
    int r;
    bool blocked;
  };
  const Case cases[] = {
      {{-500, 500}, {2000, 500}, 0, true},        // straight through
      {{-500, 1100}, {2000, 1100}, 100, true},    // just touches the inflated top
      {{-500, 1101}, {2000, 1101}, 100, false},
      {{-500, 500}, {-101, 500}, 100, false},     // ends one short of the inflated side
      {{-500, 500}, {-100, 500}, 100, true},      // ends on it
      {{1200, -5000}, {1200, 5000}, 100, false},  // vertical beside the slab
      {{1100, -5000}, {1100, 5000}, 100, true},
      {{500, 500}, {500, 500}, 0, true},          // a point inside
      {{1101, 500}, {1101, 500}, 100, false},
      {{-300, 900}, {900, -300}, 0, true},        // diagonal through the middle
      {{-100, 100}, {100, -100}, 0, true},        // touches the corner (0, 0)
      {{-300, 500}, {500, -300}, 0, true},        // through (100, 100)
      {{-600, 500}, {500, -600}, 0, false},       // passes by the corner at (-50, -50)
      {{2000, 2000}, {1500, 1500}, 0, false},     // pointing at it but stopping short
  };
  for (const Case& c : cases)
    EXPECT_EQ(b.blocks_segment(c.a, c.e, c.r), c.blocked) << c.a.x << "," << c.a.y << "-" << c.e.x << "," << c.e.y;
}

TEST(FixedFootprint, SegmentAgainstCircle) {
  const Footprint c = Footprint::circle({0, 0}, 1000);
  EXPECT_TRUE(c.blocks_segment({-5000, 500}, {5000, 500}, 0));   // middle passes within R
  EXPECT_TRUE(c.blocks_segment({-5000, 1100}, {5000, 1100}, 100));
  EXPECT_FALSE(c.blocks_segment({-5000, 1101}, {5000, 1101}, 100));
  EXPECT_FALSE(c.blocks_segment({1200, 0}, {5000, 0}, 0));  // pointing away: the start decides
  EXPECT_TRUE(c.blocks_segment({1000, 0}, {5000, 0}, 0));
  EXPECT_TRUE(c.blocks_segment({5000, 0}, {1000, 0}, 0));   // the end decides past the centre
  EXPECT_FALSE(c.blocks_segment({5000, 0}, {1001, 0}, 0));
  EXPECT_TRUE(c.blocks_segment({700, 700}, {700, 700}, 0));  // zero length inside
  EXPECT_FALSE(c.blocks_segment({800, 800}, {800, 800}, 0));
  // Extreme coordinates stay exact in wide arithmetic.
  EXPECT_FALSE(Footprint::circle({0, 0}, 0).blocks_segment({-2147483647, 1}, {2147483647, 1}, 0));
}

TEST(FixedFootprint, RelativeTo) {
  EXPECT_EQ(Footprint::circle({100, 200}, 7).relative_to({1000, 1000}), Footprint::circle({900, 800}, 7));
  EXPECT_EQ(box(0, 10, 100, 50).relative_to({1000, 1000}), box(900, 950, 1000, 990));
}

TEST(FixedFootprint, PushOut) {
  const Footprint sq = box(0, 0, 1000, 1000);
  EXPECT_EQ(sq.push_out({500, 500}, 100, false), (Vec2{500, -100}));  // centre, tie clear: down
  EXPECT_EQ(sq.push_out({500, 500}, 100, true), (Vec2{500, 1100}));
  EXPECT_EQ(sq.push_out({100, 500}, 100, false), (Vec2{-100, 500}));  // nearest side
  EXPECT_EQ(sq.push_out({900, 500}, 100, false), (Vec2{1100, 500}));
  EXPECT_EQ(sq.push_out({500, 900}, 100, false), (Vec2{500, 1100}));
  const Footprint wide = box(0, 0, 2000, 1000);
  EXPECT_EQ(wide.push_out({1000, 100}, 50, true), (Vec2{1000, -50}));  // nearer the bottom than a side
  const Footprint tall = box(0, 0, 1000, 3000);
  EXPECT_EQ(tall.push_out({500, 1500}, 50, false), (Vec2{-50, 1500}));
  EXPECT_EQ(tall.push_out({500, 1500}, 50, true), (Vec2{1050, 1500}));
  // Outside: exactly r away is clear, one closer is pushed to r, rounded away from zero.
  EXPECT_EQ(sq.push_out({1100, 500}, 100, false), std::nullopt);
  EXPECT_EQ(sq.push_out({1099, 500}, 100, false), (Vec2{1100, 500}));
  EXPECT_EQ(sq.push_out({1050, 1050}, 100, false), (Vec2{1072, 1072}));  // 50 x 100 / 70 = 71.4, away from zero
  const Footprint c = Footprint::circle({0, 0}, 1000);
  EXPECT_EQ(c.push_out({0, 0}, 100, false), (Vec2{0, -1100}));
  EXPECT_EQ(c.push_out({0, 0}, 100, true), (Vec2{0, 1100}));
  EXPECT_EQ(c.push_out({1100, 0}, 100, false), std::nullopt);
  EXPECT_EQ(c.push_out({-500, 0}, 100, false), (Vec2{-1100, 0}));
  EXPECT_EQ(c.push_out({300, -400}, 100, false), (Vec2{660, -880}));
}

}  // namespace
}  // namespace kobrant
