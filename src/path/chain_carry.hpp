#pragma once
// A champion's dash chain and a warping hero's carry, taken by the planned walks (the
// frame-planned models and the 2026 step) as the sequential pass takes them: a chain stands while
// it aims, its dash moves it out of contact and lands its blow; a warp carries its hero at its
// run's step to the unit it warps to. Left to a walk, a dash never ended and the chain held the
// champion's attack for good, and a warp never arrived and held its hero's.
#include <cstdint>
#include <utility>
#include <vector>

#include "fixed/geometry.hpp"
#include "move/pass_parts.hpp"

namespace kobrant {

class BattleState;

struct ChainCarry {
  move16402::PassLists lists;
  std::vector<std::pair<std::uint32_t, Vec2>> moves;  // (unit, native end of its dash or carry)

  // Whether unit s's warp or chain moves it this tick in place of its walk (its route is then
  // dropped).
  // Otherwise `speed_pct` is the share of its speed it walks at: less while a chain that runs to
  // its current target waits.
  bool carries(BattleState& st, std::uint32_t s, std::int32_t& speed_pct);
  // Moves the dashers and the carried, lands the chains' blows and aims and the carries'
  // arrivals, once every walk is decided, so the walks read start-of-tick points alone.
  void land(BattleState& st);
};

}  // namespace kobrant
