#pragma once
// Per-tick lists: one phase fills a list for a later phase of the same tick. Never saved or
// hashed; each list keeps its storage from tick to tick so the tick allocates nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "entity/entity_id.hpp"
#include "fixed/checked.hpp"
#include "fixed/vec2.hpp"
#include "move/contact.hpp"
#include "state/records_actions.hpp"
#include "state/phase_outcomes.hpp"
#include "state/records_combat.hpp"
#include "state/records_effects.hpp"
#include "state/records_evo.hpp"

namespace kobrant {

struct MountFacing {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  Vec2 facing;
};
struct FirstLook {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  Vec2 pos;
};

// One unit's answer in the Target phase, applied after every unit has decided.
struct TargetDecision {
  std::uint32_t slot = 0;
  std::optional<EntityId> target;
  bool chase_drop = false;
  EntityId dropped;
  bool cancel = false;
  bool resumed = false;
  bool came_live = false;  // whether the unit's target was live when it decided
  const CardDef* row = nullptr;  // the unit's card row
};

// A troop a sequential direct strike left below 1 hitpoint, with its killer's creation number.
struct StrikeLethal {
  EntityId unit;
  std::uint32_t killer_seq = 0;
};

// A troop's direct hit on a parrying unit, waiting for the parry pass.
struct ParryNote {
  std::uint32_t victim = 0;
  std::size_t hit = 0;  // index in the damage buffer
  EntityId attacker;
  std::uint32_t attacker_seq = 0;
  std::int32_t amount = 0;
  std::size_t order = 0;  // place among the pass's notes
};

struct HideDecision {
  std::uint32_t slot = 0;
  std::uint8_t state = 0;
  std::int32_t ms = 0;
};

// A heal pulse waiting for the Resolve phase.
struct BuffHeal {
  EntityId unit;
  std::int32_t amount = 0;
  std::int32_t over_heal_pct = 0;
};
// A unit whose hitpoints crossed its row's threshold, with the change it is due.
struct TransformCrossing {
  std::uint32_t creation_seq = 0;
  EntityId unit;
  std::uint16_t into = 0;
  bool reset_target = false;
  std::int32_t delay_ms = 0;
};
// A buff an area still holds: the area's point and the buff row + 1.
struct AreaBuff {
  Vec2 source;
  std::uint16_t id = 0;
};

// A tomb press's kill: the side that pressed and the tomb's point.
struct TombPressKill {
  Team team = Team::Blue;
  Vec2 pos;
};

// The facing an attacker's last two points gave; two points that coincide in eighteenths give
// none, the answer of the cache as it starts (both points at the origin).
struct Aim {
  Vec2 from;
  Vec2 at;
  Vec2 facing;
  bool none = true;
};

// A unit whose swing completed this tick, and whether it spent its charge.
struct Swing {
  std::uint32_t slot = 0;
  bool charge_used = false;
};

// A unit the frame-planned walk may step around: its point in the mover's own frame, its
// identity key for ties, and whether it is on the mover's side.
struct FrameNeighbour {
  Vec2 pos;
  std::int32_t radius = 0;
  std::uint32_t spawn_tick = 0;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::int32_t hp = 0;
  std::uint32_t team_seq = 0;
  bool same_team = false;
};

namespace path2026 {

// The 2026 planner's per-request arrays: the cost field, heuristic and goal flags per cell, the
// search's cell records, parents and heap places on its bordered grid, and its open list. Each
// plan fills them anew; they are kept only so that a replan allocates nothing.
struct SearchNode2026 {
  std::int32_t g = 0;
  std::int32_t h = 0;
  std::int32_t straight = 0;
  std::int32_t diagonal = 0;
  std::uint16_t crossed = 0;  // barred cells crossed on the way here, ranked above g
  std::uint8_t goal = 0;
  std::uint8_t barred = 0;  // how a way out of a dead end may enter the cell; 0 freely
};

struct SearchArrays {
  std::vector<std::int32_t> cost;
  std::vector<std::int32_t> h;
  std::vector<std::uint8_t> goal;
  std::vector<SearchNode2026> nodes;
  std::vector<std::int32_t> parent;
  std::vector<std::int32_t> slot;  // each cell's place in the open list, -1 when not in it
  std::vector<u128> open;
  // The goal cells and heuristic of the last few requests with a goal, by target point, reach
  // and weights: the walkers toward one tower ask for the same ones again and again.
  struct GoalSet {
    Vec2 target;
    std::int32_t reach = 0;
    std::int32_t straight = 0;
    std::int32_t diagonal = 0;
    std::vector<std::uint8_t> goal;
    std::vector<std::int32_t> h;
  };
  std::vector<GoalSet> goal_sets;
  std::size_t next_goal_set = 0;
};

}  // namespace path2026

struct Scratch {
  std::vector<MountFacing> mount_facings;
  std::vector<FirstLook> first_looks;
  std::vector<bool> walking_before;
  std::vector<Vec2> pos_before;
  std::vector<Vec2> path_steps;
  // Where each unit that plans a walk this tick walks to (arena frame): what its progress is
  // measured against.
  std::vector<std::optional<Vec2>> walk_goals;
  // The frame-planned arms: the death slides that ended this Path phase, the neighbour query's
  // buffer and the neighbours kept, and the separation's per-pass pushes.
  std::vector<std::uint32_t> slides_ended;
  std::vector<std::uint32_t> frame_query;
  std::vector<FrameNeighbour> frame_neighbours;
  std::vector<Vec2> separation;
  // The separation's pairs that a stall let in (passed through, or parted at walking pace), as slots.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> through;
  // The sideways give-way each unit has left in the separation of this tick (-1: not yet asked),
  // and what it takes in a pass.
  std::vector<std::int64_t> give_way;
  std::vector<Vec2> give_way_aside;
  // What the slow parting of a pair a stall let in holds back of each unit's straight push in a pass.
  std::vector<Vec2> parting_withheld;
  // The points the separation started from, and where ours left them, while the straight push is
  // run again from the same start.
  std::vector<Vec2> parting_start;
  std::vector<Vec2> parting_ours;
  // The 2026 planner's arrays.
  path2026::SearchArrays plan2026;
  std::vector<EntityId> thrown;
  std::vector<EntityId> pass_struck;
  // Reap's own lists: units whose death spawn is skipped, units leaving without dying, units a
  // death blow left at 0 hitpoints, and the wave being reaped.
  std::vector<EntityId> death_spawn_skip;
  std::vector<EntityId> surfaced;
  std::vector<std::uint32_t> tunnellers;  // the Path phase's travellers in creation order
  std::vector<EntityId> blow_victims;
  std::vector<EntityId> wave;
  std::vector<std::uint32_t> tower_slots;
  std::vector<std::pair<EntityId, std::int32_t>> soul_collectors;  // with their caps
  // The pushes of a wave's death blows, applied apart from the battle's own effects.
  EffectBuffer death_pushes;
  // An enchanter's look: (squared distance, team_seq, slot) of each friend in reach.
  std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>> enchant_candidates;
  // The enchanters whose bolts leave this tick, in launch order.
  std::vector<std::uint32_t> enchanters;

  // Targeting and combat. The Target phase's decisions and the scans' query buffer; the doomed
  // set it leaves for the Path phase; the per-slot masks and sums the phases build.
  std::vector<TargetDecision> decisions;
  std::vector<std::uint32_t> candidates;
  std::vector<std::uint8_t> doomed;
  std::vector<std::uint8_t> lane_doomed;
  std::vector<std::uint8_t> shot_mask;
  std::vector<std::int64_t> sums;
  std::vector<std::int32_t> etas;
  std::vector<HideDecision> hide_steps;
  // The sequential strike pass: its visiting order, the hitpoints at its start and at a turn,
  // the kamikazes that launched, the strikes landed at once and what they left.
  std::vector<std::uint32_t> visit;
  std::vector<std::int32_t> start_hp;
  std::vector<std::int32_t> turn_hp;
  std::vector<std::uint32_t> changed;
  std::vector<std::uint32_t> launched;
  std::vector<EntityId> strike_first_hits;
  std::vector<EntityId> strike_shield_breaks;
  std::vector<StrikeLethal> strike_lethal;
  std::vector<Hit> strike_hits;
  std::vector<std::pair<EntityId, std::int32_t>> struck;  // a strike's targets, with their hp before
  // The Attack phase's last aim per slot (an offset never 0 once set, and its facing); the
  // swings its cycle pass completed, for its hit pass.
  std::vector<Aim> aims;
  std::vector<Swing> swings;
  // The Attack phase's extra bolt targets and their candidates; the splash's victims.
  std::vector<EntityId> extra_targets;
  std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>> in_range;
  std::vector<std::uint32_t> splash_victims;
  // Direct hits on parrying units, answered by the parry pass.
  std::vector<ParryNote> parry_notes;
  // Shots launched while the projectile list is stepped; the borrow guards the one writer.
  std::vector<Projectile> new_shots;
  bool new_shots_borrowed = false;
  // The units deflecting shots this tick, with the reach they catch them at.
  std::vector<EntityI32> deflectors;
  // Evolved chain hops stepped on the tick they are made, and the other new shots set aside
  // meanwhile (reused so that the repetition allocates nothing once warm).
  std::vector<Projectile> creation_hops;
  std::vector<Projectile> creation_rest;
  // Movement. The Path arm's start values (stomp clock and step count, avoidance offset); what
  // the move pass leaves for the Move phase: the asked step, the ladder and leap flags, the
  // doomed mask; the positions before the walk is applied.
  std::vector<std::pair<std::int32_t, std::uint32_t>> path_start_clocks;
  std::vector<std::int32_t> path_start_offsets;
  std::vector<std::int32_t> walk_step;
  std::vector<std::uint8_t> pushed;
  std::vector<std::uint8_t> jumped;
  std::vector<std::uint8_t> move_doomed;
  std::vector<Vec2> pre;
  std::vector<EntityId> chain_ended;
  // Move to Reap: the bodies dismounting heroes left where their mounts come down, met by the
  // mounts' first update.
  std::vector<move16402::Body> mount_bodies;
  // Resolve: the units dead after the hits, in slot order.
  std::vector<EntityId> dead;
  // Evolved units a landing struck: those owed a first-hit buff and those whose shield blast goes
  // off; Resolve's own, and a Reap death blow's, each taken as soon as the landing is done.
  std::vector<EntityId> first_hit_list;
  std::vector<EntityId> blast_list;
  // The Attack phase's (killer, victim) pairs, for the evolved killers' kill buffs.
  std::vector<std::pair<EntityId, EntityId>> kill_heals;
  // The spawn passes' units (spawners, units with a life state), picked out before they step.
  std::vector<std::uint32_t> spawn_units;
  // Cage pass: the units already held by a cage, and those picked this pass.
  std::vector<EntityId> caged;

  // Status effects. Units whose target and attack a transform reset this tick: the Target phase
  // leaves them be. Heroes whose ability start waits for the end of the Move phase. The tick's
  // heal pulses, landed in Resolve.
  std::vector<EntityId> switched;
  std::vector<EntityId> late_casts;
  std::vector<BuffHeal> buff_heals;
  // The status code's own working lists.
  std::vector<ScheduledAction> due_actions;
  std::vector<TransformCrossing> transforms_now;
  std::vector<TransformCrossing> transforms_later;
  std::vector<AreaBuff> area_buffs;
  // What the Projectile phase's shots and spells leave to follow them.
  PhaseOutcomes outcomes;
  // The effects the Path phase's early spell step buffered, applied apart from the others.
  EffectBuffer early_effects;
  // For the end of the Reap: the copies evolved hits earned, and where a tomb press killed.
  std::vector<EvoCopy> evo_copies;
  std::vector<TombPressKill> tomb_press_kills;

  void clear() {
    mount_facings.clear();
    first_looks.clear();
    walking_before.clear();
    pos_before.clear();
    path_steps.clear();
    walk_goals.clear();
    slides_ended.clear();
    frame_query.clear();
    frame_neighbours.clear();
    separation.clear();
    through.clear();
    give_way.clear();
    give_way_aside.clear();
    parting_withheld.clear();
    parting_start.clear();
    parting_ours.clear();
    thrown.clear();
    pass_struck.clear();
    death_spawn_skip.clear();
    surfaced.clear();
    tunnellers.clear();
    blow_victims.clear();
    wave.clear();
    tower_slots.clear();
    soul_collectors.clear();
    death_pushes.clear();
    enchant_candidates.clear();
    enchanters.clear();
    switched.clear();
    late_casts.clear();
    buff_heals.clear();
    due_actions.clear();
    transforms_now.clear();
    transforms_later.clear();
    area_buffs.clear();
    outcomes.clear();
    early_effects.clear();
    evo_copies.clear();
    tomb_press_kills.clear();
    spawn_units.clear();
    caged.clear();
  }
  // The Move phase's snipe pass: the units the shots in flight doom, one flag per slot.
  std::vector<std::uint8_t> snipe_doomed;
  // (Row marks: the Target and Attack passes' block.) Which mechanics the live units' rows carry,
  // so that a pass with none to serve costs one test; read again only when a unit was put down or
  // removed since (the table's creation counter and free list tell) or a row was changed in place
  // (which forgets the reading). The database is held so that another one cannot take its address.
  struct RowMarks {
    std::shared_ptr<const void> db;
    std::uint32_t created = 0;
    std::size_t freed = 0;
    std::size_t slots = 0;
    std::uint16_t marks = 0;
  } row_marks;
};

}  // namespace kobrant
