#pragma once
// The mechanics the sequential move pass hands a unit over to (dashes, river leaps, death slides,
// attract pulls) and what they leave for after the sweep. They share the pass's body table, so
// each writes its unit's moved body as the walk step does.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "entity/entity_id.hpp"
#include "fixed/vec2.hpp"
#include "move/contact.hpp"

namespace kobrant {

class BattleState;
struct CardDef;

namespace path16402 {
struct Grid16402;
}

namespace move16402 {

struct DashBlow {
  std::uint32_t slot = 0;
  bool live = false;
  EntityId target;
  Vec2 at;  // subtiles
};

// A dash chain's blow on the unit it reached.
struct ChainHit {
  std::uint32_t slot = 0;
  EntityId victim;
};
// The aim cell a chain's standing step took, handed to its run after the sweep (subtiles).
struct ChainAim {
  std::uint32_t slot = 0;
  Vec2 aim;
};
// A carried unit that reached the unit it was carried to.
struct CarryArrival {
  std::uint32_t slot = 0;
  EntityId reached;
};

// The per-call lists; their storage is kept between calls.
struct PassLists {
  std::vector<DashBlow> blows;
  std::vector<ChainAim> aims;
  std::vector<ChainHit> chain_hits;
  std::vector<CarryArrival> arrivals;
  std::vector<std::uint32_t> ended;
  std::vector<std::uint32_t> landed;
  std::vector<Vec2> pull;            // per slot, native
  std::vector<std::int32_t> pull_n;  // per slot, the sources that pulled it
  std::vector<std::uint32_t> hits;   // query buffer of the slide's scan
  void clear() {
    blows.clear();
    aims.clear();
    chain_hits.clear();
    arrivals.clear();
    ended.clear();
    landed.clear();
  }
};

// The unit's new native point: into its body, and its displacement from its start-of-tick point
// (subtiles) into its path step.
inline void finish_step(Body& b, Vec2& step, Vec2 start, Vec2 pos) {
  b.pos = pos;
  step = Vec2::checked_sub(Vec2{checked_mul(pos.x, 18), checked_mul(pos.y, 18)}, start);
}
// A walk's results into the unit's columns and body: offset, contact pushes and facing. From any
// columns named as the entity store's (the store itself, or views of it).
template <class Cols>
void write_walk_into(Cols& c, Body& me, std::uint32_t u, const Walk& w, std::int32_t offset) {
  c.avoid_offset[u] = offset;
  c.push_applied[u] = Vec2{w.contact_x, w.contact_y};
  c.push_neighbours[u] = w.contact_count;
  if (w.heading) {
    c.facing[u] = *w.heading;
    me.facing = *w.heading;
  }
  me.offset = offset;
}

// What one call of the pass lends its mechanics.
struct PassView {
  BattleState& st;
  std::vector<Body>& bodies;
  const Index& index;
  path16402::Grid16402& grid;
  PassLists& lists;
  std::span<const std::uint8_t> skip_own;
  std::span<const std::uint8_t> skip_other;
  std::span<const std::uint8_t> tag;

  // The unit's new native point: into its body, and its displacement into the path steps.
  void finish(std::uint32_t u, Vec2 pos) const;
  // The same for a unit that a step of its own carries there outside the walk (a dash, a chain's
  // dash, a carry): it faces the step from its body's point when it moved, and takes no walk step.
  void finish_facing(std::uint32_t u, Vec2 pos) const;
  // A walk's results into the unit's columns and body: offset, contact pushes and facing.
  void write_walk(std::uint32_t u, const Walk& w, std::int32_t offset) const;
  Vec2 pull_of(std::uint32_t u) const { return u < lists.pull.size() ? lists.pull[u] : Vec2{}; }
  // The water flag of a step that carries the pull: ground and (deploying or the pull stops at water).
  bool pull_water(std::uint32_t u) const;
  // A fresh route from the native point to a goal cell (cell centres, goal first); the search
  // moves a goal off the grid to the nearest cell on it. Empty when there is no path.
  void plan_from(std::uint32_t u, Vec2 from, std::int32_t col, std::int32_t row) const;
  // The unit's live target, else the tower of its lane.
  std::optional<EntityId> goal_of(std::uint32_t u) const;
  // The in-range test of the replan gate: the full own radius, reduced only for a unit that
  // held a goal cell, as the calibration reduces it.
  bool in_reach_of(std::uint32_t u, std::uint32_t g) const;
  const CardDef& def(std::uint32_t u) const;
  // Attacking as the attack cycle counts it: any phase but Idle, or the windup alone.
  bool attacking(std::uint32_t u) const;
  // The goal's point the planner aims at (native): its moved body or its start-of-tick point.
  Vec2 target_centre(std::uint32_t g) const;
  // The goal cell (col, row) of the replan gate, chosen from a native point.
  std::optional<Vec2> goal_cell(std::uint32_t u, std::uint32_t g, Vec2 from, Vec2 centre) const;
  // The same for a caller that has the unit's walk reach at hand: its range and own reach term,
  // in millitiles.
  std::optional<Vec2> goal_cell_within(std::uint32_t u, std::uint32_t g, Vec2 from, Vec2 centre,
                                       std::int32_t reach) const;
};

// The bodies a call adds after the slots' own, and the changes a first update makes to them.
struct ExtraBodies {
  bool first_update = false;
  std::span<const Blocker> blockers;
  std::span<const Body> dying;
};
void add_extra_bodies(const BattleState& st, std::vector<Body>& bodies, const ExtraBodies& extras);

// The pull as a walk step takes it: into the contact accumulator or as the step's extra, with
// the step's water flag.
struct PullIn {
  Vec2 extra;
  bool water = false;
};
PullIn pull_into_walk(const PassView& v, std::uint32_t u, bool held_walk, Contact& contact);
// A unit that takes only its pull this tick (held, knocked, hooked, frozen in its attack, or
// waiting out its stagger).
void pull_step(const PassView& v, std::uint32_t u, bool stagger);

// What the dash block leaves to the walk step.
struct DashTurn {
  bool done = false;               // the dash moved the unit: its update ends
  bool stand = false;              // it walks at speed 0 this tick
  std::optional<Vec2> face;        // standing: the point it faces (native)
  std::int32_t speed_pct = 100;    // of its step speed: a champion running to its pending chain's target
};

// The dash block of a unit (its dash or its dash chain), after the held checks.
DashTurn dash_block(const PassView& v, std::uint32_t u);
// The chain step of a champion with a dash-chain run: none for a unit without one.
std::optional<DashTurn> chain_block(const PassView& v, std::uint32_t u);
// What the sequential pass and the planned walks share of a chain's dash. Points are native.
// The champion's chain run; null when it has none.
const ChainRun* chain_run_of(const BattleState& st, EntityId id);
// Whether a hero run carries the unit this tick: a chain's dash or a warp on its way. The run
// holds the attack until it lands, so even a law that keeps an attacking unit still must let the
// run move it.
bool run_carries(const BattleState& st, EntityId id);
// The cell a dash of the chain heads for under the goal-cell aim, from the champion at `from`
// toward its target u..t at `at`.
Vec2 chain_aim_cell(const BattleState& st, std::uint32_t u, const ChainRun& r, std::uint32_t t, Vec2 from, Vec2 at);
// Where the champion's dash of its chain ends this tick, from `from` toward its target at `at`:
// the blow is recorded in `lists` when the target comes in range, and the aim cell when the
// chain takes it now. A ground champion that strikes or spends its dash on a doomed target ends
// on land.
Vec2 chain_dash_end(const BattleState& st, std::uint32_t u, const ChainRun& r, const effect::DashChain& chain,
                    std::uint32_t t, Vec2 from, Vec2 at, PassLists& lists);
// What the sequential pass and the planned walks share of a warp's carry. Points are native.
// The unit's warp run while it is carried: not arrived, toward a live unit; null otherwise.
const WarpRun* carry_run_of(const BattleState& st, EntityId id);
// Where the carried unit u's step ends this tick, from `from` toward the unit it is carried to at
// `dest`: the run's step along the line, or onto `dest` with the arrival recorded in `lists`
// when the step covers the gap. It stands before its first step.
Vec2 carry_end(std::uint32_t u, const WarpRun& r, Vec2 from, Vec2 dest, PassLists& lists);
// A unit a board carries toward another takes this step instead of its walk: true when it did.
bool carry_step(const PassView& v, std::uint32_t u);
// After the sweep: each chain run takes its aim, then the chains' blows land.
void land_chain_hits(BattleState& st, const PassLists& lists);
// After the sweep: carried units that arrived take their strike and may attack at once.
void land_carry_arrivals(BattleState& st, const PassLists& lists);
// A hold, knock, hook or ladder stops a running dash.
void stop_dash(const PassView& v, std::uint32_t u);
// Ends a leap when the unit's next waypoint is water: true when the unit took off.
bool leap_trigger(const PassView& v, std::uint32_t u);
// The path requests a unit makes on its knockback ladder, before the ladder's step.
void ladder_path_request(const PassView& v, std::uint32_t u);
// A ground unit its own recoil carries plans again from where the ladder step left it.
void recoil_route(const PassView& v, std::uint32_t u, Vec2 at);
// One tick of a running leap toward its landing waypoint.
void leap_tick(const PassView& v, std::uint32_t u, std::optional<EntityId> goal);
// One tick of a death-spawn member's slide out from its parent's death point.
void slide_tick(const PassView& v, std::uint32_t u);
// Every live unit's pull toward the attracting areas, from start-of-tick points.
void attract_pre_pass(const BattleState& st, PassLists& lists);
// After the sweep: the landing marks of leapers, the blows of dashes, the chains' aims and hits,
// the carry arrivals, then the reset of every dash that ended, in list order.
void after_sweep(BattleState& st, PassLists& lists);

// The point dist short of the target, snapped to the centre of its half-tile cell (native).
Vec2 dash_goal_native(Vec2 from, Vec2 target, std::int32_t dist);

}  // namespace move16402

}  // namespace kobrant
