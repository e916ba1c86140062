// The walking goal of a targetless unit: chosen by lane and x position, with the lane the unit
// was created in remembered for a short window.
#include "card/card_db.hpp"
#include "target/targeting.hpp"

namespace kobrant {

namespace {

// A princess tower in the doomed set stops counting as a goal unless the arm is Standing;
// WalkersTakeKing drops it for every unit, while the other arms ask drops_when_doomed per unit.
bool lane_fallen(const TargetCtx& ctx, std::uint32_t u, std::uint32_t t) {
  const DoomedLaneTower arm = ctx.calib.doomed_lane_tower;
  if (arm == DoomedLaneTower::Standing || ctx.ents.kind[t] != EntityKind::PrincessTower) return false;
  if (!ctx.lane_doomed.has(t)) return false;
  return arm == DoomedLaneTower::WalkersTakeKing || drops_when_doomed(ctx, u, t, false);
}

// Bounds-checked: an arena with fewer bridges than asked for is an internal failure.
const Bridge& bridge(const Arena& arena, std::size_t i) {
  if (arena.bridges.size() <= i) internal_failure("the lane test needs two bridges");
  return arena.bridges[i];
}

}  // namespace

std::optional<EntityId> target_handle_alive(const TargetCtx& ctx, std::optional<EntityId> handle, std::uint32_t u) {
  if (!live_handle(ctx.ents, handle)) return std::nullopt;
  if (lane_fallen(ctx, u, handle->index)) return std::nullopt;
  return handle;
}

// The enemy's tower row is read with index 0 as the king and 1 and 2 as the lanes; a fallen lane
// tower falls back to the king.
std::optional<EntityId> default_tower(const TargetCtx& ctx, std::uint32_t u) {
  const Entities& e = ctx.ents;
  const auto& row = ctx.towers[side_index(other_side(e.team[u]))];
  const auto live = [&](std::size_t k) { return target_handle_alive(ctx, row[k], u); };

  // Without x-based targeting the lowest target_key among the three live towers wins, and a tie
  // keeps the lower index since only a strictly smaller key replaces it.
  if (!ctx.calib.xpos_based_tower_targeting) {
    std::optional<EntityId> best;
    TargetKey best_key;
    for (std::size_t k = 0; k < 3; ++k) {
      const auto t = live(k);
      if (!t) continue;
      const TargetKey key = target_key(ctx, u, t->index);
      if (!best || key < best_key) {
        best = t;
        best_key = key;
      }
    }
    return best;
  }

  const auto lane_or_king = [&](std::size_t k) -> std::optional<EntityId> {
    if (auto t = live(k)) return t;
    return live(0);
  };
  // The spawn lane is 1 when its bit for the left lane is set and 2 otherwise; it rules until the
  // window ends, after which the fallen-lane rule may still send the unit straight to a live king.
  if (ctx.calib.first_tower_pick != FirstTowerPick::CurrentX && e.spawn_lane[u] != 0) {
    const std::size_t lane = (e.spawn_lane[u] & ctx.arena.bit_lane_left) != 0 ? 1 : 2;
    if (ctx.now <= e.lane_window_end[u]) return lane_or_king(lane);
    if (ctx.calib.fallen_lane_tower_pick == FallenLaneTowerPick::Client16402SpawnLaneKing && !live(lane) &&
        live_handle(e, row[0]))
      return live(0);
  }

  // Without a live spawn-lane choice the lane comes from x: it starts at 1 and, only when x lies
  // on the other half from bridge 0, becomes 2 if x shares bridge 1's half. With width 18000,
  // bridge 0 at 3000, bridge 1 at 15000 and x 12000, the halves differ and match bridge 1, so the
  // lane is 2.
  const std::int32_t w = ctx.arena.width;
  const bool red = e.team[u] == Team::Red;
  std::int32_t x = e.pos[u].x;
  std::int32_t b0 = bridge(ctx.arena, 0).center_x;
  const auto b1 = [&] {
    const std::int32_t c = bridge(ctx.arena, 1).center_x;
    return ctx.calib.centre_lane_frame == CentreLaneFrame::OwnFrameTieLeft && red ? checked_sub(w, c) : c;
  };
  std::size_t lane = 1;
  // In the own-frame mode red mirrors x and both bridges across the width, and w < 2v makes a
  // point exactly at the centre count as left; in the other mode 2v < w makes the centre count as
  // right.
  if (ctx.calib.centre_lane_frame == CentreLaneFrame::OwnFrameTieLeft) {
    if (red) {
      x = checked_sub(w, x);
      b0 = checked_sub(w, b0);
    }
    const auto right = [&](std::int32_t v) { return std::int64_t{w} < 2 * std::int64_t{v}; };
    if (right(x) != right(b0)) lane = right(x) == right(b1()) ? 2 : 1;
  } else {
    const auto left = [&](std::int32_t v) { return 2 * std::int64_t{v} < std::int64_t{w}; };
    if (left(x) != left(b0)) lane = left(x) == left(b1()) ? 2 : 1;
  }
  return lane_or_king(lane);
}

}  // namespace kobrant
