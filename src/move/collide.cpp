// The Move phase's contact under the frame-planned arms: the planned walk with its water slide,
// the simultaneous separation passes and the building push-outs.
#include "move/collide.hpp"

#include <algorithm>
#include <string>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "path/buildings.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace collide {

bool is_mobile_unit(const Entities& e, std::uint32_t slot) {
  return e.alive[slot] && e.kind[slot] == EntityKind::Troop && !e.tunnel_dest[slot] && !e.mount_is_live(slot);
}

Vec2 water_slide(const Arena& arena, Vec2 old_point, Vec2 new_point) {
  const auto dry = [&](Vec2 q) { return (arena.bits_at(q) & arena.bit_water) == 0; };
  if (dry(new_point)) return new_point;
  // The x-only move is tried first, so a unit on a bank slides along it rather than back.
  if (const Vec2 x{new_point.x, old_point.y}; dry(x)) return x;
  if (const Vec2 y{old_point.x, new_point.y}; dry(y)) return y;
  // A unit already in the water (a charge or a dash ended there) wades on along its way out:
  // held to its point, every move it has would be wet and it would never leave.
  return dry(old_point) ? old_point : new_point;
}

WalkKept walk_kept(const Arena& arena, std::span<const Obstacle> obstacles, Vec2 from, Vec2 to, std::int32_t radius,
                   bool red, std::optional<EntityId> attacked, bool through_own) {
  const Vec2 slid = water_slide(arena, from, arena.held_inside(to));
  WalkKept k;
  Vec2 push{};
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    const Obstacle& o = obstacles[i];
    if (through_own && own_obstacle(o, red)) continue;
    // Most walkers touch no building: a circle out of reach is passed over without the call.
    if (const auto* c = std::get_if<Footprint::Circle>(&o.footprint.shape)) {
      const std::int64_t dx = std::int64_t{slid.x} - c->centre.x, dy = std::int64_t{slid.y} - c->centre.y;
      const std::int64_t reach = std::int64_t{radius} + c->radius;
      if (dx * dx + dy * dy >= reach * reach) continue;
    }
    const auto out = o.footprint.push_out(slid, radius, red);
    if (!out) continue;
    push = Vec2::checked_add(push, Vec2::checked_sub(*out, slid));
    if (!k.building && !path::is_attacked(o, attacked)) k.building = i;
  }
  const Vec2 end = push == Vec2{} ? slid : water_slide(arena, slid, arena.held_inside(Vec2::checked_add(slid, push)));
  const Vec2 walked = Vec2::checked_sub(to, from), kept = Vec2::checked_sub(end, from);
  const std::int64_t along = checked_add(checked_mul(std::int64_t{walked.x}, std::int64_t{kept.x}),
                                         checked_mul(std::int64_t{walked.y}, std::int64_t{kept.y}));
  k.barred = end == from || checked_mul(std::int64_t{2}, along) < len2(walked.x, walked.y);
  return k;
}

}  // namespace collide

namespace {

// i's share of the overlap with j, as (numerator, denominator): i gives way in proportion to
// the other unit's weight under the battle's push model.
std::pair<std::int64_t, std::int64_t> push_share(const Entities& e, PushModel model, std::uint32_t i,
                                                 std::uint32_t j) {
  switch (model) {
    case PushModel::MassWeighted: {
      const auto& mi = e.mass[i];
      const auto& mj = e.mass[j];
      if (mi && mj && std::int64_t{*mi} + *mj >= 1) return {*mj, std::int64_t{*mi} + *mj};
      return {1, 2};
    }
    case PushModel::SpeedWeighted: {
      const std::int64_t sum = std::int64_t{e.speed[i]} + e.speed[j];
      if (sum >= 1) return {e.speed[j], sum};
      return {1, 2};
    }
    case PushModel::EqualSplit:
      return {1, 2};
  }
  internal_failure("unknown push model");
}

// The sign of a push along an axis: +1 for Blue and -1 for Red, or the reverse when not forward.
std::int64_t side_sign(Team team, bool forward) { return (team == Team::Blue) == forward ? 1 : -1; }

}  // namespace

void BattleState::walk_planned(bool frame_planned) {
  const std::size_t n = ents.slot_count();
  scratch.pre.assign(ents.pos.begin(), ents.pos.end());
  const auto alive = ents.alive.view(n);
  const auto pos = ents.pos.view(n);
  const auto flying = ents.flying.view(n);
  for (std::uint32_t s = 0; s < n && s < scratch.path_steps.size(); ++s) {
    const Vec2 d = scratch.path_steps[s];
    if (d == Vec2{} || !alive[s]) continue;
    const Vec2 to = arena.held_inside(Vec2::checked_add(pos[s], d));
    // The 16.402 pass already stopped its units at the water; the planners did not.
    pos[s] = frame_planned && !flying[s] ? collide::water_slide(arena, pos[s], to) : to;
  }
}

bool collide::passing_through(const Entities& e, std::span<const Obstacle> obstacles, std::uint32_t slot) {
  const Vec2 p = e.pos[slot];
  const std::int32_t r = e.radius[slot];
  const bool red = e.team[slot] == Team::Red;
  if (!e.flying[slot] && std::ranges::any_of(obstacles, [&](const Obstacle& o) {
        return own_obstacle(o, red) && o.footprint.push_out(p, r, red).has_value();
      }))
    return true;
  // Rare (only a stalled walker that has come a cell is asked), so a plain scan: the bucket grid
  // may not hold the points the riders and slides of this tick have moved.
  for (std::uint32_t j = 0; j < e.slot_count(); ++j) {
    if (j == slot || !is_mobile_unit(e, j) || e.flying[j] != e.flying[slot]) continue;
    const std::int64_t reach = std::int64_t{r} + e.radius[j];
    if (dist2(p, e.pos[j]) < reach * reach) return true;
  }
  return false;
}

void BattleState::track_stalls() {
  const std::size_t n = ents.slot_count();
  const std::int64_t near = square64(std::int64_t{arena.cell});
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!ents.alive[s]) continue;
    const Vec2 p = ents.pos[s];
    const bool walks = s < scratch.path_steps.size() && scratch.path_steps[s] != Vec2{} && collide::is_mobile_unit(ents, s);
    // A stalled walker stays stalled until it is clear of what it passes through, else the
    // separation or the push-out would put it back where it stalled.
    if (!walks || (dist2(ents.stall_from[s], p) > near &&
                   !(collide::stalled(ents, s) && collide::passing_through(ents, path_rt.obstacles, s)))) {
      ents.stall_from[s] = p;
      ents.stall_ticks[s] = 0;
    } else if (ents.stall_ticks[s] < 0xffffffffu) {
      ++ents.stall_ticks[s];
    }
  }
}

void BattleState::separate_units() {
  const std::size_t n = ents.slot_count();
  auto& push = scratch.separation;
  auto& near = scratch.frame_query;
  const auto& walks = scratch.path_steps;
  const auto walk = [&](std::uint32_t s) { return s < walks.size() ? walks[s] : Vec2{}; };
  // Whether i (at j's point + (dx, dy)) and j each walk into the other this tick.
  const auto head_on = [&](std::uint32_t i, std::uint32_t j, std::int64_t dx, std::int64_t dy) {
    const Vec2 wi = walk(i), wj = walk(j);
    return wi.x * -dx + wi.y * -dy > 0 && wj.x * dx + wj.y * dy > 0;
  };
  for (std::int32_t pass = 0; pass < calib.separation_iterations; ++pass) {
    rebuild_grid();
    push.assign(n, Vec2{});
    const std::int32_t reach = grid.max_radius();
    // Every push of a pass is read from the points at its start and applied after all are made.
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!collide::is_mobile_unit(ents, i)) continue;
      const Vec2 pi = ents.pos[i];
      const std::int32_t ri = ents.radius[i];
      grid.query(ents.pos, pi, checked_add(ri, reach), near);
      std::int64_t sx = 0, sy = 0;
      for (const std::uint32_t j : near) {
        if (j == i || !collide::is_mobile_unit(ents, j) || ents.flying[j] != ents.flying[i]) continue;
        // A stalled walker gets out through whatever holds it: it and the units it meets are not parted.
        if (collide::stalled(ents, i) || collide::stalled(ents, j)) continue;
        const std::int64_t dx = std::int64_t{pi.x} - ents.pos[j].x, dy = std::int64_t{pi.y} - ents.pos[j].y;
        const std::int64_t reach_ij = std::int64_t{ri} + ents.radius[j];
        const std::int64_t q = dx * dx + dy * dy;
        if (q >= checked_mul(reach_ij, reach_ij)) continue;
        const auto [w, whole] = push_share(ents, calib.push_model, i, j);
        if (q > 0) {
          const std::int64_t d = isqrt(q);
          const std::int64_t p = checked_mul(reach_ij - d, w) / whole;
          sx = checked_add(sx, checked_mul(dx, p) / d);
          sy = checked_add(sy, checked_mul(dy, p) / d);
          // Pushed straight back, two units walking into each other cancel their steps for good:
          // each also gives way to its own right, so they pass as oncoming walkers do.
          if (head_on(i, j, dx, dy)) {
            sx = checked_sub(sx, checked_mul(dy, p) / d);
            sy = checked_add(sy, checked_mul(dx, p) / d);
          }
          continue;
        }
        // Coinciding centres: foes go back toward their own sides, friends part along x by
        // their team numbers.
        const std::int64_t p = checked_mul(reach_ij, w) / whole;
        if (ents.team[i] != ents.team[j])
          sy = checked_add(sy, side_sign(ents.team[i], false) * p);
        else
          sx = checked_add(sx, side_sign(ents.team[i], ents.team_seq[i] >= ents.team_seq[j]) * p);
      }
      push[i] = Vec2{checked_cast<std::int32_t>(sx), checked_cast<std::int32_t>(sy)};
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!collide::is_mobile_unit(ents, i)) continue;
      const Vec2 to = arena.held_inside(Vec2::checked_add(ents.pos[i], push[i]));
      ents.pos[i] = ents.flying[i] ? to : collide::water_slide(arena, ents.pos[i], to);
    }
  }
  // A guard on its charge is carried by its run to the run's end, through buildings as under the
  // 16.402 arm: held out of one on its way, it would never arrive and would stand held for good.
  const auto charging = [&](std::uint32_t i) {
    return std::ranges::any_of(warps.guards, [&](const GuardRun& r) {
      return r.guard && !r.arrived && r.guard->index == i && r.guard->generation == ents.generation[i];
    });
  };
  // Buildings are static bodies: a ground troop leaves every footprint it touches at once.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!collide::is_mobile_unit(ents, i) || ents.flying[i]) continue;
    if (!warps.guards.empty() && charging(i)) continue;
    const Vec2 p = ents.pos[i];
    const bool red = ents.team[i] == Team::Red;
    const bool through_own = collide::stalled(ents, i);
    Vec2 sum{};
    for (const Obstacle& o : path_rt.obstacles) {
      if (through_own && collide::own_obstacle(o, red)) continue;
      if (const auto out = o.footprint.push_out(p, ents.radius[i], red))
        sum = Vec2::checked_add(sum, Vec2::checked_sub(*out, p));
    }
    if (sum == Vec2{}) continue;
    ents.pos[i] = collide::water_slide(arena, p, arena.held_inside(Vec2::checked_add(p, sum)));
  }
  rebuild_grid();
}

}  // namespace kobrant
