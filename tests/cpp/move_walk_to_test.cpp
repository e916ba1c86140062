/*
 * Checks one call of walk_to at a time against a fixed shipped arena. The first test feeds a table
 * of positions, aims, speeds, contacts and pulls, and compares the new position and heading with
 * hand-worked values. The second test checks only the reached flag for an aim behind, an aim
 * ahead, and a unit that stands with no segment.
 */
#include <gtest/gtest.h>

#include <optional>

#include "arena/shipped_arena.hpp"
#include "move/walk_to.hpp"

namespace kobrant {
namespace move_walk_to_test {

using namespace move16402;

TEST(MoveWalkTo, StepsTurnsAndPushes) {
  const Arena& a = shipped_arena();
  // One row per call: the contact is copied before each call because walk_to changes it. `heading`
  // is nullopt where the unit stands on its aim.
  struct Case {
    Vec2 pos;
    Vec2 aim;
    std::int32_t speed;
    Contact contact;
    Vec2 extra;
    Vec2 out;
    std::optional<Vec2> heading;
    const char* what;
  };
  // Worked rows: speed 400 toward an aim 4000 off moves only 250; speed 100 toward an aim 40 off
  // stops on it. A push of 400 lands as 150, the same as a push of 150, and a pull of {30, -40} is
  // simply added. Near the grid edge a push of 200 from x 17900 stops at 17999.
  const Case cases[] = {
      {{5000, 5000}, {5000, 9000}, 400, {}, {}, {5000, 5250}, Vec2{0, 256}, "the step is at most 250"},
      {{5000, 5000}, {5000, 5040}, 100, {}, {}, {5000, 5040}, Vec2{0, 256}, "never beyond the aim"},
      {{5000, 5000}, {5000, 6000}, -25, {}, {}, {5000, 4975}, Vec2{0, 256}, "a negative speed steps back"},
      {{5000, 5000}, {5000, 6000}, 60, {0, 0, 0, 200}, {}, {5058, 5016}, Vec2{0, 256}, "the offset turns the step"},
      {{5000, 5000}, {5000, 5000}, 100, {0, 0, 0, 200}, {}, {5000, 5000}, std::nullopt, "on the aim nothing turns"},
      {{5000, 5000}, {5000, 5000}, 0, {150, 0, 1, 0}, {}, {5150, 5000}, std::nullopt, "a standing unit is pushed"},
      {{5000, 5000}, {5000, 5000}, 0, {400, 0, 2, 0}, {}, {5150, 5000}, std::nullopt, "its push is scaled to 150"},
      {{5000, 5000}, {5000, 5000}, 0, {}, {30, -40}, {5030, 4960}, std::nullopt, "and pulled"},
      {{17900, 1000}, {17900, 1000}, 0, {200, 0, 1, 0}, {}, {17999, 1000}, std::nullopt, "and clamped to the grid"},
  };
  for (const Case& c : cases) {
    // A fresh copy per row, since walk_to clears the count it reads.
    Contact contact = c.contact;
    // Every argument but the row's own fields stays fixed, including the segment direction {0,
    // 256}.
    const Walk w = walk_to(c.pos, c.aim, c.speed, true, contact, {0, 256}, false, a, 36, 64, c.extra);
    EXPECT_EQ(w.pos, c.out) << c.what;
    EXPECT_EQ(w.heading, c.heading) << c.what;
    EXPECT_EQ(contact.count, 0) << c.what;
  }
}

TEST(MoveWalkTo, ReachedAlongTheSegment) {
  const Arena& a = shipped_arena();
  Contact none;
  // The aim lies 2000 behind the position, against the segment direction {0, 256}, so it counts as
  // reached.
  EXPECT_TRUE(walk_to({5000, 5000}, {5000, 3000}, 100, true, none, {0, 256}, false, a, 36, 64, {}).reached);
  // Here the aim is 4000 ahead along the segment, so it is not yet reached.
  EXPECT_FALSE(walk_to({5000, 5000}, {5000, 9000}, 100, false, none, {0, 256}, false, a, 36, 64, {}).reached);
  // A unit standing without a segment has always reached it.
  EXPECT_TRUE(walk_to({5000, 5000}, {5000, 5000}, 0, false, none, {}, false, a, 36, 64, {}).reached);
}

}  // namespace move_walk_to_test
}  // namespace kobrant
