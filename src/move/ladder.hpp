#pragma once
// Knockback ladders of the 16.402 law: a push arms an end point and a speed of 25 n; each tick
// the speed drops by 25 and the unit steps toward the end by at most that much, so the steps
// shrink to 0 and end with one step of 25 backward.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "arena/arena.hpp"
#include "move/contact.hpp"

namespace kobrant::move16402 {

struct LadderStart {
  Vec2 end;
  std::int32_t start_speed = 0;
  friend bool operator==(const LadderStart&, const LadderStart&) = default;
};

// The smallest 25 n with 25 n (n + 1) / 2 >= len (len >= 1).
std::int32_t ladder_speed_for(std::int32_t len);
std::optional<LadderStart> start_pushback(Vec2 pos, Vec2 src, std::int32_t strength, std::int32_t max_len,
                                          std::optional<Vec2> zero_dir);

bool blocked_or_water(Vec2 p, const Arena& arena);
Vec2 nearest_land(Vec2 p, const Arena& arena);

struct LadderTick {
  Vec2 pos;
  std::int32_t remaining = 0;
  bool active = false;
  std::int32_t offset = 0;
  Walk walk;
};

// One ladder tick of body me: separation and water ejection while the speed is above 0, the
// countdown, then the step (turned by the contact's offset, the mean and the extra pull added).
// The caller decides the water flag and the scan's skips; me's position is read from pos.
LadderTick ladder_tick(const Index& index, std::uint32_t me, Vec2 pos, Vec2 target, std::int32_t remaining,
                       Contact& contact, bool scan, bool water, const Arena& arena, Vec2 extra,
                       std::vector<std::uint32_t>& hits, bool skip_own_team, bool skip_other_team);

// The law as the test entry runs it: one tick of a body among bodies on the arena.
LadderTick pushback_step(std::span<const Body> bodies, std::uint32_t me, Vec2 target, std::int32_t remaining,
                         std::int32_t offset, bool deploying, const Arena& arena);

}  // namespace kobrant::move16402
