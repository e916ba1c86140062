// Where an evolution copy is put from its hitter's point: ahead of it toward the enemy, else
// outward toward the nearer side of the arena, else behind it, skipping water and the arena's edge.
#include <gtest/gtest.h>

#include <vector>

#include "combat_support.hpp"

namespace kobrant {
namespace evo_copy_point_test {

using combat_test::board;
using combat_test::Board;

// A dry field; the listed points' cells are made water.
Board field(EvoCopyPoint arm, const std::vector<Vec2>& wet) {
  Board b = board({}, [&](Calib& c) { c.evo_copy_point = arm; });
  b.clear_towers();
  Arena& a = b.st->arena;
  for (auto& cell : a.cells) cell = static_cast<std::uint8_t>(cell & ~a.bit_water);
  for (const Vec2 p : wet) {
    const auto at = static_cast<std::size_t>(p.y / a.cell) * static_cast<std::size_t>(a.cols) +
                    static_cast<std::size_t>(p.x / a.cell);
    a.cells[at] = static_cast<std::uint8_t>(a.cells[at] | a.bit_water);
  }
  return b;
}

TEST(EvoCopyPoint, FirstDryCandidateInsideTheArena) {
  const Board probe = board();
  const Arena& a = probe.st->arena;
  // Cell centres one tile apart, so that a point touches its own cell only.
  ASSERT_EQ(18000 % a.cell, 0);
  const std::int32_t left = 18000 * 3 + a.cell / 2;
  const std::int32_t right = a.width - 18000 * 3 - a.cell / 2;
  const std::int32_t y = 18000 * 8 + a.cell / 2;
  const std::int32_t top = a.height - a.cell / 2;
  const Vec2 here{left, y};
  const Vec2 ahead{left, y + 18000};
  const Vec2 outward{left - 18000, y};
  const Vec2 behind{left, y - 18000};
  const Vec2 red_ahead{left, y - 18000};
  const Vec2 red_behind{left, y + 18000};
  struct Case {
    const char* name;
    EvoCopyPoint arm;
    Team side;
    Vec2 from;
    std::vector<Vec2> wet;
    Vec2 want;
  };
  const EvoCopyPoint edge = EvoCopyPoint::ClientAheadOutwardBehind;
  const std::vector<Case> cases = {
      {"dry ahead", edge, Team::Blue, here, {}, ahead},
      {"water ahead, dry outward", edge, Team::Blue, here, {ahead}, outward},
      {"water ahead and outward", edge, Team::Blue, here, {ahead, outward}, behind},
      {"water in all three", edge, Team::Blue, here, {ahead, outward, behind}, ahead},
      {"red goes toward smaller y", edge, Team::Red, here, {}, red_ahead},
      {"red with water ahead", edge, Team::Red, here, {red_ahead}, outward},
      {"red with water ahead and outward", edge, Team::Red, here, {red_ahead, outward}, red_behind},
      {"right half goes outward to the right", edge, Team::Blue, {right, y}, {{right, y + 18000}},
       {right + 18000, y}},
      {"the middle counts as the right half", edge, Team::Blue, {a.width / 2, y}, {{a.width / 2, y + 18000}},
       {a.width / 2 + 18000, y}},
      {"ahead beyond the top edge", edge, Team::Blue, {left, top}, {}, {left - 18000, top}},
      {"ahead only ignores water", EvoCopyPoint::AheadOnly, Team::Blue, here, {ahead}, ahead},
      {"ahead only ignores the edge", EvoCopyPoint::AheadOnly, Team::Blue, {left, top}, {}, {left, top + 18000}},
  };
  for (const Case& c : cases) {
    const Board b = field(c.arm, c.wet);
    EXPECT_EQ(b.st->evo_copy_point(c.from.x, c.from.y, c.side), c.want) << c.name;
  }
}

}  // namespace evo_copy_point_test
}  // namespace kobrant
