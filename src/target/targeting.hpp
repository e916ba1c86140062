#pragma once
// The targeting decisions' building blocks: the sight scan and its preference key, the distance
// tests the scan and the keep chain share, the keep and drop tests, and the default tower.
#include <cstdint>
#include <optional>
#include <vector>

#include "target/target_ctx.hpp"

namespace kobrant {

// Compared lexicographically, smaller first; tail as unsigned.
struct TargetKey {
  bool deprioritized = false;
  std::int64_t rank = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t tail = 0;
  friend auto operator<=>(const TargetKey&, const TargetKey&) = default;
};

// rank, x, y and tail of a candidate c seen by the scanner s.
TargetKey target_key(const TargetCtx& ctx, std::uint32_t s, std::uint32_t c);

std::optional<EntityId> scan(const TargetCtx& ctx, std::uint32_t s, std::vector<std::uint32_t>& list);
std::optional<EntityId> scan_with(const TargetCtx& ctx, std::uint32_t s, std::vector<std::uint32_t>& list,
                                  std::optional<EntityId> dropped, bool after_drop);

inline std::int32_t sight_reach(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c) {
  std::int32_t reach = ctx.def(a).sight_range;
  if (c >= ctx.slots) column_index_failure(c, ctx.slots);
  const bool tower_a = is_crown_tower(ctx.kind[a]);
  const bool tower_c = is_crown_tower(ctx.kind[c]);
  const bool extra = ctx.towers_see_units_farther ? tower_a && !tower_c : tower_c && !tower_a;
  if (extra) reach = checked_add(reach, ctx.calib.extra_sight_range_to_crown_towers);
  if (ctx.kind[c] == EntityKind::Building) reach = checked_add(reach, ctx.calib.extra_sight_range_to_building);
  return reach;
}

inline bool inside_minimum_range(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c) {
  const std::int32_t min = ctx.def(a).minimum_range;
  if (min < 1 || ctx.calib.minimum_range == MinimumRange::NotRead) return false;
  if (c >= ctx.slots) column_index_failure(c, ctx.slots);
  const std::int64_t edge = std::int64_t{ctx.radius[a]} + ctx.radius[c] + min;
  return dist2(ctx.pos[a], ctx.pos[c]) < square64(edge);
}

std::int64_t chase_measure(ChaseDropMeasure arm, std::int64_t dx, std::int64_t dy);
bool past_chase_limit(const TargetCtx& ctx, std::uint32_t h, std::uint32_t t);
bool walks_away(const TargetCtx& ctx, std::uint32_t s, std::uint32_t c);

bool walking_now(const Entities& ents, std::uint32_t slot);
std::int32_t walking_own_radius(const Entities& ents, const Calib& calib, std::uint32_t slot, const CardDef& def);
std::int32_t keep_own_radius(const Entities& ents, const Calib& calib, std::uint32_t slot, const CardDef& def);
bool target_in_keep_reach(const TargetCtx& ctx, std::uint32_t h, std::uint32_t t);
bool keeps_locked_target(const TargetCtx& ctx, std::uint32_t h, EntityId t);
bool holds_past_reach(const Entities& ents, const Calib& calib, std::uint32_t slot);
bool chase_pair(const Entities& ents, const Calib& calib, std::uint32_t h, std::uint32_t t);
std::int32_t cancel_hit_extension(const Entities& ents, const Calib& calib, std::uint32_t h);

// The tower a targetless unit heads for, or none.
std::optional<EntityId> default_tower(const TargetCtx& ctx, std::uint32_t u);
// The handle when it names a live tower that the doomed-lane rule does not take from the unit.
std::optional<EntityId> target_handle_alive(const TargetCtx& ctx, std::optional<EntityId> handle, std::uint32_t u);

}  // namespace kobrant
