// Death slides: the members of a death spawn slide out from their parent's death point for a few
// ticks before they walk, pushed by their neighbours on the way. A member may plan its route at
// birth, from the death point.
#include "card/card_db.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "path/grid16402.hpp"
#include "state/battle_state.hpp"

namespace kobrant::move16402 {

namespace {

// The route a member plans at birth toward its goal, from the death point.
void plan_at_birth(const PassView& v, std::uint32_t u) {
  BattleState& st = v.st;
  Entities& e = st.ents;
  const Calib& c = st.calib;
  if (c.death_spawn_route != DeathSpawnRoute::ClientAtBirth || e.flying[u] || !e.route[u].empty()) return;
  const CardDb& db = *st.combat_db();
  const CardDef& row = db.card(e.source[u] != kNoCard ? e.source[u] : e.card[u]);
  if (row.kind == CardKind::Building || row.flying_height != 0) return;
  const auto goal = v.goal_of(u);
  if (!goal || v.in_reach_of(u, goal->index)) return;
  const std::uint32_t g = goal->index;
  const Vec2 centre = e.death_slide_centre[u];
  const Vec2 start = centre == Vec2{} ? v.bodies[u].pos : Vec2{centre.x / 18, centre.y / 18};
  // A ground member: buildings avoided for a ground goal, water demoted.
  const auto cell = v.goal_cell(u, g, start, v.target_centre(g));
  if (!cell) return;
  e.seg_dir[u] = Vec2{};
  if (path16402::mover_cell(v.grid.terrain, start) != *cell) v.plan_from(u, start, cell->x, cell->y);
  e.route_goal[u] = *cell;
  e.last_plan_tick[u] = st.path_rt.obstacle_digests[side_index(e.team[u])];
  if (c.death_spawn_segment == DeathSpawnSegment::ClientBirthFrozen && !e.route[u].empty()) {
    const Vec2 next = e.route[u].back();
    e.seg_dir[u] = heading_to(start, Vec2{next.x / 18, next.y / 18});
  }
}

}  // namespace

void slide_tick(const PassView& v, std::uint32_t u) {
  BattleState& st = v.st;
  Entities& e = st.ents;
  const Calib& c = st.calib;
  plan_at_birth(v, u);
  const Vec2 pos = v.bodies[u].pos;
  Contact contact{0, 0, 0, e.avoid_offset[u]};
  if (v.tag[u] == 0) separation_scan(v.index, u, contact, v.lists.hits, v.skip_own[u] != 0, v.skip_other[u] != 0);
  const Vec2 centre{e.death_slide_centre[u].x / 18, e.death_slide_centre[u].y / 18};
  Vec2 slid;
  bool done = false;
  if (c.death_slide_aim == DeathSlideAim::FixedEndPoint) {
    const Reached r = death_slide_toward(pos, Vec2{e.death_slide_end[u].x / 18, e.death_slide_end[u].y / 18});
    slid = r.pos;
    done = r.reached;
  } else {
    const Slide s = radial_slide_step(pos, centre, e.death_slide_radius[u] / 18, kDeathSlideStep);
    slid = s.pos;
    done = s.done;
  }
  Vec2 push{};
  if (contact.count >= 1) {
    push = Vec2{contact.sum_x / contact.count, contact.sum_y / contact.count};
    if (sat_len2(push.x, push.y) > 22500) normalize_to(push, 150);
  }
  const Vec2 step = Vec2::checked_add(Vec2::checked_add(Vec2::checked_sub(slid, pos), push), v.pull_of(u));
  const Vec2 to = grid_move(pos, step, v.pull_water(u), st.arena, st.arena.cols, st.arena.rows);
  st.scratch.walk_step[u] = 0;
  e.push_applied[u] = push;
  e.push_neighbours[u] = contact.count;
  v.finish(u, to);
  // A last tick of 0 sets no limit: such a slide ends only on reaching its point.
  const std::uint32_t until = e.death_slide_until[u];
  if (done || (until >= 1 && st.tick >= until)) {
    e.death_slide_radius[u] = 0;
    e.death_slide_centre[u] = Vec2{};
  }
}

}  // namespace kobrant::move16402
