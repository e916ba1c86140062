// River leaps: a jumper plans across water and, when its next waypoint is a water cell, leaps in
// a straight line and out of contact to the first dry waypoint beyond it.
#include "card/card_db.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "move/walk_to.hpp"
#include "path/grid16402.hpp"
#include "state/battle_state.hpp"

namespace kobrant::move16402 {

namespace {

// Column and row of a waypoint on the arena grid.
struct LeapCell {
  std::int32_t col = 0;
  std::int32_t row = 0;
};

LeapCell leap_cell_of(Vec2 w, std::int32_t cell) {
  // Floor division: with cell 500, −1 maps to −1, not 0.
  const auto floor_div = [cell](std::int32_t v) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); };
  return LeapCell{floor_div(w.x), floor_div(w.y)};
}

bool wet_cell(const Arena& a, LeapCell c) {
  // Cells off the grid count as dry.
  if (c.col < 0 || c.row < 0 || c.col >= a.cols || c.row >= a.rows) return false;
  return (a.cell_at(c.col, c.row) & a.bit_water) != 0;
}

void drop_route(Entities& e, std::uint32_t u) {
  e.route[u].clear();
  e.route_goal[u].reset();
  e.seg_dir[u] = Vec2{};
}

}  // namespace

// The route's back is the next waypoint. A leap needs at least two waypoints and a wet next one.
bool leap_trigger(const PassView& v, std::uint32_t u) {
  BattleState& st = v.st;
  Entities& e = st.ents;
  if (!v.def(u).jump || st.calib.jump_water_hop != JumpWaterHop::Client16402) return false;
  auto& route = e.route[u];
  if (route.size() < 2) return false;
  const std::int32_t cs = st.arena.cell;
  if (!wet_cell(st.arena, leap_cell_of(route.back(), cs))) return false;
  // The first dry waypoint after the next one; the goal when the water reaches it.
  std::size_t landing = 0;
  // Scans from just before the back toward the front; if every earlier waypoint is wet, landing
  // stays 0, the goal.
  for (std::size_t i = route.size() - 1; i-- > 0;) {
    if (!wet_cell(st.arena, leap_cell_of(route[i], cs))) {
      landing = i;
      break;
    }
  }
  const LeapCell c = leap_cell_of(route[landing], cs);
  // The route shrinks to the landing cell's centre alone, and the leaper leaves contact.
  route.assign(1, Arena::cell_centre(cs, c.col, c.row));
  e.seg_dir[u] = heading_to(v.bodies[u].pos, jump16402::cell_centre(c.col, c.row));
  e.jumping[u] = true;
  v.bodies[u].collidable = false;
  return true;
}

// Aims at the route's last waypoint in 18-times coarser units; with no route, toward a goal out of
// reach, stopping range plus radius short of it.
void leap_tick(const PassView& v, std::uint32_t u, std::optional<EntityId> goal) {
  BattleState& st = v.st;
  Entities& e = st.ents;
  const CardDef& d = v.def(u);
  if (!d.jump) {
    e.jumping[u] = false;
    return;
  }
  Body& me = v.bodies[u];
  Contact contact{0, 0, 0, decay_offset(e.avoid_offset[u])};
  const auto& route = e.route[u];
  Vec2 aim = me.pos;
  if (!route.empty()) {
    aim = Vec2{route.back().x / 18, route.back().y / 18};
  } else if (goal && !v.in_reach_of(u, goal->index)) {
    const Vec2 t = e.pos[goal->index];
    aim = point_toward(me.pos, Vec2{t.x / 18, t.y / 18}, checked_add(d.range, e.radius[u]) / 18);
  }
  st.scratch.walk_step[u] = 0;
  st.scratch.jumped[u] = 1;
  if (e.seg_dir[u] == Vec2{} && !route.empty()) {
    Vec2 seg = Vec2::checked_sub(aim, me.pos);
    normalize_to(seg, 256);
    e.seg_dir[u] = seg;
  }
  const std::int32_t speed = d.jump->speed;
  const Walk w = walk_to(me.pos, aim, speed, true, contact, e.seg_dir[u], false, st.arena, st.arena.cols,
                         st.arena.rows, Vec2{});
  v.write_walk(u, w, contact.offset);
  v.finish(u, w.pos);
  if (speed < 1) internal_failure("a leap with jump speed 0");
  const Vec2 left = Vec2::checked_sub(aim, w.pos);
  const std::int32_t dist = left == Vec2{} ? 0 : sat_len(left.x, left.y);
  // It lands once less than two steps of jump speed remain: speed 100 and 199 left gives 1, so it
  // lands.
  if (dist / speed < 2) {
    e.jumping[u] = false;
    v.lists.landed.push_back(u);
    drop_route(e, u);
    // Only under LandingTick does the leaper collide again on the tick it lands.
    if (st.calib.jump_landing_contact == JumpLandingContact::LandingTick) me.collidable = true;
  }
}

}  // namespace kobrant::move16402
