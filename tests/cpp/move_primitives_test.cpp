/*
 * Checks the fixed-point movement helpers against hand-worked cases: vector scaling, bounded steps
 * toward a point, sliding up to a capped distance, pushing out to a rim, and grid cell centres.
 */
#include <gtest/gtest.h>

#include "move/primitives.hpp"

namespace kobrant {
namespace move_primitives_test {

using namespace move16402;

TEST(MovePrimitives, NormalizeTo) {
  struct Case {
    Vec2 v;
    Vec2 out;
    std::int32_t len;
  };
  // Lengths are integer and truncated: {1, 1} has length 1, so it scales to {256, 256}; a length
  // of 50000 comes back as 46340 and the vector scales to 276.
  const Case cases[] = {
      {{3, 4}, {153, 204}, 5},    {{-7, 0}, {-256, 0}, 7},     {{1, 1}, {256, 256}, 1},
      {{50000, 0}, {276, 0}, 46340}, {{0, 0}, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    Vec2 v = c.v;
    EXPECT_EQ(normalize_to(v, 256), c.len) << c.v.x << "," << c.v.y;
    EXPECT_EQ(v, c.out) << c.v.x << "," << c.v.y;
  }
}

TEST(MovePrimitives, StepToward) {
  struct Case {
    Vec2 from, to;
    std::int32_t max;
    Vec2 pos;
    bool moved;
    Vec2 dir;
  };
  // The new position is the scaled direction times the step, divided by 256 and truncated toward
  // zero: {1000, 1000} gives direction 181, and 181 × 250 / 256 = 176.
  const Case cases[] = {
      {{0, 0}, {3, 4}, 10, {2, 3}, true, {153, 204}},
      {{0, 0}, {-3, -4}, 10, {-2, -3}, true, {-153, -204}},  // toward zero, not down
      {{10, 10}, {10, 10}, 5, {10, 10}, false, {0, 0}},
      {{0, 0}, {1, 1}, 250, {1, 1}, true, {256, 256}},
      {{0, 0}, {1000, 1000}, 250, {176, 176}, true, {181, 181}},
      {{0, 0}, {1000, 0}, 300, {300, 0}, true, {256, 0}},
      {{0, 0}, {1000, 0}, -40, {0, 0}, true, {256, 0}},  // a negative step still turns
  };
  for (const Case& c : cases) {
    const Step s = step_toward(c.from, c.to, c.max);
    EXPECT_EQ(s.pos, c.pos) << c.to.x << "," << c.to.y;
    EXPECT_EQ(s.moved, c.moved) << c.to.x << "," << c.to.y;
    EXPECT_EQ(s.dir, c.dir) << c.to.x << "," << c.to.y;
  }
}

TEST(MovePrimitives, PointTowardAndReached) {
  // Coincident points give the point 100 up in y.
  EXPECT_EQ(point_toward({5, 5}, {5, 5}, 100), (Vec2{5, 105}));
  EXPECT_EQ(point_toward({0, 300}, {0, 0}, 100), (Vec2{0, 100}));
  EXPECT_EQ(heading_to({0, 0}, {0, 0}), (Vec2{0, 0}));

  // Reached means the target lies within the step; a step of 300 reaches 300 but not 301.
  EXPECT_TRUE(step_toward_reached({4, 4}, {4, 4}, 0).reached);
  EXPECT_TRUE(step_toward_reached({0, 0}, {300, 0}, 300).reached);
  EXPECT_FALSE(step_toward_reached({0, 0}, {301, 0}, 300).reached);

  // A death slide moves at most 250 per call, so 251 away stops at 250, not reached.
  const Reached at = death_slide_toward({0, 0}, {250, 0});
  EXPECT_EQ(at.pos, (Vec2{250, 0}));
  EXPECT_TRUE(at.reached);
  const Reached short_of = death_slide_toward({0, 0}, {251, 0});
  EXPECT_EQ(short_of.pos, (Vec2{250, 0}));
  EXPECT_FALSE(short_of.reached);
  EXPECT_TRUE(death_slide_toward({7, 7}, {7, 7}).reached);
}

TEST(MovePrimitives, RadialSlide) {
  struct Case {
    Vec2 pos;
    std::int32_t radius;
    std::uint32_t step;
    Vec2 out;
    bool done;
  };
  // A body on the centre cannot be pushed outward, so it stays and counts as done.
  const Case cases[] = {
      {{0, 0}, 300, 250, {0, 0}, true},      // on the centre
      {{300, 0}, 300, 250, {300, 0}, true},  // already at the rim
      {{100, 0}, 300, 250, {300, 0}, true},  // capped
      {{100, 0}, 300, 100, {200, 0}, false},
      {{100, 0}, 300, 200, {300, 0}, true},  // reaching the radius exactly
      {{0, -100}, 300, 100, {0, -200}, false},
  };
  for (const Case& c : cases) {
    const Slide s = radial_slide_step(c.pos, {0, 0}, c.radius, c.step);
    EXPECT_EQ(s.pos, c.out) << c.pos.x << "," << c.pos.y << " step " << c.step;
    EXPECT_EQ(s.done, c.done) << c.pos.x << "," << c.pos.y << " step " << c.step;
  }
}

TEST(MovePrimitives, CellCentre) {
  // Cells are 500 wide, so the centre is 500 × index + 250.
  EXPECT_EQ(jump16402::cell_centre(0, 0), (Vec2{250, 250}));
  EXPECT_EQ(jump16402::cell_centre(35, 63), (Vec2{17750, 31750}));
}

}  // namespace move_primitives_test
}  // namespace kobrant
