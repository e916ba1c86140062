// The Move phase's contact under the frame-planned arms: the planned walk with its water slide,
// the simultaneous separation passes and the building push-outs.
#include "move/collide.hpp"

#include <algorithm>
#include <array>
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

namespace {

// The way the measure of what is left goes from p to g: kStraight, or over a bridge: the bridge of
// p's half under lane flow, kNearerBridge (the shorter of them) under the other arms.
constexpr int kStraight = -1;
constexpr int kNearerBridge = -2;

int way_over(const Arena& arena, PathModel model, bool flying, Vec2 p, Vec2 g) {
  if (flying || arena.bridges.empty()) return kStraight;
  const bool p_below = p.y < arena.water_y_min, p_above = p.y > arena.water_y_max;
  const bool g_below = g.y < arena.water_y_min, g_above = g.y > arena.water_y_max;
  // A goal in the river band stands on a bridge (or is a flyer's): walked to straight.
  if ((!g_below && !g_above) || (p_below && g_below) || (p_above && g_above)) return kStraight;
  if (model != PathModel::LaneFlow) return kNearerBridge;
  const bool right_half = checked_mul(std::int64_t{p.x}, std::int64_t{2}) > arena.width;
  return right_half ? static_cast<int>(arena.bridges.size()) - 1 : 0;
}

// What is left of the walk from p to g measured over `way`: one way for both ends of a
// comparison, so that the measure moves by no more than the walker does.
std::int64_t left_over(const Arena& arena, int way, Vec2 p, Vec2 g) {
  if (way == kStraight) return isqrt(dist2(p, g));
  const std::int32_t far_edge = g.y > arena.water_y_max ? arena.water_y_max : arena.water_y_min;
  const auto over = [&](const Bridge& b) {
    const Vec2 end{b.center_x, far_edge};
    return checked_add(isqrt(dist2(p, end)), isqrt(dist2(end, g)));
  };
  if (way != kNearerBridge) return over(arena.bridges[static_cast<std::size_t>(way)]);
  std::int64_t best = -1;
  for (const Bridge& b : arena.bridges) {
    const std::int64_t w = over(b);
    if (best < 0 || w < best) best = w;
  }
  return best;
}

}  // namespace

std::int64_t collide::way_left(const Arena& arena, PathModel model, bool flying, Vec2 p, Vec2 g) {
  return left_over(arena, way_over(arena, model, flying, p, g), p, g);
}

bool collide::passes(const Entities& e, std::uint32_t walker, std::uint32_t j) {
  if (e.team[j] == e.team[walker]) return true;
  const auto aims = [&](std::uint32_t a, std::uint32_t b) {
    return e.target[a] && *e.target[a] == EntityId{b, e.generation[b]};
  };
  return !aims(walker, j) && !aims(j, walker);
}

bool collide::in_own_building(const Entities& e, std::span<const Obstacle> obstacles, std::uint32_t slot) {
  const Vec2 p = e.pos[slot];
  const std::int32_t r = e.radius[slot];
  const bool red = e.team[slot] == Team::Red;
  return !e.flying[slot] && std::ranges::any_of(obstacles, [&](const Obstacle& o) {
    return own_obstacle(o, red) && o.footprint.push_out(p, r, red).has_value();
  });
}

bool collide::passing_through(const Entities& e, std::span<const Obstacle> obstacles, std::uint32_t slot) {
  if (in_own_building(e, obstacles, slot)) return true;
  const Vec2 p = e.pos[slot];
  const std::int32_t r = e.radius[slot];
  // Rare (only a stalled walker that has made its way is asked), so a plain scan: the bucket grid
  // may not hold the points the riders and slides of this tick have moved.
  for (std::uint32_t j = 0; j < e.slot_count(); ++j) {
    if (j == slot || !is_mobile_unit(e, j) || e.flying[j] != e.flying[slot] || !passes(e, slot, j)) continue;
    const std::int64_t reach = std::int64_t{r} + e.radius[j];
    if (dist2(p, e.pos[j]) < reach * reach) return true;
  }
  return false;
}

bool collide::deep_inside(const Entities& e, std::uint32_t slot) {
  const Vec2 p = e.pos[slot];
  // Only what a stall let it into, the pairs the last separation kept (`stall_through`): a unit
  // pushed into it since is parted whole. A stalled unit that passes through this one is never
  // parted from it, so it is nothing this one has to leave.
  for (const EntityId id : e.stall_through[slot]) {
    const std::uint32_t j = id.index;
    if (j == slot || j >= e.slot_count() || e.generation[j] != id.generation || !is_mobile_unit(e, j) ||
        e.flying[j] != e.flying[slot])
      continue;
    if (stalled(e, j) && passes(e, j, slot)) continue;
    const std::int64_t reach = std::int64_t{e.radius[slot]} + e.radius[j] - pace(e, slot, j);
    if (reach > 0 && dist2(p, e.pos[j]) < reach * reach) return true;
  }
  return false;
}

bool BattleState::queued_at_target(std::uint32_t slot) {
  const std::optional<EntityId> aim = ents.target[slot];
  if (!aim) return false;
  const auto walking = [&](std::uint32_t j) {
    return j < scratch.path_steps.size() && scratch.path_steps[j] != Vec2{};
  };
  // Rare (only a walker about to stall is asked), so plain scans, as in passing_through.
  const std::int64_t slack = arena.cell / 4;
  std::vector<std::uint32_t>& line = scratch.frame_query;
  line.assign(1, slot);
  for (std::size_t k = 0; k < line.size(); ++k) {
    const std::uint32_t i = line[k];
    for (std::uint32_t j = 0; j < ents.slot_count(); ++j) {
      if (j == i || !collide::is_mobile_unit(ents, j) || ents.team[j] != ents.team[slot] ||
          ents.flying[j] != ents.flying[slot] || ents.target[j] != aim)
        continue;
      const std::int64_t reach = checked_add(std::int64_t{ents.radius[i]} + ents.radius[j], slack);
      if (dist2(ents.pos[i], ents.pos[j]) >= reach * reach) continue;
      if (!walking(j)) return true;
      if (std::ranges::find(line, j) == line.end()) line.push_back(j);
    }
  }
  return false;
}

void BattleState::track_stalls() {
  const std::size_t n = ents.slot_count();
  const auto mark = [&](std::uint32_t s, Vec2 p) {
    ents.stall_from[s] = p;
    ents.stall_ticks[s] = 0;
  };
  // Let go from its stall: one still deep inside a unit leaves it at walking pace.
  const auto let_go = [&](std::uint32_t s, Vec2 p) {
    mark(s, p);
    ents.stall_leaving[s] = collide::deep_inside(ents, s);
  };
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!ents.alive[s]) continue;
    const Vec2 p = ents.pos[s];
    if (ents.stall_leaving[s] && !collide::stalled(ents, s) && !collide::deep_inside(ents, s))
      ents.stall_leaving[s] = false;
    const std::optional<Vec2> goal = s < scratch.walk_goals.size() ? scratch.walk_goals[s] : std::nullopt;
    const bool walks = goal && s < scratch.path_steps.size() && scratch.path_steps[s] != Vec2{};
    if (!collide::is_mobile_unit(ents, s)) {
      mark(s, p);
      continue;
    }
    if (!walks) {
      if (!collide::stalled(ents, s)) {
        mark(s, p);
      } else if (!collide::in_own_building(ents, path_rt.obstacles, s)) {
        let_go(s, p);
      }
      // A stalled walker that stops (held, swinging, waiting) inside its own building or tower
      // stays stalled, and walks out through it once it walks again: let go there, the push-out
      // would throw it out in one tick.
      continue;
    }
    // The way made since the mark, both ends measured to where the goal stands now (a goal that
    // walks away does not count against the walker that follows it) and over the way the walker
    // would take from where it stands. Measured over one way, the way made is never more than the
    // walker moved: a step across the centre line (lane flow's other bridge) or off a bridge
    // (straight on instead of over it) is no progress, so a walker rocking over either still
    // stalls. So within a cell of the mark it has made less than a cell, which is all the rules
    // below ask: most walkers are, and take no square roots.
    const Vec2 from = ents.stall_from[s];
    const bool near = dist2(from, p) < square64(collide::way_made(arena));
    const int way = way_over(arena, calib.path_model, ents.flying[s], p, *goal);
    const std::int64_t made =
        near ? 0 : checked_sub(left_over(arena, way, from, *goal), left_over(arena, way, p, *goal));
    if (collide::stalled(ents, s)) {
      // Free once it has made its way out of what held it: far on its way from where it stalled
      // and out of its own buildings (a building's push-out would throw it out in one tick, maybe
      // back where it stalled), or a cell and clear of what it passes through. Freed inside what
      // held it, the separation would put it back; freed by distance alone, a walker that laps a
      // loop would go back to it.
      if ((made >= collide::kWayOut && !collide::in_own_building(ents, path_rt.obstacles, s)) ||
          (made >= collide::way_made(arena) && !collide::passing_through(ents, path_rt.obstacles, s)))
        let_go(s, p);
      else if (ents.stall_ticks[s] < 0xffffffffu)
        ++ents.stall_ticks[s];
      continue;
    }
    if (made >= collide::way_made(arena)) {
      mark(s, p);
      continue;
    }
    if (ents.stall_ticks[s] + 1 == collide::kStallTicks) {
      // A walker waiting behind friends that hit its target is on its way: its side is.
      if (queued_at_target(s)) {
        mark(s, p);
        continue;
      }
      // Its way out is measured from where it stalls; it walks through what it leaves.
      ents.stall_from[s] = p;
      ents.stall_leaving[s] = false;
    }
    ++ents.stall_ticks[s];
  }
}

bool BattleState::part_units(bool ours, bool keep_pairs) {
  const std::size_t n = ents.slot_count();
  if (ours) scratch.parting_start.assign(ents.pos.begin(), ents.pos.end());
  bool departed = false;
  auto& push = scratch.separation;
  auto& aside = scratch.give_way_aside;
  auto& withheld = scratch.parting_withheld;
  auto& near = scratch.frame_query;
  const auto& walks = scratch.path_steps;
  const auto walk = [&](std::uint32_t s) { return s < walks.size() ? walks[s] : Vec2{}; };
  // Whether i (at j's point + (dx, dy)) walks into j this tick.
  const auto walks_into = [&](std::uint32_t i, std::int64_t dx, std::int64_t dy) {
    const Vec2 wi = walk(i);
    return wi.x * -dx + wi.y * -dy > 0;
  };
  const std::int64_t rounds = std::max(calib.separation_iterations, 1);
  const auto before = [&](std::uint32_t s) { return s < scratch.pre.size() ? scratch.pre[s] : ents.pos[s]; };
  // Whether the last separation left i and j in a pair a stall let in: only that is parted slowly.
  // A foe pushed deep into a stalled walker it fights, by a unit put down or a crowd, was never
  // passed through: it is parted whole, as any pair.
  const auto let_in = [&](std::uint32_t i, std::uint32_t j) {
    return std::ranges::find(ents.stall_through[i], EntityId{j, ents.generation[j]}) != ents.stall_through[i].end();
  };
  auto& through = scratch.through;
  through.clear();
  // The give-way each unit has left this tick, taken from its walk when it first gives way.
  auto& give = scratch.give_way;
  give.assign(n, -1);
  for (std::int32_t pass = 0; pass < calib.separation_iterations; ++pass) {
    rebuild_grid();
    push.assign(n, Vec2{});
    aside.assign(n, Vec2{});
    withheld.assign(n, Vec2{});
    const std::int32_t reach = grid.max_radius();
    // Every push of a pass is read from the points at its start and applied after all are made.
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!collide::is_mobile_unit(ents, i)) continue;
      const Vec2 pi = ents.pos[i];
      const std::int32_t ri = ents.radius[i];
      grid.query(ents.pos, pi, checked_add(ri, reach), near);
      std::int64_t sx = 0, sy = 0, ax = 0, ay = 0, wx = 0, wy = 0;
      for (const std::uint32_t j : near) {
        if (j == i || !collide::is_mobile_unit(ents, j) || ents.flying[j] != ents.flying[i]) continue;
        const std::int64_t dx = std::int64_t{pi.x} - ents.pos[j].x, dy = std::int64_t{pi.y} - ents.pos[j].y;
        const std::int64_t reach_ij = std::int64_t{ri} + ents.radius[j];
        const std::int64_t q = dx * dx + dy * dy;
        if (q >= checked_mul(reach_ij, reach_ij)) continue;
        // A stalled walker gets out through what it passes: it and those it meets are not parted.
        if ((collide::stalled(ents, i) && collide::passes(ents, i, j)) ||
            (collide::stalled(ents, j) && collide::passes(ents, j, i))) {
          through.emplace_back(i, j);
          continue;
        }
        const auto [w, whole] = push_share(ents, calib.push_model, i, j);
        // How deep the pair lay before this tick's walks, past a contact (their pace): what walking
        // makes is never deeper. Asked only of the pairs our two departures below touch.
        const std::int64_t pace = collide::pace(ents, i, j);
        const std::int64_t step = std::max<std::int64_t>((pace + rounds - 1) / rounds, 1);
        const auto deep_before = [&] {
          const std::int64_t deep = reach_ij - isqrt(dist2(before(i), before(j)));
          return deep > pace ? deep : 0;
        };
        // What a stalled or leaving walker passed into it leaves at walking pace: the pair keeps its
        // depth from before the walks less a pace's share of the passes made. What the walks add,
        // and a contact, is parted whole, as any pair is, so a foe that fights such a walker never
        // walks into it.
        std::int64_t keep = 0;
        if (ours && collide::parted_slowly(ents, i, j) && let_in(i, j)) {
          if (const std::int64_t deep = deep_before(); deep > 0) {
            keep = std::max<std::int64_t>(deep - checked_mul(step, std::int64_t{pass} + 1), 0);
            through.emplace_back(i, j);
            departed = departed || keep > 0;
          }
        }
        const std::int64_t d = q > 0 ? isqrt(q) : 0;
        // i's push from j for an overlap and its length: straight away from j; on coinciding
        // centres, foes go back toward their own sides and friends part along x by their team numbers.
        const auto push_by = [&](std::int64_t overlap) {
          const std::int64_t p = checked_mul(std::max<std::int64_t>(overlap, 0), w) / whole;
          if (q > 0) return std::array<std::int64_t, 3>{checked_mul(dx, p) / d, checked_mul(dy, p) / d, p};
          if (ents.team[i] != ents.team[j]) return std::array<std::int64_t, 3>{0, side_sign(ents.team[i], false) * p, p};
          return std::array<std::int64_t, 3>{side_sign(ents.team[i], ents.team_seq[i] >= ents.team_seq[j]) * p, 0, p};
        };
        const auto [px, py, p] = push_by(reach_ij - d - keep);
        sx = checked_add(sx, px);
        sy = checked_add(sy, py);
        if (keep > 0) {
          // What the straight push would add, to judge ours by.
          const auto [fx, fy, f] = push_by(reach_ij - d);
          wx = checked_add(wx, fx - px);
          wy = checked_add(wy, fy - py);
        }
        // Pushed straight back, two units walking into each other cancel their steps for good:
        // each also gives way to its own right, so they pass as oncoming walkers do. Only from a
        // contact: a pair laid deep into each other (a spawn, a push-out, a crowd) is parted
        // straight, not thrown aside. Over all its pairs and passes a unit gives way no further
        // in a tick than it walks, however many walk into it.
        if (ours && q > 0 && walks_into(i, dx, dy) && walks_into(j, -dx, -dy) && deep_before() == 0) {
          if (give[i] < 0) give[i] = isqrt(len2(walk(i)));
          const std::int64_t side = std::min(p, give[i]);
          give[i] -= side;
          departed = departed || side > 0;
          ax = checked_sub(ax, checked_mul(dy, side) / d);
          ay = checked_add(ay, checked_mul(dx, side) / d);
        }
      }
      push[i] = Vec2{checked_cast<std::int32_t>(sx), checked_cast<std::int32_t>(sy)};
      aside[i] = Vec2{checked_cast<std::int32_t>(ax), checked_cast<std::int32_t>(ay)};
      withheld[i] = Vec2{checked_cast<std::int32_t>(wx), checked_cast<std::int32_t>(wy)};
    }
    // The give-way is taken after the push, each through its own water slide: together, a step
    // aside that ends in the water would lose the push back with it.
    const auto slid = [&](std::uint32_t i, Vec2 from, Vec2 by) {
      const Vec2 to = arena.held_inside(Vec2::checked_add(from, by));
      return ents.flying[i] ? to : collide::water_slide(arena, from, to);
    };
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!collide::is_mobile_unit(ents, i)) continue;
      const Vec2 from = ents.pos[i];
      Vec2 at = slid(i, from, push[i]);
      if (aside[i] != Vec2{}) at = slid(i, at, aside[i]);
      // A slow parting holds back a push that may have held others back: where it leaves the unit
      // further from where it stood before its walk than the straight push would, by more than
      // the walk, the straight push holds.
      if (withheld[i] != Vec2{}) {
        const Vec2 plain = slid(i, from, Vec2::checked_add(push[i], withheld[i]));
        if (isqrt(dist2(before(i), at)) - isqrt(dist2(before(i), plain)) > isqrt(len2(walk(i)))) at = plain;
      }
      ents.pos[i] = at;
    }
  }
  if (!keep_pairs) return departed;
  std::ranges::sort(through);
  const auto [dup, end] = std::ranges::unique(through);
  through.erase(dup, end);
  for (std::uint32_t s = 0; s < n; ++s) ents.stall_through[s].clear();
  for (const auto& [i, j] : through) ents.stall_through[i].push_back(EntityId{j, ents.generation[j]});
  return departed;
}

void BattleState::hold_straight() {
  const std::size_t n = ents.slot_count();
  auto& ours = scratch.parting_ours;
  ours.assign(ents.pos.begin(), ents.pos.end());
  for (std::uint32_t s = 0; s < n; ++s) ents.pos[s] = scratch.parting_start[s];
  // The pairs a stall let in stay as ours left them: the straight push neither reads nor keeps them.
  part_units(false, false);
  const auto walk = [&](std::uint32_t s) {
    return s < scratch.path_steps.size() ? isqrt(len2(scratch.path_steps[s])) : std::int64_t{0};
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    const Vec2 straight = ents.pos[i];
    ents.pos[i] = ours[i];
    if (straight == ours[i]) continue;
    // Judged where the tick leaves the unit, each point with its own push-out: a step that ours
    // keeps short of a walk may carry the unit into a building that then throws it out far.
    const Vec2 from = i < scratch.pre.size() ? scratch.pre[i] : scratch.parting_start[i];
    if (isqrt(dist2(from, pushed_out(i, ours[i]))) - isqrt(dist2(from, pushed_out(i, straight))) > walk(i))
      ents.pos[i] = straight;
  }
}

Vec2 BattleState::pushed_out(std::uint32_t i, Vec2 p) const {
  if (!collide::is_mobile_unit(ents, i) || ents.flying[i]) return p;
  // A guard on its charge is carried by its run to the run's end, through buildings as under the
  // 16.402 arm: held out of one on its way, it would never arrive and would stand held for good.
  if (std::ranges::any_of(warps.guards, [&](const GuardRun& r) {
        return r.guard && !r.arrived && r.guard->index == i && r.guard->generation == ents.generation[i];
      }))
    return p;
  // Buildings are static bodies: a ground troop leaves every footprint it touches at once.
  const bool red = ents.team[i] == Team::Red;
  const bool through_own = collide::stalled(ents, i);
  Vec2 sum{};
  for (const Obstacle& o : path_rt.obstacles) {
    if (through_own && collide::own_obstacle(o, red)) continue;
    if (const auto out = o.footprint.push_out(p, ents.radius[i], red))
      sum = Vec2::checked_add(sum, Vec2::checked_sub(*out, p));
  }
  if (sum == Vec2{}) return p;
  return collide::water_slide(arena, p, arena.held_inside(Vec2::checked_add(p, sum)));
}

void BattleState::push_out_units() {
  const std::size_t n = ents.slot_count();
  for (std::uint32_t i = 0; i < n; ++i) ents.pos[i] = pushed_out(i, ents.pos[i]);
  rebuild_grid();
}

}  // namespace kobrant
