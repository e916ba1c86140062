#pragma once
// A champion's dash chain carried by the planned walks (the frame-planned models and the 2026
// step), as the sequential pass carries it: it stands while it aims, and its dash moves it out of
// contact and lands its blow. Left to a walk, a dash never ended and the chain held the
// champion's attack for good.
#include <cstdint>
#include <utility>
#include <vector>

#include "fixed/geometry.hpp"
#include "move/pass_parts.hpp"

namespace kobrant {

class BattleState;

struct ChainCarry {
  move16402::PassLists lists;
  std::vector<std::pair<std::uint32_t, Vec2>> dashes;  // (unit, native end of its dash)

  // Whether unit s's chain moves it this tick in place of its walk (its route is then dropped).
  // Otherwise `speed_pct` is the share of its speed it walks at: less while a chain that runs to
  // its current target waits.
  bool carries(BattleState& st, std::uint32_t s, std::int32_t& speed_pct);
  // Moves the dashers and lands the chains' blows and aims, once every walk is decided, so the
  // walks read start-of-tick points alone.
  void land(BattleState& st);
};

}  // namespace kobrant
