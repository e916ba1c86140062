// Travel under ground: a unit made at its king block walks a terrain-only route to the point its
// card was played at, in sub-steps, and comes up there as itself or as the building it becomes.
#include <algorithm>
#include <limits>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "move/primitives.hpp"
#include "spell/cast.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// The half-tile cell holding a point (subtiles), clamped into the grid.
Vec2 tunnel_cell_of(const Arena& a, Vec2 p) {
  const auto cell = [](std::int32_t v, std::int32_t count) {
    // Subtiles become native units, then a floor division by kCell: a point just left of zero
    // gives cell -1, which the clamp moves into cell 0. A count of 0 clamps to 0.
    const std::int32_t n = v / 18;
    const std::int32_t c = n >= 0 ? n / path16402::kCell : -((-n + path16402::kCell - 1) / path16402::kCell);
    return std::clamp(c, 0, std::max(count - 1, 0));
  };
  return Vec2{cell(p.x, a.cols), cell(p.y, a.rows)};
}

Vec2 cell_centre(Vec2 cell) {
  // One cell is kCell native units, or kCell*18 subtiles, wide; the centre is the cell's start
  // plus half that.
  constexpr std::int32_t kSize = path16402::kCell * 18;
  return Vec2{checked_add(checked_mul(cell.x, kSize), kSize / 2), checked_add(checked_mul(cell.y, kSize), kSize / 2)};
}

// Mirrors the point through the arena's centre, the frame that Red's search plans in.
Vec2 reflected(const Arena& a, Vec2 p) { return Vec2{checked_sub(a.width, p.x), checked_sub(a.height, p.y)}; }

}  // namespace

void BattleState::phase_tunnel() {
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto dest = ents.tunnel_dest.view(n);
  auto& travellers = scratch.tunnellers;
  travellers.clear();
  for (std::uint32_t s = 0; s < n; ++s)
    if (alive[s] && dest[s]) travellers.push_back(s);
  if (travellers.empty()) return;
  // Stable, so travellers with equal creation_seq keep slot order; earlier-made units step first.
  std::stable_sort(travellers.begin(), travellers.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return ents.creation_seq[a] < ents.creation_seq[b]; });
  for (const std::uint32_t s : travellers) {
    // A building tunneller that came up at its creation this tick waits for the Reap.
    const EntityId id = ents.id_of(s);
    if (std::find(scratch.surfaced.begin(), scratch.surfaced.end(), id) != scratch.surfaced.end()) continue;
    // A traveller surfaces on the tick its step reports arrival.
    if (tunnel_step(s)) surface(s);
  }
}

bool BattleState::tunnel_step(std::uint32_t slot) {
  const CoreCard& card = card_of(ents.card[slot]);
  // A tunnelling card's own speed, or a lane-switching champion's.
  const std::int32_t v = card.tunnel_speed;
  // A card with no positive tunnel speed arrives at once and surfaces on this tick.
  if (v <= 0) return true;
  if (!ents.tunnel_dest[slot]) return false;
  const Vec2 d = *ents.tunnel_dest[slot];

  // Only the trace-fitted search plans a Red traveller in its own frame.
  const bool red_frame = calib.path_search == PathSearch::TraceFittedAstar && ents.team[slot] == Team::Red;
  const std::int32_t cols = arena.cols, rows = arena.rows;
  // Cells found in Red's reflected frame map back through cols-1-x and rows-1-y.
  const auto to_arena = [&](Vec2 c) { return red_frame ? Vec2{cols - 1 - c.x, rows - 1 - c.y} : c; };
  const Vec2 search_goal = tunnel_cell_of(arena, red_frame ? reflected(arena, d) : d);
  const Vec2 goal = to_arena(search_goal);

  auto& route = ents.route[slot];
  // The route is replanned only when the goal cell changes; route_goal holds the cell it was
  // planned for.
  if (ents.route_goal[slot] != goal) {
    // The terrain grid and the search heap are built on first use and then reused.
    if (!path_rt.tunnel_grid) {
      const path16402::PathCosts costs = path16402::costs_of(calib);
      path_rt.tunnel_grid = path16402::TunnelGrid{path16402::terrain(arena, costs),
                                                  path16402::OpenHeap::make(cols, rows, costs.heuristic)};
    }
    path16402::TunnelGrid& g = *path_rt.tunnel_grid;
    const Vec2 pos = ents.pos[slot];
    const Vec2 start = tunnel_cell_of(arena, red_frame ? reflected(arena, pos) : pos);
    const path16402::TunnelCost cost{&g.terrain, calib.path_cost_default};
    const auto cells = path16402::search(g.search, start.x, start.y, search_goal.x, search_goal.y, cost);
    route.clear();
    for (const std::int32_t c : cells) route.push_back(cell_centre(to_arena(Vec2{c % cols, c / cols})));
    // An empty search result leaves a single waypoint at the goal cell's centre, so the walker
    // heads straight at it.
    if (route.empty()) route.push_back(cell_centre(goal));
    ents.route_goal[slot] = goal;
  }

  // The walk works in native units, so the subtile position is truncated here and written back as
  // a multiple of 18.
  Vec2 p{ents.pos[slot].x / 18, ents.pos[slot].y / 18};
  // The arrive radius is kept in subtiles; the walk is in millitiles.
  const std::int32_t reach = calib.spawn_pathfind_reach_from_speed ? v : calib.waypoint_arrive_radius / 18;
  const auto node_at_end = [&] { return Vec2{route.back().x / 18, route.back().y / 18}; };
  if (calib.spawn_pathfind_step == SpawnPathfindStep::Client250Substeps) {
    constexpr std::int32_t kSubstep = 250;
    // route.back() is always the next waypoint. Example: v 600 walks 250, 250, then 100, and stops
    // early once the route empties. Each waypoint comes off within reach+1 of the walker.
    for (std::int32_t left = v; left > 0 && !route.empty(); left -= std::min(left, kSubstep)) {
      const Vec2 node = node_at_end();
      const auto r = move16402::step_toward(p, node, std::min(left, kSubstep));
      p = r.pos;
      if (r.moved) ents.facing[slot] = r.dir;
      const Vec2 off = Vec2::checked_sub(node, p);
      if (move16402::sat_len(off.x, off.y) <= checked_add(reach, 1)) route.pop_back();
    }
    ents.pos[slot] = Vec2{checked_mul(p.x, 18), checked_mul(p.y, 18)};
    return route.empty();
  }
  // Here there is one step of the whole speed toward the next waypoint. Every waypoint within
  // reach of the new point is then dropped, and the unit stays under ground while one remains.
  if (route.empty()) return true;
  const auto r = move16402::step_toward(p, node_at_end(), v);
  ents.pos[slot] = Vec2{checked_mul(r.pos.x, 18), checked_mul(r.pos.y, 18)};
  if (r.moved) ents.facing[slot] = r.dir;
  while (!route.empty()) {
    const Vec2 off = Vec2::checked_sub(node_at_end(), r.pos);
    if (move16402::sat_len(off.x, off.y) > reach) return false;
    route.pop_back();
  }
  return true;
}

void BattleState::surface(std::uint32_t slot) {
  if (!ents.tunnel_dest[slot]) return;
  const Vec2 d = *ents.tunnel_dest[slot];
  ents.route[slot].clear();
  // Clearing route_goal forces a fresh plan if the unit later tunnels again.
  ents.route_goal[slot] = std::nullopt;
  ents.seg_dir[slot] = Vec2{};
  const std::uint16_t row = ents.card[slot];
  const CoreCard& card = card_of(row);

  if (!card.morph) {
    ents.tunnel_dest[slot] = std::nullopt;
    ents.pos[slot] = d;
    ents.deploy_ms[slot] = card.deploy_time_ms;
    // The spawn lane comes from the surfacing point, and the window is set to the largest value,
    // so it does not close.
    if (calib.first_tower_pick != FirstTowerPick::CurrentX && ents.kind[slot] == EntityKind::Troop) {
      ents.spawn_lane[slot] = spawn_lane_at(ents.team[slot], d);
      ents.lane_window_end[slot] = std::numeric_limits<std::uint32_t>::max();
    }
    // With no deploy time the unit deploys on this very tick.
    if (card.deploy_time_ms == 0) on_deployed(slot);
    return;
  }

  // Up as a building: the tunneller stays under ground until this tick's Reap takes it.
  const CardDb& cards_db = db();
  const CardRow morph = *card.morph;
  const auto level = unit_level(cards_db, row, morph, std::nullopt, ents.level[slot]);
  if (!level) internal_failure("the building's level is validated at the play (check_levels)");
  // phase_tunnel skips ids in surfaced, so the tunneller does not step again while it waits for
  // the Reap.
  scratch.surfaced.push_back(ents.id_of(slot));
  PendingSpawn e;
  e.team = ents.team[slot];
  e.card = morph;
  e.level = *level;
  e.pos = d;
  // The spawn keeps the tunneller's source card, or this card's row when it has none.
  e.source = ents.source[slot] != kNoCard ? ents.source[slot] : row;
  e.morph_birth = true;
  spawn_queue.push_back(e);
  if (cards_db.card(morph).spawn_area_effect) {
    // The morph card's spawn area is cast at the surfacing point on this tick.
    if (!spell::cast(cards_db, calib, arena, e.team, morph, *level, d, tick, spells))
      internal_failure("the spawn area's level is validated at the play");
  }
}

}  // namespace kobrant
