// The trace-fitted 2026 step: each ground unit walks its planned cells toward the goal cell.
// Every step is decided from start-of-tick positions and only recorded; the Move phase applies
// them, so the order of the units does not matter. A champion's dash alone moves here, once every
// step is decided.
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "card/card_db.hpp"
#include "move/collide.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "path/path2026.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// Forgets the failed plans and the gap walls once a building of either list has come, gone, moved
// or grown: the buildings are the one input of a plan the request does not carry.
void forget_failures_among_changed_buildings(PathRuntime& rt) {
  std::vector<PlannedBuilding>& seen = rt.no_route_buildings;
  const auto lists = {&rt.obstacles, &rt.obstacles_red};
  const auto view = [](const Obstacle& o) { return PlannedBuilding{o.centre(), o.radius, o.slot, o.generation}; };
  std::size_t k = 0;
  bool same = true;
  for (const auto* list : lists)
    for (const Obstacle& o : *list) same = same && k < seen.size() && seen[k++] == view(o);
  if (same && k == seen.size()) return;
  seen.clear();
  for (const auto* list : lists)
    for (const Obstacle& o : *list) seen.push_back(view(o));
  rt.no_route_requests.clear();
  rt.gap_walls.clear();
}

const ChainRun* chain_run_of(std::span<const ChainRun> chains, EntityId id) {
  for (const ChainRun& r : chains)
    if (r.id == id) return &r;
  return nullptr;
}

// Whether the Move phase's water, board edge and building footprints would take the whole of a
// ground walk from `from` to `to` back (crowds aside), to within a native unit.
bool taken_back(const BattleState& st, std::uint32_t s, Vec2 from, Vec2 to) {
  const Arena& arena = st.arena;
  const Vec2 slid = collide::water_slide(arena, from, arena.held_inside(to));
  const bool red = st.ents.team[s] == Team::Red;
  const std::int32_t r = st.ents.radius[s];
  Vec2 push{};
  for (const Obstacle& o : st.path_rt.obstacles) {
    // Most walkers touch no building: a circle out of reach is passed over without the call.
    if (const auto* c = std::get_if<Footprint::Circle>(&o.footprint.shape)) {
      const std::int64_t dx = std::int64_t{slid.x} - c->centre.x, dy = std::int64_t{slid.y} - c->centre.y;
      const std::int64_t reach = std::int64_t{r} + c->radius;
      if (dx * dx + dy * dy >= reach * reach) continue;
    }
    if (const auto out = o.footprint.push_out(slid, r, red)) push = Vec2::checked_add(push, Vec2::checked_sub(*out, slid));
  }
  const Vec2 end =
      push == Vec2{} ? slid : collide::water_slide(arena, slid, arena.held_inside(Vec2::checked_add(slid, push)));
  const auto near = [](std::int64_t a, std::int64_t b) { return a - b < 18 && b - a < 18; };
  return near(end.x, from.x) && near(end.y, from.y);
}

// The hits already buffered this tick kill the unit: no shield, and hp less their sum below 1.
bool dies_of_buffered_hits(const BattleState& st, EntityId id) {
  if (st.ents.shield[id.index] >= 1) return false;
  std::int64_t sum = 0;
  for (const Hit& h : st.dmg.hits)
    if (h.target == id && h.amount >= 1) sum = checked_add(sum, std::int64_t{h.amount});
  return std::int64_t{st.ents.hp[id.index]} - sum < 1;
}

// The cell a dash of the chain heads for under the goal-cell aim (native): short of the target
// by both radii on the chain's first dash, by the champion's own on a later one.
Vec2 chain_aim_cell(const BattleState& st, std::uint32_t u, const ChainRun& r, std::uint32_t t) {
  const Entities& e = st.ents;
  const std::int32_t short_by = r.hit.empty() ? checked_add(e.radius[u], e.radius[t]) : e.radius[u];
  return move16402::dash_goal_native(move16402::native_of(e.pos[u]), move16402::native_of(e.pos[t]), short_by / 18);
}

// A champion its chain may move: a live troop on the ground's surface, not carried, sliding,
// held, knocked, pushed or hooked.
bool chain_may_move(BattleState& st, std::uint32_t s) {
  const Entities& e = st.ents;
  if (!e.alive[s] || e.kind[s] != EntityKind::Troop || e.mount_is_live(s) || e.tunnel_dest[s]) return false;
  if (e.death_slide_radius[s] > 0 || e.deploy_ms[s] > 0 || e.knock_ms[s] > 0 || e.push_active[s] || e.hooked_by[s])
    return false;
  const CardDb& db = *st.combat_db();
  return !e.held(db.buffs, s, st.calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero);
}

// Where a champion's dash of its chain ends this tick (native), from start-of-tick points, with
// its blow recorded when its target comes in range. Its blow and aim land after the step.
Vec2 chain_dash_to(const BattleState& st, std::uint32_t u, const ChainRun& r, const effect::DashChain& chain,
                   std::uint32_t t, move16402::PassLists& lists) {
  const Entities& e = st.ents;
  const Vec2 from = move16402::native_of(e.pos[u]);
  const Vec2 at = move16402::native_of(e.pos[t]);
  Vec2 aim = at;
  if (st.calib.dash_chain_aim == DashChainAim::Client15535GoalCell) {
    if (r.aim) {
      aim = move16402::native_of(*r.aim);
    } else {
      // A chain that went straight from its wait to its dash took no aim yet.
      aim = chain_aim_cell(st, u, r, t);
      lists.aims.push_back(move16402::ChainAim{u, move16402::subtiles_of(aim)});
    }
  }
  const std::int32_t range = st.combat_db()->card(e.card[u]).range;
  const Vec2 target_at = move16402::subtiles_of(at);
  Vec2 to = from;
  std::int32_t left = std::max(chain.speed, 0);
  bool hit = false;
  while (left > 0) {
    const std::int32_t piece = std::min(left, 250);
    const move16402::Reached step = move16402::step_toward_reached(to, aim, piece);
    to = step.pos;
    left -= piece;
    if (in_reach(st.calib, move16402::subtiles_of(to), range, e.radius[u], target_at, e.radius[t])) {
      hit = true;
      lists.chain_hits.push_back(move16402::ChainHit{u, e.id_of(t)});
      break;
    }
    if (step.reached) break;
  }
  if ((hit || (left == 0 && dies_of_buffered_hits(st, e.id_of(t)))) && !e.flying[u]) {
    const Vec2 p = move16402::subtiles_of(to);
    if ((st.arena.bits_at(p) & st.arena.bit_water) != 0)
      if (const auto land = nearest_land_grid(st.arena, p)) to = move16402::native_of(*land);
  }
  return to;
}

}  // namespace

void BattleState::phase_path_2026() {
  const std::size_t n = ents.slot_count();
  scratch.path_steps.assign(n, Vec2{});
  scratch.slides_ended.clear();
  forget_failures_among_changed_buildings(path_rt);
  std::vector<RouteRequestKey>& failed = path_rt.no_route_requests;
  const CardDb& db = *combat_db();
  const bool straight_arrival = calib.waypoint_arrive_rule == WaypointArriveRule::EuclidPostMove;
  // A champion's chain is carried here, as the sequential pass carries it: it stands while it
  // aims, and its dash moves it out of contact and lands its blow. Left to the walk, a dash never
  // ended and the chain held the champion's attack for good.
  move16402::PassLists chain_lists;
  std::vector<std::pair<std::uint32_t, Vec2>> dashes;
  for (std::uint32_t s = 0; s < n; ++s) {
    auto& route = ents.route[s];
    std::int32_t speed_pct = 100;
    const ChainRun* run = chains.empty() ? nullptr : chain_run_of(chains, ents.id_of(s));
    const auto* chain = run ? run_effect<effect::DashChain>(run->id) : nullptr;
    // Past its wait the chain moves the champion whatever its attack was doing, as in the
    // sequential pass: the chain holds that attack until it ends.
    const bool carried = chain && run->phase != ChainPhase::Seek && run->phase != ChainPhase::Landed;
    if (carried && chain_may_move(*this, s)) {
      route.clear();
      ents.route_goal[s] = std::nullopt;
      ents.seg_dir[s] = Vec2{};
      const std::optional<EntityId> t = run->target && ents.is_live(*run->target) ? run->target : std::nullopt;
      if (t && run->phase == ChainPhase::Dash) {
        dashes.emplace_back(s, chain_dash_to(*this, s, *run, *chain, t->index, chain_lists));
      } else if (t && calib.dash_chain_aim == DashChainAim::Client15535GoalCell) {
        const Vec2 aim = chain_aim_cell(*this, s, *run, t->index);
        chain_lists.aims.push_back(move16402::ChainAim{s, move16402::subtiles_of(aim)});
      }
      continue;
    }
    const auto gate = frame_gate(s);
    if (!gate) continue;
    if (chain && run->phase == ChainPhase::Seek && calib.dash_chain_pending == DashChainPending::ClientRunToCurrentTarget)
      speed_pct = chain->pending_speed_pct;
    if (gate->in_range) {
      route.clear();
      ents.route_goal[s] = std::nullopt;
      ents.seg_dir[s] = Vec2{};
      continue;
    }
    const std::uint32_t g = gate->goal;
    const bool red = ents.team[s] == Team::Red;
    const auto own = [&](Vec2 q) { return Arena::own_frame(arena.width, arena.height, red, q); };
    const Vec2 pos = ents.pos[s];
    const Vec2 p = own(pos);
    const Vec2 t = own(ents.pos[g]);
    if (ents.flying[s]) {
      // A flyer heads straight for its target: no plan, no pause, no waypoint.
      route.assign(1, ents.pos[g]);
      ents.route_goal[s] = std::nullopt;
      ents.seg_dir[s] = Vec2{};
      const Vec2 to = Vec2::checked_add(p, path2026::step_delta(ents.speed[s], path2026::heading256(Vec2::checked_sub(t, p))));
      scratch.path_steps[s] = Vec2::checked_sub(own(to), pos);
      continue;
    }
    const CardDef& card = db.card(ents.card[s]);
    const std::int32_t reach = checked_add(ents.radius[s], card.range);
    const path2026::Cell goal = path2026::reach_cell(arena, p, t, ents.radius[g], reach);
    const Vec2 goal_cell{goal.col, goal.row};
    const std::uint32_t digest = path_rt.obstacle_digests[red ? 1 : 0];
    bool found = true;
    if (route.empty() || ents.route_goal[s] != goal_cell || ents.last_plan_tick[s] != digest) {
      const NavRequest req = nav_request(*this, s, g, ents.speed[s], reach);
      const path2026::Cell start = path2026::cell_of(arena, req.pos);
      const RouteRequestKey asked{red, start.row * arena.cols + start.col, req.target_pos, reach, req.ignore,
                                  req.radius};
      if (s < failed.size() && failed[s] == asked) {
        route.clear();
        found = false;
      } else {
        found = path2026::plan_route(plan_context(*this, ents.team[s]), calib, req, scratch.plan2026, route,
                                     &path_rt.gap_walls);
        if (!found) {
          if (failed.size() <= s) failed.resize(n);
          failed[s] = asked;
        }
      }
      arena.own_frame_points(route, red);
      ents.route_goal[s] = goal_cell;
      ents.last_plan_tick[s] = digest;
      ents.seg_dir[s] = Vec2{};
    }
    // No route: with no goal found the unit stands; with one found it is already in the goal
    // set and walks straight at the target's point.
    if (route.empty() && !found) continue;
    Vec2 aim = route.empty() ? t : own(route.back());

    const std::uint32_t k = ents.move_ticks[s];
    if (k != UINT32_MAX) ents.move_ticks[s] = k + 1;
    const auto [clock, clock_pause] = path2026::stomp_clock_step(ents.stomp_clock[s], buffed_tick_ms(s),
                                                                 card.stop_movement_after_ms, card.wait_ms);
    ents.stomp_clock[s] = clock;
    const bool paused = calib.stomp_schedule == StompSchedule::MsClock
                            ? clock_pause
                            : path2026::stomp_paused(calib.tick_ms, card.stop_movement_after_ms, card.wait_ms, k);
    if (paused) continue;

    Vec2 h = path2026::heading256(Vec2::checked_sub(aim, p));
    if (ents.seg_dir[s] == Vec2{}) ents.seg_dir[s] = h;
    std::int32_t speed = effective_speed(s);
    if (speed_pct != 100) speed = checked_cast<std::int32_t>(std::int64_t{speed} * speed_pct / 100);
    Vec2 to = Vec2::checked_add(p, path2026::step_delta(speed, h));
    // A walk the buildings or the board take all back would be taken back every tick: the node's
    // cell is barred and the route planned again round it. The new route is kept like any other.
    if (!route.empty() && to != p && taken_back(*this, s, pos, own(to))) {
      const NavRequest req = nav_request(*this, s, g, ents.speed[s], reach);
      const path2026::Cell barred = path2026::cell_of(arena, aim);
      std::vector<Vec2> again;
      if (path2026::plan_route_barring(plan_context(*this, ents.team[s]), calib, req,
                                       barred.row * arena.cols + barred.col, scratch.plan2026, again,
                                       &path_rt.gap_walls) &&
          !again.empty()) {
        arena.own_frame_points(again, red);
        route = std::move(again);
        aim = own(route.back());
        h = path2026::heading256(Vec2::checked_sub(aim, p));
        ents.seg_dir[s] = h;
        to = Vec2::checked_add(p, path2026::step_delta(speed, h));
      }
    }
    scratch.path_steps[s] = Vec2::checked_sub(own(to), pos);
    if (!route.empty() &&
        path2026::within_reach(straight_arrival, calib.waypoint_arrive_radius, aim, to, ents.seg_dir[s])) {
      route.pop_back();
      ents.seg_dir[s] = route.empty() ? Vec2{} : path2026::heading256(Vec2::checked_sub(own(route.back()), to));
    }
  }
  end_death_slides(scratch.slides_ended);
  // Dashes move once every walk is decided, so the walks read start-of-tick points alone.
  for (const auto& [s, to] : dashes) {
    const Vec2 from = move16402::native_of(ents.pos[s]);
    if (const Vec2 h = move16402::heading_to(from, to); h != Vec2{}) ents.facing[s] = h;
    ents.pos[s] = arena.held_inside(move16402::subtiles_of(to));
  }
  move16402::land_chain_hits(*this, chain_lists);
}

}  // namespace kobrant
