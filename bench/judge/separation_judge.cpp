// Linked into the judge's own build of the module in place of src/move/separate_units.cpp: every
// tick's separation also runs the straight push with its own push-out of buildings from the same
// points, and each mobile unit that our separation, its push-out included, moves further in the
// tick (from before its walk) than the straight push with its push-out does is written down.
//
// KOBRANT_SEPARATION_JUDGE names the file prefix; each process appends to <prefix>.<pid> one line a
// unit, "tick uid moved_ours moved_straight walk pushed_out", the moves at the tick's end and
// pushed_out what the push-out added to the straight push, for every unit that either rule moves
// further than its walk in the tick, or that the push-out moves further than that. Unset, nothing
// is written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fixed/geometry.hpp"
#include "move/collide.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

std::FILE* judge_file() {
  static std::FILE* file = [] {
    const char* prefix = std::getenv("KOBRANT_SEPARATION_JUDGE");
    if (!prefix || !*prefix) return static_cast<std::FILE*>(nullptr);
    char path[4096];
    if (std::snprintf(path, sizeof path, "%s.%d", prefix, static_cast<int>(getpid())) >= static_cast<int>(sizeof path))
      return static_cast<std::FILE*>(nullptr);
    return std::fopen(path, "a");
  }();
  return file;
}

}  // namespace

void BattleState::separate_units() {
  // Ours, as src/move/separate_units.cpp runs it.
  const auto ours = [&] {
    if (part_units(true)) hold_straight();
    push_out_units();
  };
  std::FILE* out = judge_file();
  if (!out) {
    ours();
    return;
  }
  const std::size_t n = ents.slot_count();
  const std::vector<Vec2> start(ents.pos.begin(), ents.pos.end());
  std::vector<std::vector<EntityId>> let_in(n);
  for (std::uint32_t s = 0; s < n; ++s) let_in[s] = ents.stall_through[s];
  part_units(false);
  const std::vector<Vec2> parted(ents.pos.begin(), ents.pos.end());
  push_out_units();
  const std::vector<Vec2> straight(ents.pos.begin(), ents.pos.end());
  for (std::uint32_t s = 0; s < n; ++s) {
    ents.pos[s] = start[s];
    ents.stall_through[s] = let_in[s];
  }
  ours();
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!collide::is_mobile_unit(ents, s) || s >= scratch.pre.size()) continue;
    const Vec2 from = scratch.pre[s];
    const Vec2 walk = s < scratch.path_steps.size() ? scratch.path_steps[s] : Vec2{};
    const std::int64_t walked = std::max<std::int64_t>(isqrt(len2(walk)), ents.speed[s]);
    const std::int64_t by_ours = isqrt(dist2(from, ents.pos[s])), by_straight = isqrt(dist2(from, straight[s]));
    const std::int64_t pushed_out = isqrt(dist2(parted[s], straight[s]));
    if (by_ours <= walked && by_straight <= walked && pushed_out <= walked) continue;
    std::fprintf(out, "%u %lld %lld %lld %lld %lld\n", tick,
                 static_cast<long long>(2 * static_cast<std::int64_t>(ents.team_seq[s]) + static_cast<int>(ents.team[s])),
                 static_cast<long long>(by_ours), static_cast<long long>(by_straight), static_cast<long long>(walked),
                 static_cast<long long>(pushed_out));
  }
  std::fflush(out);
}

}  // namespace kobrant
