#pragma once
// The whole state of one battle. Saved fields are declared once, in their saved order, by
// KOBRANT_BATTLE_SAVED_FIELDS; the snapshot and the state hash walk them through
// visit_saved_fields. Runtime fields follow: never saved, never hashed, valid within a tick.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "arena/arena.hpp"
#include "entity/bucket_grid.hpp"
#include "entity/entities.hpp"
#include "fixed/rng.hpp"
#include "calib/calib.hpp"
#include "deploy/deploy_error.hpp"
#include "state/outcome.hpp"
#include "state/path_grid.hpp"
#include "state/pending.hpp"
#include "state/player_state.hpp"
#include "state/records.hpp"
#include "state/scratch.hpp"
#include "state/tick_phases.hpp"
#include "state/unit_create_cards.hpp"
#include "state/unit_create_emission.hpp"

namespace kobrant {

struct CardDb;
struct CardDef;
struct AbilityDef;
struct GuardDef;
struct DismountDef;
struct EnchantDef;
struct SpawnerDef;
struct LifeStateDef;
struct DeathSpawnShape;
struct BarrageDef;
namespace effect {
struct DashChain;
struct SpinChain;
}

using PerTeamNames = std::array<std::vector<std::string>, 2>;
using PerTeamI32 = std::array<std::int32_t, 2>;
using PerTeamI32Lists = std::array<std::vector<std::int32_t>, 2>;
using PerTeamPlayers = std::array<PlayerState, 2>;
using PerTeamU8 = std::array<std::uint8_t, 2>;
using TowerIds = std::array<std::array<std::optional<EntityId>, 3>, 2>;
using TowerFlags = std::array<std::array<bool, 3>, 2>;
using PerTeamOptI32 = std::array<std::optional<std::int32_t>, 2>;
using PerTeamBool = std::array<bool, 2>;
using LifetimeList = std::vector<std::optional<std::int32_t>>;
using PerTeamI64 = std::array<std::int64_t, 2>;
using PerTeamForms = std::array<std::vector<std::uint8_t>, 2>;
using PerTeamU32 = std::array<std::uint32_t, 2>;
using DeflectList = std::vector<std::pair<EntityId, std::uint32_t>>;

// The hitpoints of a side's weakest standing crown tower, live or saved; none when none stands.
std::optional<std::int32_t> weakest_tower_hp(const TowerIds& towers, const Entities& ents, Team side);

// F(name, type, initial value), in saved order.
#define KOBRANT_BATTLE_SAVED_FIELDS(F)                                                   \
  F(calib, Calib, Calib{})                                                               \
  F(tower_sight_reading, TowerSightReading, TowerSightReading::UnitsSeeTowersFarther)   \
  F(decks, PerTeamNames, PerTeamNames{})                                                 \
  F(card_level, PerTeamI32, PerTeamI32{})                                                \
  F(tower_level, PerTeamI32, PerTeamI32{})                                               \
  F(deck_levels, PerTeamI32Lists, PerTeamI32Lists{})                                     \
  F(shuffle_decks, bool, false)                                                          \
  F(bucket_subtiles, std::uint32_t, 18000)                                               \
  F(ents, Entities, Entities{})                                                          \
  F(rng, Rng, Rng{})                                                                     \
  F(players, PerTeamPlayers, PerTeamPlayers{})                                           \
  F(dmg, DamageBuffer, DamageBuffer{})                                                   \
  F(projectiles, std::vector<Projectile>, std::vector<Projectile>{})                     \
  F(spells, std::vector<Spell>, std::vector<Spell>{})                                    \
  F(effects, EffectBuffer, EffectBuffer{})                                               \
  F(spawn_queue, std::vector<PendingSpawn>, std::vector<PendingSpawn>{})                 \
  F(death_queue, std::vector<EntityId>, std::vector<EntityId>{})                         \
  F(tick, std::uint32_t, 0)                                                              \
  F(crowns, PerTeamU8, PerTeamU8{})                                                      \
  F(towers, TowerIds, TowerIds{})                                                        \
  F(towers_down, TowerFlags, TowerFlags{})                                               \
  F(king_wake_ms, PerTeamOptI32, PerTeamOptI32{})                                        \
  F(king_active, PerTeamBool, PerTeamBool{})                                             \
  F(overtime, bool, false)                                                               \
  F(outcome, Outcome, Outcome::Undecided)                                                \
  F(lifetime_ms, LifetimeList, LifetimeList{})                                           \
  F(lifetime_acc, std::vector<std::int32_t>, std::vector<std::int32_t>{})                \
  F(mana_unit, std::int64_t, 0)                                                          \
  F(mana_rate, PerTeamI64, PerTeamI64{})                                                 \
  F(grid16402, std::optional<GridSaved>, std::nullopt)                                   \
  F(scheduled, std::vector<Scheduled>, std::vector<Scheduled>{})                         \
  F(forms, PerTeamForms, PerTeamForms{})                                                 \
  F(evo, EvoBoard, EvoBoard{})                                                           \
  F(hero_units, std::vector<HeroUnit>, std::vector<HeroUnit>{})                          \
  F(chains, std::vector<ChainRun>, std::vector<ChainRun>{})                              \
  F(throws, std::vector<ThrowRun>, std::vector<ThrowRun>{})                              \
  F(spins, std::vector<SpinRun>, std::vector<SpinRun>{})                                 \
  F(lifts, std::vector<LiftRun>, std::vector<LiftRun>{})                                 \
  F(quests, std::vector<QuestRun>, std::vector<QuestRun>{})                              \
  F(falls, std::vector<FallRun>, std::vector<FallRun>{})                                 \
  F(taunts, TauntBoard, TauntBoard{})                                                    \
  F(client_rng, std::optional<std::uint32_t>, std::nullopt)                              \
  F(warps, WarpBoard, WarpBoard{})                                                       \
  F(slaps, SlapBoard, SlapBoard{})                                                       \
  F(deflects, DeflectList, DeflectList{})                                                \
  F(ladder_asks, std::vector<LadderAsk>, std::vector<LadderAsk>{})                       \
  F(command_delay_ticks, PerTeamU32, PerTeamU32{})                                       \
  F(commands, std::vector<PendingCommand>, std::vector<PendingCommand>{})

#define KOBRANT_BATTLE_FIELD_NAME(name, type, init) #name,
inline constexpr std::string_view kBattleSavedFields[] = {KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_BATTLE_FIELD_NAME)};
#undef KOBRANT_BATTLE_FIELD_NAME

// The columns of a unit that the frame-planned path models hand to their steering step.
struct EffectSource {
  std::uint32_t spawn_tick = 0;
  std::int32_t level = 0;
  std::int32_t hp = 0;
  std::uint16_t card = 0;
  std::uint32_t team_seq = 0;
  friend bool operator==(const EffectSource&, const EffectSource&) = default;
};

// The crown towers in reset's creation order: (team, tower slot k).
inline constexpr std::array<std::pair<Team, std::size_t>, 6> kTowerCreationOrder{{
    {Team::Blue, 0}, {Team::Blue, 1}, {Team::Blue, 2}, {Team::Red, 0}, {Team::Red, 2}, {Team::Red, 1}}};

namespace move16402 {
struct Body;
struct Blocker;
}  // namespace move16402

class BattleState {
 public:
  // Compiled once, in battle_state.cpp: the state's records built, copied or destroyed inline
  // would weigh on every unit that holds a battle.
  BattleState();
  BattleState(const BattleState&);
  BattleState(BattleState&&) noexcept;
  BattleState& operator=(const BattleState&);
  BattleState& operator=(BattleState&&) noexcept;
  ~BattleState();

#define KOBRANT_BATTLE_FIELD_DECL(name, type, init) type name = init;
  KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_BATTLE_FIELD_DECL)
#undef KOBRANT_BATTLE_FIELD_DECL

  // Held, set at construction, not saved as their own keys.
  Arena arena;
  std::shared_ptr<const CoreCards> cards;

  // Runtime fields.
  std::vector<PendingSpawn> released;
  std::vector<CommandRun> run_log;
  bool running_delayed = false;
  std::uint16_t spawn_source = kNoCard;
  Scratch scratch;
  BucketGrid grid{0, 0, 18000};
  PathRuntime path_rt;
  std::vector<Emission> emissions;  // the batch a spawner pass is building
  std::vector<CloneMark> clone_marks;  // the tick's Clone hits, copied at the end of the Reap

  // Calls f(name, field) for every saved field in saved order.
  template <class F>
  void visit_saved_fields(F&& f) {
#define KOBRANT_BATTLE_FIELD_VISIT(name, type, init) f(std::string_view{#name}, name);
    KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_BATTLE_FIELD_VISIT)
#undef KOBRANT_BATTLE_FIELD_VISIT
  }
  template <class F>
  void visit_saved_fields(F&& f) const {
#define KOBRANT_BATTLE_FIELD_VISIT(name, type, init) f(std::string_view{#name}, name);
    KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_BATTLE_FIELD_VISIT)
#undef KOBRANT_BATTLE_FIELD_VISIT
  }

  // --- the tick ------------------------------------------------------------------------------
  // Advances the battle by one tick; nothing changes once the outcome is decided.
  void tick_once();
  void run_due_commands();
  void refill_hands();
  void note_mount_facings();
  void note_first_looks();
  void run_phase(Phase phase);

  void phase_upkeep();
  void phase_status();
  void phase_spawn();
  void phase_target();
  // The tick's Path phase: the per-tick runs, then the movement of the selected path arm.
  void path_arm();
  // The frame-planned arms: the three planner models, and the trace-fitted 2026 step. Each
  // writes every unit's step to the scratch's path steps; the Move phase applies them.
  void phase_path();
  void phase_path_2026();
  // The gate both frame-planned arms put each slot through: none when the slot does not walk
  // this tick (a sliding death-spawn member has its slide written), else its goal and whether
  // the goal is already in range.
  struct FrameGoal {
    std::uint32_t goal = 0;
    bool in_range = false;
  };
  std::optional<FrameGoal> frame_gate(std::uint32_t slot);
  // One tick of a frame-planned death slide: the displacement and whether it ended.
  std::pair<Vec2, bool> frame_planned_slide(std::uint32_t slot) const;
  void end_death_slides(std::span<const std::uint32_t> slots);
  // Under-ground travel: the Path-phase pass in creation order, one traveller's tick (true once
  // it has arrived), and its coming up at its destination.
  void phase_tunnel();
  bool tunnel_step(std::uint32_t slot);
  void surface(std::uint32_t slot);
  void spawn_tunneller(const PendingSpawn& e);
  void phase_move();
  // The Move phase's steps that differ by arm (src/move/collide.cpp, frame_ladder.cpp): the
  // planned walk, with a water slide under the frame-planned arms; and under those arms only,
  // ladders without contact, then separation and the push out of buildings.
  void walk_planned(bool frame_planned);
  void step_pushback_ladders();
  void track_stalls();
  // Whether walker `slot` waits behind friends that hit its target: it touches, directly or
  // through friends walking at that target too, a friend at that target that walks no more.
  bool queued_at_target(std::uint32_t slot);
  // Separation, then the push out of buildings (src/move/separate_units.cpp). The separation's
  // passes with our departures from the straight push (the slow parting of what a stall let in,
  // the give-way of walkers meeting head-on), or without them, the stall's pass-through kept: the
  // benches judge the one against the other. Whether our departures acted; keep_pairs false leaves
  // the pairs a stall let in as they were.
  void separate_units();
  bool part_units(bool ours, bool keep_pairs = true);
  // After ours departed: the straight push from the same start, and each unit that ours, its
  // push-out included, would leave further from where it stood before its walk than the straight
  // push with its own, by more than its walk, takes the straight push's point.
  void hold_straight();
  // Where the push out of buildings puts unit i from point p.
  Vec2 pushed_out(std::uint32_t i, Vec2 p) const;
  void push_out_units();
  void phase_attack();
  void phase_projectile();
  void phase_resolve();
  void phase_reap();
  void phase_judge();

  // Pieces of the phases.
  void tiebreak_clear();
  void tiebreak_drain();
  static std::int32_t tiebreak_drain_step(std::int32_t lowest_hp);
  void deploy_countdown();
  void collect_souls(const std::vector<EntityId>& wave);
  void correct_lane(std::uint32_t slot, std::int32_t summon_x);
  // Elixir rate index: 0 single, 1 double, 2 triple (the hand refill reads the same rule).
  std::size_t rate_index() const;

  // Crown towers.
  std::optional<std::int32_t> weakest_tower_hp(Team side) const;
  bool weakest_towers_level() const;
  // (max(hp, 0), max(max_hp, 1)) of the side's weakest live crown tower under the arm.
  std::optional<std::pair<std::int64_t, std::int64_t>> weakest_crown_tower(Team side, OvertimeTiebreak arm) const;
  Outcome overtime_tiebreak(OvertimeTiebreak arm) const;
  void count_crowns();

  // --- unit creation -------------------------------------------------------------------------
  std::expected<EntityId, std::string> spawn_now(Team team, std::uint16_t card, std::int32_t level, std::int32_t x,
                                                 std::int32_t y, EntityKind kind, bool fresh);
  // The crown-tower hitpoint (or damage) percent at a level on the compound ladder.
  std::expected<std::int32_t, std::string> tower_ladder_percent(EntityKind kind, std::int32_t level,
                                                                const TowerPercents& rates) const;
  // The (hitpoint, damage) percents a unit of the row is created with at a level: a crown
  // tower's from the compound ladder when the calibration says so, else the card's own.
  std::expected<std::pair<std::int32_t, std::int32_t>, std::string> unit_percents(std::uint16_t card_row,
                                                                                 std::int32_t level,
                                                                                 EntityKind kind) const;
  void make_copy(std::uint32_t slot);
  // A unit's speed in subtiles per tick as its row gives it.
  std::int32_t row_speed(const CoreCard& card) const;
  std::optional<std::int32_t> lifetime_drain_per_tick(std::uint32_t slot) const;
  void delay_acquisition(std::uint32_t slot, bool action_made);
  // The lane bits (1 left, 2 right) of the lane nearest the point in the side's own frame.
  std::uint8_t spawn_lane_at(Team team, Vec2 p) const;
  void on_deployed(std::uint32_t slot);
  void rider_deploy_lockstep();
  // Creates the mount's riders at the point and attaches them to it.
  std::expected<void, std::string> spawn_riders(EntityId mount, std::int32_t count, std::uint16_t rider_card, Team team,
                                                std::int32_t level, std::int32_t x, std::int32_t y);
  // Rider k's offset on the arc behind its mount; none on the mount's centre.
  std::optional<Vec2> rider_arc_offset(std::uint32_t mount, std::uint16_t rider_card, std::int32_t k,
                                       Vec2 facing) const;
  // Sets a side's elixir from thousandths; a negative value empties it.
  void set_elixir(Team team, std::int64_t milli);

  // --- spawners and emissions (src/spawn/) --------------------------------------------------
  // The four spawner passes, when the calibration runs them at this point of the tick.
  void spawner_passes(SpawnerEmissionTiming here);
  void spawner_pass();
  void furnace_pass();
  void life_state_pass();
  void evo_spawner_pass();
  // Whether the unit in `other` wakes the life-state spawner in `slot`, and its edge distance
  // (millitiles); the wakers of a spawner as (edge, team_seq, slot) in slot order; its next wave.
  std::pair<bool, std::int64_t> life_waker_edge(std::uint32_t slot, std::uint32_t other) const;
  void life_wakers(std::uint32_t slot, std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>>& out) const;
  std::optional<Emission> life_wave(std::uint32_t slot, const LifeStateDef& def, bool first);
  // The milliseconds a spawner clock of the unit advances in one pass (buffed: by its buffs).
  std::int32_t spawn_speed_step(std::uint32_t slot, bool buffed) const;
  // Orders the batch and creates its units now or queues them for the next Spawn phase; the
  // batch is left empty.
  void create_emissions(std::vector<Emission>& batch, bool first_update);
  Vec2 spawn_point(std::uint32_t slot, const SpawnerDef& spawner) const;
  std::optional<Vec2> offset_on_mount(std::uint32_t rider, std::uint32_t mount, Vec2 facing) const;
  // Where an attached rider's death spawn comes down; none when the ordinary layout applies.
  std::optional<Vec2> dismount_point(std::uint32_t rider, bool flying) const;
  // The Reap's arm for the units deaths release: its start, a wave's death spawns, buff death
  // spawns and flags, the wave's dying bodies, and the creation after the last wave.
  void reap_begin();
  void reap_wave_spawns(const std::vector<EntityId>& wave);
  void lay_death_spawn(EntityId dying);
  void lay_buff_death_spawns(EntityId victim);
  void hand_over_releases();
  void plant_flags(const std::vector<EntityId>& wave);
  void collect_dying_bodies(const std::vector<EntityId>& wave);
  void release(PendingSpawn spawn);
  // Hero abilities: soul runs, the unit a slap or throw landing takes, a warp's target and a
  // unit put down as a building would be.
  void soul_pass();
  Vec2 soul_offset(std::int32_t r, std::int32_t angle) const;
  bool soul_point_refused(Vec2 p, std::int32_t r) const;
  std::optional<EntityId> pick_nearest(std::uint32_t centre, std::int32_t reach,
                                       std::span<const EntityId> picked) const;
  std::optional<EntityId> warp_target(std::uint32_t hero) const;
  Vec2 building_point(Team team, std::int32_t x, std::int32_t y, std::int32_t relative_x, std::int32_t relative_y,
                      std::uint16_t unit) const;
  void materialise_released();
  // The ghosts of the wave's evolved dead; the guards and ghosts due this tick, released before
  // the release list is created and claimed by their runs after.
  void record_rage_ghosts(const std::vector<EntityId>& wave);
  void release_due_runs();
  void claim_due_runs();
  // An evolved army's deaths: spectrals asked for, a general's spectrals joining its wave; and the
  // spectrals made after the last wave.
  void army_deaths(std::vector<EntityId>& wave);
  void army_spectrals();
  // The copies the tick's evolved hits earned, made where their groups have room, and the upkeep
  // of the evolution board's groups and shooters; where such a copy goes from a hitter's point.
  void evo_copies();
  Vec2 evo_copy_point(std::int32_t x, std::int32_t y, Team side) const;
  // The Projectile phase's outcomes that leave units: queued by their rules, never created here.
  void apply_landing_spawns(std::span<const LandingSpawn> records);
  void apply_point_spawns(std::span<const PointSpawn> records);
  // The members of the containers whose fuse ended, laid around their burst points.
  void apply_fuse_releases(std::span<const FuseRelease> records);
  // Where a container's sliding members stop around the point it fell on; empty without a slide.
  std::vector<Vec2> spread_points(Team team, Vec2 at, const DeathSpawnShape& shape, std::int32_t radius) const;
  // Copies of the units a Clone hit, held and sliding apart; none for a mark whose unit is gone.
  void materialise_clones(std::span<const CloneMark> marks);
  // Troops made during the tick's event phases take their first target, attack and move step.
  void first_update(std::span<const std::uint32_t> slots, bool apart, std::span<const move16402::Blocker> blockers,
                    std::span<const move16402::Body> dying);

  // --- buff slots, stuns, the Status phase's steps and transforms (src/status/) -------------
  // Puts one buff on the live unit in `slot`; true when the buff is a full stop, which the
  // caller lands as a stun of its time (also when the buff found no free slot).
  bool apply_buff(std::uint32_t slot, const BuffHit& hit);
  void land_stun(std::uint32_t slot, std::int32_t ms);
  // Runs down every live unit's stun, parry, grounding, buffs and enchant by one tick.
  void tick_status_timers();
  void buff_pulse_pass();
  void land_buff_heals();
  // Empties the buff slots whose area no longer holds them.
  void release_source_bound_buffs();
  void collect_area_buffs();
  bool carries_own_ability_buff(std::uint32_t slot) const;
  EffectSource effect_source(std::uint32_t slot) const;
  void fire_scheduled();
  void hero_button_upkeep();
  // Hero-ability runs: the Status-phase passes, in their phase order, and the Resolve-phase
  // passes (tethers first; flags and tombs once the death queue is set).
  // Evolution runs of the Status phase: barrel drops before the lifts, falls after the quests;
  // the late fall transforms of the Path arm.
  void barrel_pass();
  void fall_pass();
  void late_falls();
  void lift_pass();
  void quest_pass();
  void magic_pass();
  void siege_pass();
  void lane_pass();
  void ramp_pass();
  void ramp_grace_walk();
  std::int32_t ramp_grace_set(std::uint32_t slot, std::int32_t grace_ms) const;
  void reroll_pass();
  void dismount_pass();
  void tomb_status();
  void tether_pulses();
  void flag_pass();
  void tomb_resolve();
  void join_death_queue(EntityId id);
  // Evolution runs of the Resolve phase: soul heals once the hits land, kill buffs once the
  // death queue is set, attack areas after the shield blasts, rage ghosts after the tombs and
  // army waves last.
  void evo_soul_heals();
  void evo_kill_buffs();
  void evo_attack_areas();
  void rage_ghost_pass();
  void army_waves();
  // An evolved attacker's hit books the runs above: its attack area and its kill pair.
  void note_resolve_runs(std::uint32_t attacker, EntityId target, const EvoDef& evo);
  // --- evolved hits (src/combat/evo_hits.cpp) ------------------------------------------------
  // Resolve takes the sequential strikes' struck and shield-broken units into its own lists.
  void fold_strikes();
  // Each listed unit still standing gets its evolution's first-hit buff once in its life; the
  // listed units' shield blasts go off where they stand. Both consume their list.
  void first_hit(std::vector<EntityId>& units);
  void release_blasts(std::vector<EntityId>& units);
  // An evolved form's books of one hit (src/combat/evo_after_fire.cpp): the shots of this
  // attack start at first_shot; reveal_before is the attacker's reveal tick before the hit.
  void evo_after_fire(std::uint32_t attacker, EntityId target, const CardDef& def, std::size_t first_shot,
                      std::uint32_t reveal_before);
  void ghost_pair(std::uint32_t attacker, EntityId target, const CardDef& def, std::uint32_t reveal_before);
  // Every `every`-th hit queues an uppercut run on a troop victim.
  void count_uppercut(std::uint32_t attacker, EntityId victim, const UppercutDef& block);
  // A duplicating form's group counts the hit and asks for a copy on every `hits_per_copy`-th.
  void evo_copy_hit(std::uint32_t attacker, const DuplicationDef& dup);
  void run_lifetimes();
  void kamikaze_drain();
  void wake_kings();
  void rebind_unit(std::uint32_t slot, std::uint16_t into, bool reset_target);
  // Changes or schedules the units (all, or the listed slots) whose hitpoints crossed their
  // row's threshold.
  void health_triggers(std::optional<std::span<const std::uint32_t>> only);
  void release_hook_on(std::uint32_t victim, EntityId holder);

  // --- deploy: checks, placement, plays and presses (src/deploy/) ----
  // The card database behind the card facts; the deploy path reads whole definitions.
  const CardDb& db() const;
  const CardDef& def_of(std::uint16_t row) const;
  // The reason code of one command (team, slot as the caller gave them).
  std::uint8_t check_deploy(std::uint64_t team, std::int64_t slot, std::int32_t x, std::int32_t y) const;
  std::expected<void, DeployError> check_deploy_slot(Team team, std::size_t slot, Vec2 tap) const;
  std::expected<PlayResolution, DeployError> resolve_play(Team team, std::size_t slot) const;
  // Per hand slot the cost of playing it now, -1 where no play resolves.
  std::array<std::int32_t, 4> hand_costs(Team team) const;
  std::vector<Rect> enemy_tower_rects(Team team) const;
  DeployRule deploy_rule(std::uint16_t card) const;
  std::optional<Vec2> clamp_to_legal_edge(Team team, std::uint16_t card, Vec2 tap) const;
  bool bridge_into_open_lane(Team team, std::uint16_t card, Vec2 tap) const;
  // The side's level for a card: its deck position's level, else the side's card level.
  std::int32_t deck_level(Team team, std::uint16_t card) const;
  bool play_game_over() const;

  std::optional<BuildingPlacement> building_placement(Team team, std::uint16_t card, Vec2 tap) const;
  Vec2 resolve_point_with(Team team, std::uint16_t card, Vec2 tap, bool line) const;
  bool fits_box(const Rect& box, Team team, Territory rule) const;
  bool overlaps_building_box(const Rect& box) const;
  BuildingPlacement building_box_of(std::uint32_t slot) const;

  // The members a deploy lays at an already placed point, in creation order.
  std::vector<PendingSpawn> formation_members(Team team, std::uint16_t card, std::int32_t level, Vec2 at) const;
  std::optional<std::pair<std::int32_t, std::int32_t>> ground_y_range(Team team, std::uint16_t card,
                                                                      std::int32_t x) const;

  // Applies an accepted play: parks it behind the command delay or carries it out.
  std::expected<Vec2, DeployError> deploy_slot(Team team, std::size_t slot, Vec2 tap);
  std::vector<PendingCommand> pending_of_team(Team team) const;

  // Ability buttons. A press is kept by its button (0 to 2); a slot counts the hand first, so
  // button b is slot b + the hand's length.
  // The side's buttons as (card, form): heroes by their hero form, then champions.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> button_list(Team team) const;
  std::optional<std::uint16_t> button_form(Team team, std::size_t button) const;
  std::optional<std::uint16_t> button_card(Team team, std::size_t slot) const;
  std::optional<std::size_t> hero_for_button(Team team, std::uint16_t form) const;
  // The hero entry a press of the form would use, or why its button is not ready.
  std::expected<std::size_t, DeployError> press_ready(Team team, std::uint16_t form) const;
  std::expected<void, DeployError> check_press(Team team, std::size_t button) const;
  std::expected<EntityId, DeployError> press_button(Team team, std::size_t button);
  std::vector<AbilityButton> ability_buttons(Team team) const;
  // The hero's hold, route and recharge as its ability starts; the starts the Status phase left
  // for after the move.
  void start_ability(std::uint32_t slot, std::uint32_t generation);
  void start_late_casts();
  // A new unit's ramp run, its ability's set-up records and its hero button entry.
  std::expected<void, std::string> ability_unit_created(EntityId id, Vec2 at, bool fresh);
  void register_hero(EntityId id);
  // The Status phase's pressed abilities: the heroes whose dash counts as ended, and the drain
  // step of one scheduled entry.
  std::vector<EntityId> scheduled_ability_filter() const;
  bool hero_may_start(std::uint32_t slot, std::span<const EntityId> dash_ended) const;
  bool mid_jump(std::uint32_t slot) const;

  // --- ability effects (src/status/ability_fire.cpp) -----------------------------------------
  // The effect of the hero's ability goes off: its buffs, units, spells and run records.
  void fire_ability(std::uint32_t slot, std::uint32_t generation);

  // The tick's delayed-command drain calls these; a refusal is its reason code.
  std::expected<Vec2, std::uint8_t> play_card(Team side, std::size_t slot, Vec2 pos);
  std::expected<std::pair<std::int32_t, std::int32_t>, std::uint8_t> press(Team side, std::uint64_t button);

  // --- snapshot: the state hash, save and load (src/snapshot/) -------------------------------
  // FNV-1a 64 of the battle's fixed byte stream; `format3` selects the older layout that a
  // state migrated from a format-3 snapshot is checked with.
  std::uint64_t state_hash(bool format3) const;
  // The whole battle as snapshot text (compact JSON, format 20).
  std::string save() const;
  // A new battle read from snapshot text against the card database and arena it runs on, or the
  // refusal. `known`, when it is the battle core's view of the database the snapshot runs on,
  // is taken instead of a new one.
  static std::expected<BattleState, std::string> load(std::string_view text, std::shared_ptr<const CardDb> db,
                                                      Arena arena, std::shared_ptr<const CoreCards> known = nullptr);

  // --- movement (src/path/, src/move/) -------------------------------------------------------
  // Rebuilds the building lists of both frames and their digests.
  void build_obstacles();
  // The unit's walking speed this tick (subtiles per tick) and its own tick length (ms), as its
  // buffs and its charge change them.
  std::int32_t effective_speed(std::uint32_t slot) const;
  std::int32_t buffed_tick_ms(std::uint32_t slot) const;
  // The 16.402 move pass: every troop of the list (all when none) planned and moved in creation
  // order; the displacements go to the scratch's path steps. others lose their body for this
  // call, blockers are met by avoidance only, dying are the bodies of units dying this tick.
  void phase_path16402_for(std::optional<std::span<const std::uint32_t>> slots, std::span<const std::uint32_t> others,
                           std::span<const move16402::Blocker> blockers, std::span<const move16402::Body> dying);
  // The effect drain and its pieces: whether an effect may land on the unit (hidden_too for a
  // buff that reaches hidden units), whether a hook may take the victim, the end of a thrower's hook, and
  // the hit tick's ladder step.
  void apply_effects();
  bool effect_reaches(std::uint32_t slot, std::uint32_t generation, bool hidden_too) const;
  bool may_affect(bool buildings_too, std::uint32_t thrower, std::uint32_t victim) const;
  void release_hook(std::uint32_t slot);
  // The hook thrower's Attack-phase step: aims, loads and throws; true while the hook keeps it busy.
  bool launch_hook(std::uint32_t slot, bool may_start);
  void throw_hook(const CardDb& db, std::uint32_t slot, EntityId victim);
  // Drags hooked victims to their throwers and pulls throwers to hooked buildings (the Move phase).
  void step_hook_drags();
  // A thrower let go by its drag: its first hit lands on the next tick.
  void prime_after_release(std::uint32_t slot);
  void ladder_step_now(std::uint32_t slot, bool turn);
  // Where unit `slot` displaced to `to` rests (spell::settle); a stalled walker passes its own
  // buildings and towers there as it does when it walks.
  Vec2 settled(std::uint32_t slot, Vec2 to) const;
  // Carries every running knock slide one tick further (the Move phase's second step).
  void step_knock_slides();
  // Puts every attached rider on its mount (the Move phase's first step).
  void carry_riders();
  // --- hero runs of the Path and Move arms (src/path/hero_runs.cpp, src/move/hero_moves.cpp) --
  // Dash chains, spins and warps take their next phase before any unit moves.
  void chain_pass();
  // The champion's own target when a seeking chain that runs to it would dash now: a live foe
  // within the dash's reach.
  std::optional<EntityId> chain_dash_at(std::uint32_t slot, const effect::DashChain& chain) const;
  void spin_seek();
  void warp_pass();
  // The ability effect of a live run owner's card, or null when it is of another kind.
  template <class Effect>
  const Effect* run_effect(EntityId id) const;
  // Puts an ability's buff on a run's unit, landing it as a stun when it is a full stop.
  void put_run_buff(std::uint32_t slot, const BuffApply& b);
  // Relocations, guard charges and dismount hops, after the Move phase.
  void magic_relocations();
  void guard_moves();
  void dismount_hops();
  void charge_guard(GuardRun& r, const GuardDef& guard);
  void release_dismount_mount(DismountRun& r, const DismountDef& hop);
  const AbilityDef* card_ability(std::uint16_t card) const;
  // A unit's point the given millitiles ahead on its side's forward, as a scheduled point.
  Vec2 hero_point_ahead(std::uint32_t slot, std::int32_t millitiles) const;
  // The direction a knock takes when its source sits on the unit itself.
  std::optional<Vec2> knock_zero_dir(std::uint32_t slot, Team caster) const;
  // Elixir producers pay their owners (the Move phase's last step).
  void mana_pass();
  // Chargers gain or lose run-up from this tick's walk or ladder step; the run-up a charging
  // unit needs to be charged, at least 1.
  void charge_pass();
  std::int32_t charge_need(std::uint32_t slot) const;
  // Arms a knockback ladder away from src (native units); false when refused or nothing to arm.
  bool arm_ladder(std::uint32_t slot, Vec2 src, std::int32_t strength, Team caster, bool refused);
  // --- evolution passes of the Move phase (src/move/snipe_pass.cpp, src/move/evo_passes.cpp) --
  // On the tick's final points: snipers aim far ahead, spears count down and take their mode,
  // rams strike what their charge runs through, stage counts decay and winds pulse.
  void snipe_pass();
  void spear_pass();
  void ram_pass();
  void stage_pass();
  void wind_pass();
  // x scaled by the strongest speed-up and the strongest slow in the unit's buff slots.
  std::int64_t buff_composed(std::uint32_t slot, std::int64_t x) const;

  // --- targeting and combat (src/target/, src/combat/) --------------------------------------
  // The Target phase over every unit (no list) or the listed slots; shot_count bounds the shots
  // counted for the doomed set.
  void phase_target_with(std::optional<std::span<const std::uint32_t>> slots, std::size_t shot_count);
  // Under the sequential strike order: each attacking unit, in creation order, decides its
  // target and runs its attack cycle.
  void phase_target_attack_sequential(std::optional<std::span<const std::uint32_t>> slots, std::size_t shot_count);
  void phase_attack_for(std::optional<std::span<const std::uint32_t>> slots);
  void hide_pass(std::vector<std::uint32_t>& list);

  // --- evolved forms: the runs a unit opens in the Spawn phase, surfacing rings ---------------
  // The group each side took in one Spawn phase, taken at its first evolved member.
  using SpawnGroups = std::array<std::optional<std::uint32_t>, 2>;
  std::uint32_t spawn_group(Team team, SpawnGroups& groups);
  // Opens the run records of the evolved unit just made from the entry, and lays its barrage.
  void evo_created(const PendingSpawn& e, std::uint32_t slot, SpawnGroups& groups);
  void lay_barrage(const PendingSpawn& e, std::uint32_t slot, const BarrageDef& barrage);
  // Grows every surfacing ring by a tick and hits the enemies it reaches for the first time.
  void ring_pass();
  // Expires taunts and spreads the live taunt areas.
  void taunt_pass();
  // The nearest enemy ground troop within radius of the source, skipping the excluded units.
  std::optional<EntityId> nearest_enemy_within(std::uint32_t source, std::int32_t radius,
                                               std::span<const EntityId> excluded) const;
  // The same search for the hero abilities that see invisible units too: the nearest enemy
  // ground troop within radius of the unit at slot, equal distances to the one created first.
  std::optional<EntityId> enemies_within(std::uint32_t slot, std::int32_t radius,
                                         std::span<const EntityId> exclude) const;
  // Parry and reflection: the attacker's direct hits on parrying units are noted, and the
  // pass answers one per parrying unit; a reflecting unit hurts the melee attacker in reach.
  void note_parry(std::uint32_t attacker, std::size_t first_hit);
  void parry_pass();
  void reflect_melee_hit(std::uint32_t attacker, EntityId target);
  // The attacker's recoil away from its target after a hit.
  void recoil(std::uint32_t attacker, EntityId target, const CardDef& def);
  // --- evolved fire of the Attack phase (src/combat/phase_attack.cpp) -----------------------
  // An evolved stage counter's record takes the tick its swing starts.
  void mark_stage(std::uint32_t slot);
  // --- evolved runs of the Projectile phase (src/combat/evo_projectile.cpp) -----------------
  // Uppercut victims pushed along their ladder and pinned; true when a victim moved.
  bool uppercut_pass();
  bool uppercut_step(UppercutRun& run, std::int32_t tick_ms, bool& moved);
  // The dart poison runs: stepped once a tick, a stack added by a dart that hit `unit`.
  void poison_pass();
  void poison_step(PoisonRun& run);
  void add_poison_stack(EntityId unit, Team team, std::uint16_t card, std::int32_t level);
  // --- cages and nets of evolved forms (src/combat/cage_pass.cpp, net_pass.cpp, src/spawn/cage_release.cpp)
  // A unit of an evolved cage gets its run, free from the start.
  void open_cage_run(EntityId id, std::uint16_t card, Vec2 at);
  // Every cage grabs, drags, hides and wears down its captive; the grid is rebuilt when one moved.
  void cage_pass();
  // The net throwers' runs: a held target in range is netted after the cast time.
  void net_pass();
  // A dying cage lets its captive go; a dying unit of an evolved soul drainer may open a gate.
  void cage_release(EntityId dying);
  void soul_drain_gate(EntityId dying);
  // Whether the unit is a released captive still in its hold, which the move pass leaves standing.
  bool freed_captive_held(std::uint32_t slot) const;
  // --- the Attack phase's share of hero abilities (src/combat/hero_attack.cpp) ---------------
  // Whether a run holds the unit out of its attack cycle: a dash chain about to dash or past its
  // wait, a begun spin, a lift past its turn, a warp still on its way.
  bool run_holds_attack(std::uint32_t slot) const;
  // Whether the unit is a casting hero whose ability keeps its target while its hold lasts.
  bool casting_keeps_target(std::uint32_t slot, const CardDef& def) const;
  // A swing's start and every hit: a siege form takes its near or far entry, a ramp keeps its
  // grace and puts on the buff of its stage.
  void on_attack_start(std::uint32_t slot);
  // The hero books of a hit: a levelling quest fills; then a warp strike marks this attack's
  // shots (those from first_shot on) and a ramp climbs a stage.
  void quest_hit(std::uint32_t slot, const CardDef& def);
  void strike_and_ramp_hit(std::uint32_t slot, const CardDef& def, std::size_t first_shot);
  // Lands at once the buffered hits from index first on, taking them out of the buffer.
  void land_hits_from(std::size_t first);
  // Resolve's landing of the damage buffer: summed per unit, reduced, then off shield or hp;
  // per side whether its king tower was struck. The live units then below 1 hitpoint replace
  // `dead`, in slot order.
  std::array<bool, 2> land_buffered_hits(std::vector<EntityId>& dead);
  // The death blow of a dying unit (the Reap phase's wave step).
  void land_death_blow(EntityId dying);
  // Enchanters: their clocks and looks (the Spawn phase's last step), one look, and the bolts of
  // the picks whose launch delay ran out (the Projectile phase's first step).
  void enchant_pass();
  void enchant_look(std::uint32_t slot, const EnchantDef& block);
  void launch_due_enchants();
  // Ticks from a pick to its launch.
  static std::int32_t enchant_launch_ticks(EnchantLaunchDelay arm, std::int32_t buff_delay_ms, std::int32_t tick_ms);
  // Hero runs of the Projectile phase (src/combat/throw_pass.cpp, slap_pass.cpp, spin_pass.cpp).
  // A throw or slap steps one run and answers whether it stays; `created` and `moved` are set
  // when it put a unit down or moved one, so the phase rebuilds the grid once after the pass.
  bool throw_pass(ThrowRun& run, bool& created);
  bool throw_target_filter(Team thrower, std::uint32_t slot) const;
  bool slap_pass(SlapRun& run, bool& moved);
  void spin_pass();
  // A spin's end: the hero lets go of the spin's buffs and, once it has begun, of its target and
  // its swing.
  void let_go_of_spin(std::uint32_t hero, const effect::SpinChain& spin, bool began);
  // Units whose card has an idle buff: when it comes back, and its area's pulses (Resolve's last step).
  void idle_buff_pass();
  // The card database when the battle runs on one; a summary assembled by hand has none, and
  // then no unit fights.
  // Read by every pass and, in the move pass, once per unit: inline.
  const CardDb* combat_db() const { return cards ? cards->db.get() : nullptr; }

  void rebuild_grid() { grid.refresh(ents); }
  const CoreCard& card_of(std::uint16_t row) const { return cards->card(row); }
  std::int64_t now_ms() const;
};

// The crown-tower hitpoint (or damage) percent at a level on a calibration's compound ladder.
std::expected<std::int32_t, std::string> tower_ladder_percent(const Calib& calib, EntityKind kind, std::int32_t level,
                                                              const TowerPercents& rates);
// Whether both crown towers' ladders hold at a tower level, or which rate takes one past 32 bits:
// "combat.KING_DAMAGE_PERCENT_PER_LEVEL.value = 706 overflows the KingTower damage ladder".
std::expected<void, std::string> tower_ladders_fit(const Calib& calib, std::int32_t level);

constexpr std::size_t side_index(Team t) { return static_cast<std::size_t>(t); }
constexpr Team other_side(Team t) { return t == Team::Blue ? Team::Red : Team::Blue; }

}  // namespace kobrant
