// The tick driver: the head settles delayed commands and hands, the body runs the phases of the
// order the calibration selects, and the counter moves on last.
#include "state/battle_state.hpp"

#include "combat/row_marks.hpp"
#include "spell/step.hpp"

#include <algorithm>

namespace kobrant {

namespace {

// Whether a live unit hangs on a hook: the drag pass moves or frees no other.
bool any_hooked(const Entities& ents) {
  // Scans every slot up to the current count and ORs the test in, so the result is true when at
  // least one alive slot has a hooked_by value, and false on an empty table.
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto hooked_by = ents.hooked_by.view(n);
  bool any = false;
  for (std::size_t s = 0; s < n; ++s) any |= alive[s] && hooked_by[s].has_value();
  return any;
}

}  // namespace

// Milliseconds at the start of the current tick, taken in 64 bits: tick 100 at a 50 ms tick gives
// 5000.
std::int64_t BattleState::now_ms() const {
  return checked_mul(static_cast<std::int64_t>(tick), static_cast<std::int64_t>(calib.tick_ms));
}

// Once the outcome is decided, each call returns at once and the tick no longer advances. run_log
// is emptied first, so it holds only this tick's delayed command results, and both start-of-tick
// snapshots are taken before any phase can move a unit.
void BattleState::tick_once() {
  if (decided(outcome)) return;
  run_log.clear();
  run_due_commands();
  refill_hands();
  note_mount_facings();
  note_first_looks();
  for (const Phase p : tick_phases(calib.tick_order)) {
    run_phase(p);
  }
  // Advancing last keeps tick, and so now_ms, the same for every step of this tick.
  tick = checked_add(tick, 1u);
}

void BattleState::run_phase(Phase phase) {
  switch (phase) {
    case Phase::Upkeep: return phase_upkeep();
    case Phase::Status: return phase_status();
    case Phase::Spawn: return phase_spawn();
    case Phase::Target: return phase_target();
    case Phase::Path: return path_arm();
    // Move runs the unit walk, then magic relocations, guard moves and dismount hops, in this
    // order within the one phase.
    case Phase::Move:
      phase_move();
      magic_relocations();
      guard_moves();
      return dismount_hops();
    case Phase::Attack: return phase_attack();
    case Phase::Projectile: return phase_projectile();
    case Phase::Resolve: return phase_resolve();
    case Phase::Reap: return phase_reap();
    case Phase::Judge: return phase_judge();
  }
  internal_failure("unknown tick phase");
}

void BattleState::run_due_commands() {
  if (commands.empty()) return;
  // Entries due now leave the queue in order; later ones keep their places.
  std::vector<PendingCommand> due;
  // A stable compaction: due entries are moved out in queue order while the rest slide down over
  // them, and the resize drops the moved-from tail. With dues 3, 7, 2 at tick 5, the first and
  // third run in that order and the queue keeps only the 7.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (commands[i].due <= tick) {
      due.push_back(std::move(commands[i]));
    } else {
      if (kept != i) commands[kept] = std::move(commands[i]);
      ++kept;
    }
  }
  commands.resize(kept);
  for (PendingCommand& c : due) {
    CommandRun run;
    // The flag is set only around the press or play_card call of one command and is cleared before
    // the next.
    running_delayed = true;
    if (const auto* ability = std::get_if<AbilityCommand>(&c.kind)) {
      run.routine = RunRoutine::Press;
      auto r = press(c.team, ability->button);
      if (r) {
        run.ok = true;
        run.a = r->first;
        run.b = r->second;
      } else {
        run.reason = r.error();
      }
    } else {
      const auto& deploy = std::get<DeployCommand>(c.kind);
      run.routine = RunRoutine::Play;
      const auto& hand = players[side_index(c.team)].hand;
      std::optional<std::size_t> slot;
      // At most kHandSize slots are searched. A card held twice plays from the lowest slot, and a
      // missing card is logged as NotInHand without play_card being called.
      for (std::size_t s = 0; s < hand.size() && s < kHandSize; ++s) {
        if (hand[s] == deploy.card) {
          slot = s;
          break;
        }
      }
      if (!slot) {
        run.reason = static_cast<std::uint8_t>(RunRefusal::NotInHand);
      } else {
        auto r = play_card(c.team, *slot, deploy.pos);
        if (r) {
          run.ok = true;
          run.a = r->x;
          run.b = r->y;
        } else {
          run.reason = r.error();
        }
      }
    }
    running_delayed = false;
    run.command = std::move(c);
    run_log.push_back(std::move(run));
  }
}

// Picks 0, 1 or 2 as an index into the per-rate tables. In regular time it is 1 once the remaining
// time is at most the speed-up window: with 180 s regular time and a 60 s window, now 120000 ms
// gives 1 and 119950 ms gives 0. In overtime it is 1, or 2 once overtime has lasted the triple
// delay and a triple regen period above zero is set.
std::size_t BattleState::rate_index() const {
  const std::int64_t now = now_ms();
  const std::int64_t regular_end = checked_mul(std::int64_t{calib.regular_time_s}, std::int64_t{1000});
  if (overtime) {
    if (calib.mana_regen_ms_3x > 0 &&
        checked_sub(now, regular_end) >=
            checked_mul(std::int64_t{calib.mana_triple_after_overtime_s}, std::int64_t{1000}))
      return 2;
    return 1;
  }
  return checked_sub(regular_end, now) <= checked_mul(std::int64_t{calib.mana_speed_up_remaining_s}, std::int64_t{1000})
             ? 1
             : 0;
}

// Each player's timer falls by one tick length, floored at zero. At zero, the first empty slot
// takes the queue front and the timer restarts with the current rate's period, so at most one card
// per player enters per tick. With no empty slot or an empty queue, the timer stays at zero and
// the next tick tries again.
void BattleState::refill_hands() {
  const std::int32_t period = calib.hand_refill_ms[rate_index()];
  for (PlayerState& p : players) {
    p.refill_ms = std::max(checked_sub(p.refill_ms, calib.tick_ms), 0);
    if (p.refill_ms != 0) continue;
    for (std::uint16_t& slot : p.hand) {
      if (slot != kEmptyHandSlot) continue;
      if (p.queue.empty()) break;
      slot = p.queue.front();
      p.queue.erase(p.queue.begin());
      p.refill_ms = period;
      break;
    }
  }
}

// Records each live arc-attached mount that has an alive rider, once per slot and generation
// however many riders it carries. With a combat table present, the scan is skipped unless its live
// row marks include kArcMount. Without one it always runs, and a skip leaves the list empty.
void BattleState::note_mount_facings() {
  auto& out = scratch.mount_facings;
  out.clear();
  if (combat_db() != nullptr && !(live_row_marks(*this) & row_marks::kArcMount)) return;
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto attached_to = ents.attached_to.view(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!alive[s] || !attached_to[s] || !ents.is_live(*attached_to[s])) continue;
    const EntityId mount = *ents.attached_to[s];
    if (!card_of(ents.card[mount.index]).attach_on_arc) continue;
    bool listed = false;
    for (const MountFacing& m : out) listed = listed || (m.slot == mount.index && m.generation == mount.generation);
    if (!listed) out.push_back(MountFacing{mount.index, mount.generation, ents.facing[mount.index]});
  }
}

void BattleState::note_first_looks() {
  auto& out = scratch.first_looks;
  out.clear();
  if (calib.life_state_first_look_aim != LifeStateFirstLookAim::StartOfTickOnFirstWave) return;
  if (combat_db() != nullptr && !(live_row_marks(*this) & row_marks::kSpawns)) return;
  bool any = false;
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto card = ents.card.view(n);
  const CoreCards::Rows rows = cards->rows();
  // Stops at the first alive unit whose card has an action delay and that is in life state 0 with
  // a delay at or below zero, or in life state 1 with its life time used up.
  for (std::uint32_t s = 0; s < n && !any; ++s) {
    if (!alive[s]) continue;
    const auto& delay = rows[card[s]].life_state_action_delay_ms;
    if (!delay) continue;
    any = (ents.life_state[s] == 0 && *delay <= 0) || (ents.life_state[s] == 1 && ents.life_ms[s] <= 0);
  }
  if (!any) return;
  // Once such a unit exists, every alive slot's position is stored with its generation, not only
  // that unit's.
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (ents.alive[s]) out.push_back(FirstLook{s, ents.generation[s], ents.pos[s]});
  }
}

void BattleState::path_arm() {
  // Start values: the effect drain puts a combo-pushed unit's clocks and offset back to these.
  const std::size_t n = ents.slot_count();
  scratch.path_start_clocks.resize(n);
  scratch.path_start_offsets.resize(n);
  const auto stomp_clock = ents.stomp_clock.view(n);
  const auto move_ticks = ents.move_ticks.view(n);
  const auto avoid_offset = ents.avoid_offset.view(n);
  for (std::size_t s = 0; s < n; ++s) {
    scratch.path_start_clocks[s] = {stomp_clock[s], move_ticks[s]};
    scratch.path_start_offsets[s] = avoid_offset[s];
  }
  scratch.chain_ended.clear();
  chain_pass();
  spin_seek();
  warp_pass();
  spell::path_phase_evolved_step(*this);
  late_falls();
  phase_tunnel();
  // With this model and search pair, build_obstacles and the frame planners below never run.
  if (calib.path_model == PathModel::Oracle2026 && calib.path_search == PathSearch::Client16402) {
    // The 16.402 pass plans and moves each unit in creation order: the whole move.
    phase_path16402_for(std::nullopt, {}, {}, {});
    return;
  }
  build_obstacles();
  if (calib.path_model == PathModel::Oracle2026)
    phase_path_2026();
  else
    phase_path();
}

void BattleState::phase_move() {
  // Under the 16.402 arm its pass already ran the ladders, contact and water unit by unit.
  const bool frame_planned = calib.path_model != PathModel::Oracle2026 || calib.path_search != PathSearch::Client16402;
  carry_riders();
  step_knock_slides();
  if (frame_planned) step_pushback_ladders();
  if (any_hooked(ents)) step_hook_drags();
  if (frame_planned) track_stalls();
  walk_planned(frame_planned);
  if (frame_planned) separate_units();
  charge_pass();
  if (!warps.ramps.empty()) ramp_grace_walk();
  if (!evo.snipers.empty()) snipe_pass();
  if (!evo.spears.empty()) spear_pass();
  if (!evo.rams.empty()) ram_pass();
  if (!evo.stages.empty()) stage_pass();
  if (!evo.winds.empty()) wind_pass();
  if (!scratch.late_casts.empty()) start_late_casts();
  if (calib.tick_order != TickOrder::LegacyMoveBeforeAttack) deploy_countdown();
  spawner_passes(SpawnerEmissionTiming::MovePhaseImmediate);
  // Unlike the snapshot passes, the mana pass needs a combat table to exist and to mark mana
  // collection.
  if (combat_db() != nullptr && (live_row_marks(*this) & row_marks::kManaCollect)) mana_pass();
}

}  // namespace kobrant
