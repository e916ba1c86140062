// The sequential 16.402 move pass: every troop in creation order plans and takes its step on the
// bodies as the units before it left them. It never writes a position: each unit's displacement
// goes to the path steps, which the Move phase applies.
#include <algorithm>
#include <cstring>

#include "card/card_db.hpp"
#include "fixed/ticks.hpp"
#include "move/contact.hpp"
#include "move/ladder.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "move/walk_to.hpp"
#include "path/grid16402.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"
#include "target/targeting.hpp"

namespace kobrant {

namespace {

using move16402::Body;

// The pass's working tables keep their storage between calls: a warm pass allocates nothing.
struct PassTables {
  std::vector<Body> bodies;
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> by_seq;  // every slot by creation seq, then slot
  std::vector<std::uint32_t> by_seq_of;  // the seq of every slot that by_seq was put in order by
  std::vector<std::uint32_t> hits;
  std::vector<std::uint8_t> buffed;  // any buff slot taken: a unit with none is neither slowed nor sped up
  std::vector<std::uint8_t> skip_own;
  std::vector<std::uint8_t> skip_other;
  std::vector<std::uint8_t> tag;
  std::vector<std::int64_t> sums;
  std::vector<std::int32_t> cells_old;
  std::vector<std::int32_t> cells_new;
  std::vector<StrikeLethal> struck;
  move16402::Index index;
  move16402::PassLists lists;
  // What the index was last filed from: each body's start point, size, width and seq, and the
  // cells those gave, which is all a rebuild reads.
  struct Filing {
    Vec2 at;
    std::int32_t radius = 0;
    std::uint32_t seq = 0;
    bool wide = false;
    move16402::Index::Cells cells;
    static bool same_point(const Filing& f, const Body& b) {
      return f.at == b.index_pos && f.radius == b.radius && f.seq == b.seq &&
             f.wide == ((b.mobile && !b.avoid_static) || b.group_walker);
    }
  };
  std::vector<Filing> filing;
  std::vector<std::uint32_t> refiled;  // the bodies filed elsewhere than at the last pass
  std::int32_t filing_cols = -1;
  std::int32_t filing_rows = -1;
  // Reset at the start of every pass: the grid is not restamped during one.
};

thread_local PassTables tables;

template <class T>
void refill(std::vector<T>& v, std::size_t n, T value) {
  v.assign(n, value);
}

struct UnitFlags {
  bool walking = false;     // has a goal and is out of range: the gate weighed its route
  bool standing = false;    // busy or in range
  bool plan_failed = false;
  Vec2 centre;              // the target centre the gate used (native)
  std::int32_t reach_term = 0;
};

template <class C>
using ViewOf = typename C::MutView;

// The columns of the pass's units, each checked once for the pass: no turn adds a slot.
struct PassCols {
  PassCols(Entities& e, std::size_t n)
      : alive(e.alive.view(n)), pos(e.pos.view(n)), radius(e.radius.view(n)), mass(e.mass.view(n)),
        facing(e.facing.view(n)), avoid_offset(e.avoid_offset.view(n)), creation_seq(e.creation_seq.view(n)),
        team(e.team.view(n)), flying(e.flying.view(n)), kind(e.kind.view(n)), card(e.card.view(n)),
        knock_ms(e.knock_ms.view(n)), hooked_by(e.hooked_by.view(n)), tunnel_dest(e.tunnel_dest.view(n)),
        shield(e.shield.view(n)), hp(e.hp.view(n)), attached_to(e.attached_to.view(n)), cloned(e.cloned.view(n)),
        deploy_ms(e.deploy_ms.view(n)), spawn_tick(e.spawn_tick.view(n)), landed_at(e.landed_at.view(n)),
        jumping(e.jumping.view(n)), dash_state(e.dash_state.view(n)), stagger_ms(e.stagger_ms.view(n)),
        attack_phase(e.attack_phase.view(n)), retarget_wait(e.retarget_wait.view(n)),
        push_active(e.push_active.view(n)), stun_ms(e.stun_ms.view(n)),
        death_slide_radius(e.death_slide_radius.view(n)), target(e.target.view(n)), route(e.route.view(n)),
        route_goal(e.route_goal.view(n)), seg_dir(e.seg_dir.view(n)), last_plan_tick(e.last_plan_tick.view(n)),
        charged(e.charged.view(n)), move_ticks(e.move_ticks.view(n)), stomp_clock(e.stomp_clock.view(n)),
        push_speed(e.push_speed.view(n)), push_target(e.push_target.view(n)), push_applied(e.push_applied.view(n)),
        push_neighbours(e.push_neighbours.view(n)), generation(e.generation.view(n)),
        buffs(e.buffs.view(n * kBuffSlotsPerUnit)) {}
  ViewOf<decltype(Entities::alive)> alive;
  ViewOf<decltype(Entities::pos)> pos;
  ViewOf<decltype(Entities::radius)> radius;
  ViewOf<decltype(Entities::mass)> mass;
  ViewOf<decltype(Entities::facing)> facing;
  ViewOf<decltype(Entities::avoid_offset)> avoid_offset;
  ViewOf<decltype(Entities::creation_seq)> creation_seq;
  ViewOf<decltype(Entities::team)> team;
  ViewOf<decltype(Entities::flying)> flying;
  ViewOf<decltype(Entities::kind)> kind;
  ViewOf<decltype(Entities::card)> card;
  ViewOf<decltype(Entities::knock_ms)> knock_ms;
  ViewOf<decltype(Entities::hooked_by)> hooked_by;
  ViewOf<decltype(Entities::tunnel_dest)> tunnel_dest;
  ViewOf<decltype(Entities::shield)> shield;
  ViewOf<decltype(Entities::hp)> hp;
  ViewOf<decltype(Entities::attached_to)> attached_to;
  ViewOf<decltype(Entities::cloned)> cloned;
  ViewOf<decltype(Entities::deploy_ms)> deploy_ms;
  ViewOf<decltype(Entities::spawn_tick)> spawn_tick;
  ViewOf<decltype(Entities::landed_at)> landed_at;
  ViewOf<decltype(Entities::jumping)> jumping;
  ViewOf<decltype(Entities::dash_state)> dash_state;
  ViewOf<decltype(Entities::stagger_ms)> stagger_ms;
  ViewOf<decltype(Entities::attack_phase)> attack_phase;
  ViewOf<decltype(Entities::retarget_wait)> retarget_wait;
  ViewOf<decltype(Entities::push_active)> push_active;
  ViewOf<decltype(Entities::stun_ms)> stun_ms;
  ViewOf<decltype(Entities::death_slide_radius)> death_slide_radius;
  ViewOf<decltype(Entities::target)> target;
  ViewOf<decltype(Entities::route)> route;
  ViewOf<decltype(Entities::route_goal)> route_goal;
  ViewOf<decltype(Entities::seg_dir)> seg_dir;
  ViewOf<decltype(Entities::last_plan_tick)> last_plan_tick;
  ViewOf<decltype(Entities::charged)> charged;
  ViewOf<decltype(Entities::move_ticks)> move_ticks;
  ViewOf<decltype(Entities::stomp_clock)> stomp_clock;
  ViewOf<decltype(Entities::push_speed)> push_speed;
  ViewOf<decltype(Entities::push_target)> push_target;
  ViewOf<decltype(Entities::push_applied)> push_applied;
  ViewOf<decltype(Entities::push_neighbours)> push_neighbours;
  ViewOf<decltype(Entities::generation)> generation;
  ViewOf<decltype(Entities::buffs)> buffs;  // kBuffSlotsPerUnit a slot
};

class Pass {
 public:
  Pass(BattleState& st, PassTables& t, path16402::Grid16402& grid)
      : st_(st), e_(st.ents), c_(st.calib), db_(*st.combat_db()), t_(t), grid_(grid), col_(e_, e_.slot_count()) {}

  void build_tables();
  void sweep(bool whole_board);
  move16402::ExtraBodies extras;
  // Made as the sweep starts, once the tables are built, then shared by every turn of the pass.
  const move16402::PassView& view() const { return *view_; }

 private:
  std::optional<move16402::PassView> view_;
  bool attacking(std::uint32_t u) const {
    return c_.attack_cycle == AttackCycle::ProgressCredit ? col_.attack_phase[u] != AttackPhase::Idle
                                                         : col_.attack_phase[u] == AttackPhase::Windup;
  }
  bool busy(std::uint32_t u) const { return attacking(u) || col_.retarget_wait[u] >= 1; }
  // A unit with no buff is held only by a stun. No buff lands during the pass.
  bool held(std::uint32_t u) const {
    if (col_.stun_ms[u] > 0) return true;
    return t_.buffed[u] != 0 &&
           e_.held(db_.buffs, u, c_.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero);
  }
  bool deflecting(std::uint32_t u) const {
    for (const auto& [id, end] : st_.deflects)
      if (id.index == u && id.generation == col_.generation[u] && end > st_.tick) return true;
    return false;
  }
  // A deflecting hero stands for as long as its deflect's stay buff holds.
  bool deflect_stays(std::uint32_t u, const CardDef& d) const {
    if (!t_.buffed[u] || !d.ability) return false;
    const auto* deflect = std::get_if<effect::Deflect>(&d.ability->effect);
    if (!deflect) return false;
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
      if (std::uint32_t{e_.buff(u, k).id} == std::uint32_t{deflect->stay} + 1) return true;
    return false;
  }
  const CardDef& def(std::uint32_t u) const { return db_.card(col_.card[u]); }
  bool doomed(std::uint32_t u) const { return u < st_.scratch.move_doomed.size() && st_.scratch.move_doomed[u] != 0; }

  // What the calibration and the pass's boards decide for every body alike, worked out once a pass.
  struct BodyLaw {
    bool static_doomed = false;
    bool kamikaze_hidden = false;
    bool held_out = false;
    bool knock_out = false;
    bool tunnel_out = false;
    bool struck_dies = false;
    bool landing = false;
    std::uint32_t landing_mark = 0;  // the landed_at of a unit out of contact for this tick
    bool stagger = false;
    bool deploy_heading_lost = false;
    bool waiting_zeroed = false;
    bool waiting_static = false;
    bool knocked_mover = false;
    bool deflect_hidden = false;
    bool deflects = false;
    bool boards = false;
    bool cast_heading_off = false;
  };
  BodyLaw body_law() const;
  // Fills a live slot's fresh body in place: built up field by field and then copied whole, it
  // would be read back before its writes settle.
  // `tagged`: the unit's avoidance tag, as just written to the table.
  void fill_body(std::uint32_t s, Body& b, const BodyLaw& law, bool tagged) const;
  void update(std::uint32_t u);
  // Busy, and free of every mechanic that would take its turn from the walk: such a unit only
  // stands out its attack.
  // What holds for the whole pass comes as `plain_law`: no turn starts or ends a chain or a carry.
  bool stands_plain(std::uint32_t u, const CardDef& d, bool plain_law) const {
    return plain_law && busy(u) && !doomed(u) && !col_.push_active[u] && col_.death_slide_radius[u] < 1 &&
           col_.knock_ms[u] < 1 && col_.stun_ms[u] <= 0 && t_.buffed[u] == 0 && col_.stagger_ms[u] < 1 &&
           !col_.hooked_by[u] && !col_.jumping[u] && !d.dash;
  }
  // The whole turn of such a unit: its walk with no goal to walk to, held or stepping nowhere.
  void stand(std::uint32_t u, const CardDef& d);
  void ladder(std::uint32_t u);
  void pull_only(std::uint32_t u, bool stagger = false);
  UnitFlags gate(std::uint32_t u, const CardDef& d, std::optional<EntityId> goal, bool held_walk);
  // Plans to the goal cell; true when the plan failed (no cell, or no path).
  bool plan(std::uint32_t u, std::optional<Vec2> cell, bool same_goal_new_digest);
  void walk(std::uint32_t u, const CardDef& d, const UnitFlags& f, bool held_walk, const move16402::DashTurn& dash);
  void finish(std::uint32_t u, Vec2 pos) { view().finish(u, pos); }
  // Almost no unit is pulled: with no pull, only a deploying unit's step stops at water.
  move16402::PullIn pull_in(std::uint32_t u, bool held_walk, move16402::Contact& contact) const {
    if (view().pull_of(u) == Vec2{}) return move16402::PullIn{Vec2{}, col_.deploy_ms[u] > 0};
    return move16402::pull_into_walk(view(), u, held_walk, contact);
  }

  // The lane towers' context, made for the first unit that walks to one. What it reads stands
  // through the pass: no turn makes a slot, and the tick, the towers and the doomed lanes are
  // only changed outside it.
  const TargetCtx& tower_ctx() {
    if (!tower_ctx_) {
      tower_ctx_.emplace(TargetCtx::of(st_, db_));
      tower_ctx_->lane_doomed = SlotMask{st_.scratch.lane_doomed, nullptr};
    }
    return *tower_ctx_;
  }

  BattleState& st_;
  Entities& e_;
  const Calib& c_;
  const CardDb& db_;
  PassTables& t_;
  path16402::Grid16402& grid_;
  const PassCols col_;
  std::optional<TargetCtx> tower_ctx_;
};

Pass::BodyLaw Pass::body_law() const {
  BodyLaw l;
  l.static_doomed = c_.dying_unit_visibility == DyingUnitVisibility::ClientDoomedStatic;
  l.kamikaze_hidden = l.static_doomed && c_.kamikaze_death_contact == KamikazeDeathContact::Client15535AvoidedNotPushed;
  l.held_out = c_.held_unit_contact == HeldUnitContact::OutOfThePass;
  l.knock_out = c_.knock_duration_ms >= 1;
  l.tunnel_out = c_.spawn_pathfind_body == SpawnPathfindBody::Untouchable;
  l.struck_dies = c_.tick_order == TickOrder::ClientSequentialStrike;
  l.landing = c_.jump_landing_scope == JumpLandingScope::Client15535WholeTick;
  if (l.landing) l.landing_mark = checked_add(st_.tick, 1u);
  l.stagger = c_.formation_stagger_wait == FormationStaggerWait::Client16402;
  l.deploy_heading_lost = c_.deploying_heading != DeployingHeading::Kept;
  l.waiting_zeroed = c_.waiting_heading == WaitingHeading::Zeroed;
  l.waiting_static = c_.waiting_heading == WaitingHeading::StaticObstacle;
  l.knocked_mover = c_.knocked_doomed_avoidance == KnockedDoomedAvoidance::Client15535KnockedMover;
  l.deflect_hidden = c_.deflect_contact == DeflectContact::Hidden;
  l.deflects = !st_.deflects.empty();
  l.boards = move16402::boards_hold_bodies(st_);
  l.cast_heading_off = c_.cast_hold_heading == CastHoldHeading::Client15535NotCounted && !st_.hero_units.empty();
  return l;
}

void Pass::fill_body(std::uint32_t s, Body& b, const BodyLaw& law, bool tagged) const {
  // Every flag is worked out before the body is written: a byte store could alias any column
  // the flags read, which would have to be loaded again after it.
  const bool is_doomed = law.static_doomed && doomed(s);
  const bool mobile = col_.kind[s] == EntityKind::Troop;
  const bool deflect = law.deflects && deflecting(s);
  const bool held_out = (law.held_out && held(s)) || (col_.knock_ms[s] >= 1 && law.knock_out) ||
                        col_.hooked_by[s].has_value() || (law.tunnel_out && col_.tunnel_dest[s].has_value());
  const bool alive = !(deflect && law.deflect_hidden) &&
                     !(law.kamikaze_hidden && is_doomed && db_.card(col_.card[s]).kamikaze);
  bool dying_building = false;
  if (law.static_doomed && !mobile && col_.shield[s] < 1) {
    dying_building = (s < t_.sums.size() && t_.sums[s] >= col_.hp[s]) || (law.struck_dies && col_.hp[s] <= 0);
  }
  const auto& mount = col_.attached_to[s];
  const bool riding = mount && e_.is_live(*mount);
  const bool clone_deploying = col_.cloned[s] && col_.deploy_ms[s] != 0 && col_.spawn_tick[s] < st_.tick;
  const bool landing = law.landing && col_.landed_at[s] == law.landing_mark;
  const bool collidable = !(dying_building || held_out || col_.jumping[s] || col_.dash_state[s] == DashState::Dashing ||
                            riding || clone_deploying || landing) &&
                          !(law.boards && move16402::board_hides_body(st_, s));
  const bool stagger = law.stagger && col_.stagger_ms[s] >= 1;
  const bool heading_counts = !(col_.attack_phase[s] != AttackPhase::Idle || col_.retarget_wait[s] != 0 ||
                                (col_.deploy_ms[s] != 0 && law.deploy_heading_lost) ||
                                (law.waiting_zeroed && stagger) ||
                                (law.cast_heading_off && move16402::casting_hold_runs(st_, s)));
  bool avoid_static = false;
  if (law.waiting_static && stagger) {
    avoid_static = true;
  } else if (is_doomed && !(law.knocked_mover && col_.push_active[s])) {
    avoid_static = true;
  } else {
    avoid_static = deflect || tagged;
  }
  Body::measure_from(b, col_, s);
  b.alive = alive;
  b.collidable = collidable;
  b.heading_counts = heading_counts;
  b.avoid_static = avoid_static;
}

void Pass::build_tables() {
  const std::size_t n = e_.slot_count();
  refill(t_.buffed, n, std::uint8_t{0});
  refill(t_.skip_own, n, std::uint8_t{0});
  refill(t_.skip_other, n, std::uint8_t{0});
  refill(t_.tag, n, std::uint8_t{0});
  t_.bodies.clear();
  const BodyLaw law = body_law();
  // Taken once: a byte store below could alias the calibration.
  const bool tags = c_.avoidance_obstacle_tag == AvoidanceObstacleTag::Client15535UnpushedObstacle;
  for (std::uint32_t s = 0; s < n; ++s) {
    Body& body = t_.bodies.emplace_back();
    if (!col_.alive[s]) continue;
    bool any = false;
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
      const BuffSlot& b = col_.buffs[s * kBuffSlotsPerUnit + k];
      if (b.id == 0) continue;
      any = true;
      if (std::size_t{b.id} - 1 >= db_.buffs.size()) continue;
      const BuffDef& d = db_.buffs[std::size_t{b.id} - 1];
      if (d.no_pushed_by_ally) t_.skip_own[s] = 1;
      if (d.no_pushed_by_enemy) t_.skip_other[s] = 1;
    }
    t_.buffed[s] = any;
    const bool tagged = tags && def(s).avoidance_as_obstacle;
    if (tagged) t_.tag[s] = 1;
    // Filled after the unit's tables, which it reads.
    fill_body(s, body, law, tagged);
  }
  move16402::add_extra_bodies(st_, t_.bodies, extras);
  // Bodies filed in the same cells as at the last pass, alike in number and seq, are filed alike:
  // the index is kept and only pointed at this pass's bodies. A body standing where it stood is in
  // the same cells without working them out; units that jostle in place mostly stay in theirs.
  // Those filed elsewhere, born or gone are refiled: the index rewrites only their cells' runs.
  const std::size_t m = t_.bodies.size();
  const std::int32_t cols = move16402::Index::cells_along(st_.arena.cols);
  const std::int32_t rows = move16402::Index::cells_along(st_.arena.rows);
  const auto filing_of = [](const Body& b, const move16402::Index::Cells& c) {
    return PassTables::Filing{b.index_pos, b.radius, b.seq, (b.mobile && !b.avoid_static) || b.group_walker, c};
  };
  if (t_.filing_cols != cols || t_.filing_rows != rows) {
    t_.filing_cols = -1;  // a rebuild cut short leaves nothing to keep
    t_.index.rebuild(st_.arena.cols, st_.arena.rows, t_.bodies);
    t_.filing.clear();
    for (std::size_t s = 0; s < m; ++s) t_.filing.push_back(filing_of(t_.bodies[s], t_.index.cells[s]));
    t_.filing_cols = cols;
    t_.filing_rows = rows;
    return;
  }
  t_.refiled.clear();
  const std::size_t was = t_.filing.size();
  for (std::size_t s = 0; s < std::min(m, was); ++s) {
    const Body& b = t_.bodies[s];
    PassTables::Filing& f = t_.filing[s];
    if (PassTables::Filing::same_point(f, b)) continue;
    const move16402::Index::Cells c = move16402::Index::filed_cells(b, cols, rows);
    if (f.seq != b.seq || f.cells != c) t_.refiled.push_back(static_cast<std::uint32_t>(s));
    // The next pass compares with where it stands now.
    f = filing_of(b, c);
  }
  if (t_.refiled.empty() && was == m) {
    t_.index.bodies = t_.bodies;
    return;
  }
  t_.filing.resize(std::min(m, was));
  for (std::size_t s = was; s < m; ++s)
    t_.filing.push_back(filing_of(t_.bodies[s], move16402::Index::filed_cells(t_.bodies[s], cols, rows)));
  t_.filing_cols = -1;
  t_.index.refile(st_.arena.cols, st_.arena.rows, t_.bodies, t_.refiled);
  t_.filing_cols = cols;
}

void Pass::pull_only(std::uint32_t u, bool stagger) { move16402::pull_step(view(), u, stagger); }

void Pass::ladder(std::uint32_t u) {
  move16402::stop_dash(view(), u);
  move16402::ladder_path_request(view(), u);
  Body& me = t_.bodies[u];
  move16402::Contact contact{0, 0, 0, col_.avoid_offset[u]};
  const std::int32_t speed = col_.push_speed[u];
  const auto t = move16402::ladder_tick(t_.index, u, me.pos, col_.push_target[u], speed, contact, t_.tag[u] == 0,
                                        view().pull_water(u), st_.arena, view().pull_of(u), t_.hits,
                                        t_.skip_own[u] != 0, t_.skip_other[u] != 0);
  const Vec2 d = Vec2::checked_sub(col_.push_target[u], me.pos);
  st_.scratch.walk_step[u] = std::min({move16402::sat_len(d.x, d.y), t.remaining, 250});
  col_.push_applied[u] = Vec2{t.walk.contact_x, t.walk.contact_y};
  col_.push_neighbours[u] = t.walk.contact_count;
  st_.scratch.pushed[u] = 1;
  col_.push_speed[u] = t.remaining;
  col_.push_active[u] = t.active;
  finish(u, t.pos);
  move16402::recoil_route(view(), u, t.pos);
  if (!t.active && c_.ladder_end_route == LadderEndRoute::Client16402Dropped) {
    col_.route[u].clear();
    col_.route_goal[u].reset();
    col_.seg_dir[u] = Vec2{};
  }
}

UnitFlags Pass::gate(std::uint32_t u, const CardDef& d, std::optional<EntityId> goal, bool held_walk) {
  UnitFlags f;
  auto drop = [&] {
    col_.route[u].clear();
    col_.route_goal[u].reset();
    col_.seg_dir[u] = Vec2{};
  };
  if (busy(u)) {
    drop();
    f.standing = true;
    return f;
  }
  if (col_.deploy_ms[u] > 0 || held_walk || !goal) return f;
  const std::uint32_t g = goal->index;
  const std::int32_t own = counted_own_radius(c_, d, col_.radius[u]);
  const std::int32_t test_own = walking_own_radius(c_, d, col_.route_goal[u].has_value(), col_.radius[u]);
  if (in_reach(c_, col_.pos[u], d.range, test_own, col_.pos[g], col_.radius[g])) {
    drop();
    f.standing = true;
    return f;
  }
  f.walking = true;
  f.reach_term = own;
  f.centre = view().target_centre(g);
  const std::optional<Vec2> found =
      view().goal_cell_within(u, g, t_.bodies[u].pos, f.centre, checked_add(own, d.range) / 18);
  const std::uint32_t digest = st_.path_rt.obstacle_digests[side_index(col_.team[u])];
  if (col_.route[u].empty() || col_.route_goal[u] != found) {
    f.plan_failed = plan(u, found, false);
  } else if (col_.last_plan_tick[u] != digest) {
    f.plan_failed = plan(u, found, true);
  }
  return f;
}

bool Pass::plan(std::uint32_t u, std::optional<Vec2> cell, bool same_goal_new_digest) {
  auto& route = col_.route[u];
  const std::int32_t cs = st_.arena.cell;
  const std::uint32_t digest = st_.path_rt.obstacle_digests[side_index(col_.team[u])];
  col_.route_goal[u] = cell;
  col_.last_plan_tick[u] = digest;
  if (col_.flying[u]) {
    route.clear();
    if (cell) route.push_back(Arena::cell_centre(cs, cell->x, cell->y));
    col_.seg_dir[u] = Vec2{};
    return false;
  }
  if (!cell) {
    route.clear();
    col_.seg_dir[u] = Vec2{};
    return true;
  }
  const Vec2 p = t_.bodies[u].pos;
  const Vec2 own = path16402::mover_cell(grid_.terrain, p);
  if (own == *cell) {
    route.clear();
    col_.seg_dir[u] = Vec2{};
    return false;
  }
  const CardDef& d = def(u);
  const bool jumper = (d.hovering && c_.hovering_water_rule == HoveringWaterRule::PricedWaterNoHop) || d.jump;
  const auto found = path16402::search(grid_.search, own.x, own.y, cell->x, cell->y,
                                       path16402::WalkerCost{&grid_.terrain, &grid_.occ, jumper, grid_.stamp});
  if (found.empty()) {
    route.clear();
    col_.seg_dir[u] = Vec2{};
    return true;
  }
  if (same_goal_new_digest) {
    // SAMEPATH: a route that crosses no cell the restamp closed or opened is kept.
    t_.cells_old.clear();
    const std::int32_t cols = grid_.terrain.cols;
    for (const Vec2 w : route) {
      const std::int32_t col = w.x >= 0 ? w.x / cs : -((-w.x + cs - 1) / cs);
      const std::int32_t row = w.y >= 0 ? w.y / cs : -((-w.y + cs - 1) / cs);
      t_.cells_old.push_back(checked_add(checked_mul(row, cols), col));
    }
    if (!path16402::path_touches_changed_occlusion(grid_.occ_prev, grid_.occ, t_.cells_old, found)) {
      if (c_.samepath_segment == SamepathSegment::ClientRestarted) col_.seg_dir[u] = Vec2{};
      return false;
    }
  }
  route.clear();
  for (const std::int32_t i : found) route.push_back(Arena::cell_centre(cs, i % grid_.terrain.cols, i / grid_.terrain.cols));
  col_.seg_dir[u] = Vec2{};
  return false;
}

void Pass::walk(std::uint32_t u, const CardDef& d, const UnitFlags& f, bool held_walk,
                const move16402::DashTurn& dash) {
  Body& me = t_.bodies[u];
  auto& route = col_.route[u];
  const bool deploying = col_.deploy_ms[u] > 0;
  // 1-2. The avoidance scan sees the next waypoint only while the goal is not the last one.
  const std::optional<Vec2> waypoint = route.size() >= 2 ? std::optional<Vec2>(move16402::native_of(route.back())) : std::nullopt;
  move16402::Contact contact{0, 0, 0, col_.avoid_offset[u]};
  const bool scan = !f.standing && (!held_walk || c_.held_unit_avoidance == HeldUnitAvoidance::Scanned);
  if (scan && move16402::avoidance_scan(t_.index, u, contact, waypoint, col_.charged[u], t_.hits)) {
    route.pop_back();
    if (c_.avoidance_drop_segment == AvoidanceDropSegment::Refrozen) col_.seg_dir[u] = Vec2{};
  }
  // 3-4.
  contact.offset = move16402::decay_offset(contact.offset);
  if (t_.tag[u] == 0)
    move16402::separation_scan(t_.index, u, contact, t_.hits, t_.skip_own[u] != 0, t_.skip_other[u] != 0);
  // 5. Speed, with the stomp pause of a unit walking its route. Only a unit free to step reads it.
  const bool stepping = !deploying && !f.standing && !held_walk;
  const bool on_route = stepping && !route.empty();
  std::int32_t speed = stepping ? st_.effective_speed(u) / 18 : 0;
  if (on_route) {
    const std::uint32_t k = col_.move_ticks[u];
    if (col_.move_ticks[u] != UINT32_MAX) ++col_.move_ticks[u];
    const std::int32_t stop = d.stop_movement_after_ms, wait = d.wait_ms;
    if (stop >= 1) {
      // Its buffs stretch or shrink the tick it counts.
      const std::int32_t tick_ms = t_.buffed[u] != 0 ? st_.buffed_tick_ms(u) : c_.tick_ms;
      col_.stomp_clock[u] = checked_add(col_.stomp_clock[u], tick_ms);
      bool paused = false;
      if (c_.stomp_schedule == StompSchedule::TickIndexMod) {
        const std::int64_t period = std::int64_t{stop} + wait;
        std::int64_t m = period > 0 ? (std::int64_t{k} + 1) * c_.tick_ms % period : 0;
        if (m < 0) m += period;
        paused = m > stop;
      } else if (col_.stomp_clock[u] > stop) {
        const std::int32_t t = checked_sub(col_.stomp_clock[u], checked_add(stop, wait));
        if (t >= 0) {
          col_.stomp_clock[u] = t;
        } else {
          paused = true;
        }
      }
      // A tick longer than the cycle leaves the clock further on at every wrap: held by whole
      // cycles past both ends of the pause, it wraps on every tick as before.
      const std::int64_t cycle = std::int64_t{stop} + wait;
      col_.stomp_clock[u] = folded_clock(col_.stomp_clock[u], cycle, std::max(std::int64_t{stop} + 1, cycle));
      if (paused) speed = 0;
    }
  }
  if (dash.stand) speed = 0;
  // 7. Aim and step speed.
  const std::int32_t step_speed =
      dash.speed_pct == 100 ? speed : checked_cast<std::int32_t>(std::int64_t{speed} * dash.speed_pct / 100);
  Vec2 aim = me.pos;
  std::int32_t go = 0;
  if (route.empty()) {
    if (f.walking && !deploying && !f.standing && !held_walk && !f.plan_failed) {
      aim = move16402::point_toward(me.pos, f.centre, checked_add(f.reach_term, d.range) / 18);
      go = step_speed;
    }
  } else if (deploying) {
  } else if (!f.standing && !held_walk) {
    aim = move16402::native_of(route.back());
    if (d.fly_direct_paths && c_.fly_direct_paths == FlyDirectPaths::Read && f.walking) aim = f.centre;
    go = step_speed;
  } else if (held_walk && !f.standing && c_.held_facing == HeldFacing::Client15535TowardWaypoint) {
    aim = move16402::native_of(route.back());
  }
  // 8. On its aim a unit's distance counts as 1.
  const Vec2 to_aim = Vec2::checked_sub(aim, me.pos);
  st_.scratch.walk_step[u] =
      to_aim == Vec2{} ? std::min(1, go) : std::min({move16402::sat_len(to_aim.x, to_aim.y), go, 250});
  // 9. The run flag: the segment and the reached test run on a zero step too.
  const bool run = go > 0 || (on_route && c_.zero_step_waypoint_test == ZeroStepWaypointTest::Run) ||
                   (held_walk && !f.standing && c_.held_facing == HeldFacing::Client15535TowardWaypoint &&
                    c_.held_waypoint_test == HeldWaypointTest::Client15535Run);
  // 10. Segment freeze.
  if (!route.empty() && col_.seg_dir[u] == Vec2{} && run) {
    Vec2 seg = Vec2::checked_sub(move16402::native_of(route.back()), me.pos);
    move16402::normalize_to(seg, 256);
    col_.seg_dir[u] = seg;
  }
  // 11-13.
  const move16402::PullIn pull = pull_in(u, held_walk, contact);
  const move16402::Walk w = move16402::walk_to(me.pos, aim, go, aim != me.pos || go > 0, contact, col_.seg_dir[u],
                                               pull.water, st_.arena, st_.arena.cols, st_.arena.rows, pull.extra);
  // 14.
  view().write_walk(u, w, contact.offset);
  if (dash.face) {
    // A dasher standing out its cooldown faces its goal cell.
    if (const Vec2 h = move16402::heading_to(w.pos, *dash.face); h != Vec2{}) {
      col_.facing[u] = h;
      me.facing = h;
    }
  }
  finish(u, w.pos);
  // 15. The reached test pops the waypoint passed and freezes the next segment.
  if (w.reached && !route.empty() && run) {
    route.pop_back();
    Vec2 seg{};
    if (!route.empty()) {
      seg = Vec2::checked_sub(move16402::native_of(route.back()), w.pos);
      move16402::normalize_to(seg, 256);
    }
    col_.seg_dir[u] = seg;
  }
  // 16. Only a card with a jump can leap.
  if (d.jump) move16402::leap_trigger(view(), u);
}

// Out of line, as the whole turn is.
[[gnu::noinline]] void Pass::stand(std::uint32_t u, const CardDef& d) {
  // The gate drops the route of a busy unit.
  col_.route[u].clear();
  col_.route_goal[u].reset();
  col_.seg_dir[u] = Vec2{};
  // Only the separation scan meets it; it takes no step of its own, so its aim is where it is.
  move16402::Contact contact{0, 0, 0, move16402::decay_offset(col_.avoid_offset[u])};
  if (t_.tag[u] == 0)
    move16402::separation_scan(t_.index, u, contact, t_.hits, t_.skip_own[u] != 0, t_.skip_other[u] != 0);
  st_.scratch.walk_step[u] = 0;
  const move16402::PullIn pull = pull_in(u, false, contact);
  const Vec2 at = t_.bodies[u].pos;
  const move16402::Walk w =
      move16402::walk_to(at, at, 0, false, contact, Vec2{}, pull.water, st_.arena, st_.arena.cols, st_.arena.rows, pull.extra);
  move16402::write_walk_into(col_, t_.bodies[u], u, w, contact.offset);
  move16402::finish_step(t_.bodies[u], st_.scratch.path_steps[u], col_.pos[u], w.pos);
  if (d.jump) move16402::leap_trigger(view(), u);
}

// Out of line: the sweep's loop runs leaner calling it than holding it.
[[gnu::noinline]] void Pass::update(std::uint32_t u) {
  const CardDef& d = def(u);
  // 1. Doomed units that take no update.
  if (c_.dying_unit_visibility == DyingUnitVisibility::ClientDoomedStatic && doomed(u)) {
    if (c_.doomed_own_update == DoomedOwnUpdate::Client15535KamikazeStays && d.kamikaze) return;
  }
  if (c_.dying_unit_visibility == DyingUnitVisibility::CreationOrderBeforeVictim && doomed(u)) {
    t_.bodies[u].collidable = false;
    return;
  }
  // 2. A running ladder replaces the walk.
  if (col_.push_active[u]) return ladder(u);
  // 3. A death-spawn member slides out before it walks.
  if (col_.death_slide_radius[u] >= 1 && col_.knock_ms[u] == 0) return move16402::slide_tick(view(), u);
  // 4. A running deflect stay takes no update at all.
  if (deflect_stays(u, d)) return;
  // 5. A member waiting out its stagger takes only its pull.
  if (c_.formation_stagger_wait == FormationStaggerWait::Client16402 && col_.stagger_ms[u] >= 1)
    return pull_only(u, true);
  // 6. Held, knocked, hooked and busy units.
  const bool is_held = held(u);
  const bool skip = is_held || col_.knock_ms[u] >= 1 || col_.hooked_by[u].has_value();
  bool held_walk = false;
  if (c_.held_unit_contact == HeldUnitContact::Client16402SpeedZeroUpdate && is_held && col_.knock_ms[u] == 0 &&
      !col_.hooked_by[u]) {
    held_walk = !col_.jumping[u] &&
                (!busy(u) || c_.attacking_unit_movement == AttackingUnitMovement::SeparationOnly);
  }
  if (c_.clone_hold_deploy == CloneHoldDeploy::Client15535CoversDeploy) {
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
      const BuffSlot& b = e_.buff(u, k);
      if (b.id != 0 && std::size_t{b.id} - 1 < db_.buffs.size() && db_.buffs[std::size_t{b.id} - 1].clone_hold)
        held_walk = false;
    }
  }
  if (skip) {
    move16402::stop_dash(view(), u);
    if (!held_walk) {
      if (col_.jumping[u]) {
        col_.jumping[u] = false;
        col_.route[u].clear();
        col_.route_goal[u].reset();
        col_.seg_dir[u] = Vec2{};
      }
      return pull_only(u);
    }
  } else if (busy(u) && c_.attacking_unit_movement == AttackingUnitMovement::Frozen &&
             !move16402::run_carries(st_, e_.id_of(u))) {
    return pull_only(u);
  }
  // 7. The goal: the live target, else the lane's tower.
  std::optional<EntityId> goal = col_.target[u];
  if (!goal || !e_.is_live(*goal)) goal = default_tower(tower_ctx(), u);
  // 8. A board carry moves the unit instead of its walk.
  if (!st_.warps.runs.empty() && move16402::carry_step(view(), u)) return;
  // 9-10. The dash block, then a leap in flight.
  move16402::DashTurn dash;
  // Only a card with a dash, or a champion with a chain, has a dash block.
  if (!held_walk && (d.dash || !st_.chains.empty())) {
    dash = move16402::dash_block(view(), u);
    if (dash.done) return;
  }
  if (col_.jumping[u]) return move16402::leap_tick(view(), u, goal);
  // 11-12.
  const UnitFlags f = gate(u, d, goal, held_walk);
  walk(u, d, f, held_walk, dash);
}

void Pass::sweep(bool whole_board) {
  view_.emplace(move16402::PassView{st_, t_.bodies, t_.index, grid_, t_.lists, t_.skip_own, t_.skip_other, t_.tag});
  // Struck units leave the separation scans as their strikers' turns pass.
  const bool struck_order = whole_board && c_.tick_order == TickOrder::ClientSequentialStrike &&
                            c_.struck_contact_order != StruckContactOrder::WholePass;
  t_.struck.clear();
  if (struck_order) {
    for (const StrikeLethal& s : st_.scratch.strike_lethal)
      if (e_.is_live(s.unit)) t_.struck.push_back(s);
    std::sort(t_.struck.begin(), t_.struck.end(), [](const StrikeLethal& a, const StrikeLethal& b) {
      return a.killer_seq != b.killer_seq ? a.killer_seq < b.killer_seq : a.unit.index < b.unit.index;
    });
  }
  std::size_t next_struck = 0;
  const bool plain_law =
      c_.attacking_unit_movement != AttackingUnitMovement::Frozen && st_.chains.empty() && st_.warps.runs.empty();
  for (const std::uint32_t u : t_.order) {
    const std::uint32_t seq = col_.creation_seq[u];
    bool skip = false;
    if (struck_order) {
      const bool all = c_.struck_contact_order == StruckContactOrder::Client15535BeforePass;
      while (next_struck < t_.struck.size() && (all || t_.struck[next_struck].killer_seq <= seq)) {
        t_.bodies[t_.struck[next_struck].unit.index].alive = false;
        ++next_struck;
      }
      for (const StrikeLethal& s : t_.struck)
        if (s.unit.index == u && s.killer_seq < seq) skip = true;
    }
    if (skip) continue;
    // Most units in a fight stand and strike: they skip the tests of a whole turn, which all
    // pass for them.
    const CardDef& d = def(u);
    if (stands_plain(u, d, plain_law)) {
      stand(u, d);
    } else {
      update(u);
    }
  }
}

}  // namespace

void BattleState::phase_path16402_for(std::optional<std::span<const std::uint32_t>> slots,
                                      std::span<const std::uint32_t> others,
                                      std::span<const move16402::Blocker> blockers,
                                      std::span<const move16402::Body> dying) {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const bool whole_board = !slots.has_value();
  const std::size_t n = ents.slot_count();
  PassTables& t = tables;
  t.lists.clear();
  // The buffered damage per unit, from the hits as they stand at this call: the tables are
  // shared by every battle on the thread, so nothing in them outlives the call.
  refill(t.sums, n, std::int64_t{0});
  const bool sum_hits = whole_board ? calib.dying_unit_visibility != DyingUnitVisibility::WholeTick
                                    : calib.dying_unit_visibility == DyingUnitVisibility::ClientDoomedStatic;
  if (sum_hits) {
    for (const Hit& h : dmg.hits) {
      if (h.amount < 1 || !ents.is_live(h.target)) continue;
      if (calib.hide_hidden_immune && !h.ignores_hide && ents.hide[h.target.index] == HideState::Hidden) continue;
      t.sums[h.target.index] = checked_add(t.sums[h.target.index], std::int64_t{h.amount});
    }
  }
  if (whole_board) {
    build_obstacles();
    // The doomed mask: troops the buffered hits will kill.
    refill(scratch.move_doomed, n, std::uint8_t{0});
    if (calib.dying_unit_visibility != DyingUnitVisibility::WholeTick) {
      for (std::uint32_t s = 0; s < n; ++s) {
        if (!ents.alive[s] || ents.kind[s] != EntityKind::Troop) continue;
        const bool dies = ents.shield[s] < 1 && ents.hp[s] - t.sums[s] < 1;
        const bool struck = calib.tick_order == TickOrder::ClientSequentialStrike && ents.hp[s] <= 0;
        if (dies || struck) scratch.move_doomed[s] = 1;
      }
    }
  }
  path16402::Grid16402& path_grid = path16402::grid_for_pass(*this);
  refill(scratch.path_steps, n, Vec2{});
  refill(scratch.walk_step, n, 0);
  refill(scratch.pushed, n, std::uint8_t{0});
  refill(scratch.jumped, n, std::uint8_t{0});
  const auto push_applied = ents.push_applied.view(n);
  const auto push_neighbours = ents.push_neighbours.view(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!slot_listed(slots, s)) continue;
    push_applied[s] = Vec2{};
    push_neighbours[s] = 0;
  }

  t.order.clear();
  const auto alive = ents.alive.view(n);
  const auto kind = ents.kind.view(n);
  const auto tunnel_dest = ents.tunnel_dest.view(n);
  const auto attached_to = ents.attached_to.view(n);
  const auto seq = ents.creation_seq.view(n);
  const auto moves = [&](std::uint32_t s) {
    if (!alive[s] || kind[s] != EntityKind::Troop || tunnel_dest[s]) return false;
    if (attached_to[s] && ents.is_live(*attached_to[s])) return false;
    if (!slot_listed(slots, s)) return false;
    // A captive its cage let go stands through the release hold.
    return evo.freed.empty() || !freed_captive_held(s);
  };
  // The troops in creation order, read off every slot's order by seq. That order is a function of
  // the seqs alone, and a slot keeps its seq until it is made again: while no seq changed, it
  // stands as it is, and otherwise it mostly holds from the last pass.
  const std::span<const std::byte> seq_bytes = ents.creation_seq.bytes(n);
  const bool same_seqs = t.by_seq_of.size() == n && std::memcmp(t.by_seq_of.data(), seq_bytes.data(), seq_bytes.size()) == 0;
  if (!same_seqs) {
    t.by_seq_of.clear();
    move16402::keep_sorted(t.by_seq, n, [&](std::uint32_t a, std::uint32_t b) {
      return seq[a] != seq[b] ? seq[a] < seq[b] : a < b;
    });
    for (std::uint32_t s = 0; s < n; ++s) t.by_seq_of.push_back(seq[s]);
  }
  bool tie = false;
  std::optional<std::uint32_t> last_seq;
  for (const std::uint32_t s : t.by_seq) {
    if (!moves(s)) continue;
    tie = tie || last_seq == seq[s];
    last_seq = seq[s];
    t.order.push_back(s);
  }
  if (tie) {
    // Two troops of one seq, which only a snapshot made by hand holds: they keep the order a
    // sort of the slots by seq alone gives them.
    t.order.clear();
    for (std::uint32_t s = 0; s < n; ++s)
      if (moves(s)) t.order.push_back(s);
    std::sort(t.order.begin(), t.order.end(), [&](std::uint32_t a, std::uint32_t b) { return seq[a] < seq[b]; });
  }
  // The tables are the pass's own scratch: with no troop to move, nothing would read them.
  if (!t.order.empty()) {
    Pass pass(*this, t, path_grid);
    pass.extras = move16402::ExtraBodies{!whole_board, blockers, dying};
    move16402::attract_pre_pass(*this, t.lists);
    pass.build_tables();
    for (const std::uint32_t s : others)
      if (s < t.bodies.size()) t.bodies[s].collidable = false;
    pass.sweep(whole_board);
    // The pass reads its columns through views taken as it starts: no turn may make a slot.
    if (ents.slot_count() != n) internal_failure("a slot was made during the move pass");
  }

  // Requests of units gone or off their ladder are dropped, the others keep their order.
  std::erase_if(ladder_asks, [&](const LadderAsk& a) {
    const EntityId id = std::get<0>(a);
    return !ents.is_live(id) || !ents.push_active[id.index];
  });
  const auto slide_radius = ents.death_slide_radius.view(n);
  const auto slide_until = ents.death_slide_until.view(n);
  const auto slide_end = ents.death_slide_end.view(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (slide_radius[s] != 0) continue;
    slide_until[s] = 0;
    slide_end[s] = Vec2{};
  }
  move16402::after_sweep(*this, t.lists);
}

}  // namespace kobrant
