// Upkeep: the two steps of the hp-drain tie-break, one tick of elixir, and the deploy countdown
// under the legacy order.
#include <algorithm>

#include "state/battle_state.hpp"

namespace kobrant {

namespace {
// The board is cleared 100 ms into the tie-break and the drain starts 3350 ms into it.
constexpr std::int64_t kTiebreakClearMs = 100;
constexpr std::int64_t kTiebreakDrainStartMs = 3350;
}  // namespace

std::int32_t BattleState::tiebreak_drain_step(std::int32_t h) {
  if (h >= 1000) return 50;
  if (h >= 500) return 40;
  if (h >= 200) return 20;
  if (h >= 21) return 10;
  return 1;
}

void BattleState::phase_upkeep() {
  const std::int64_t now = now_ms();
  if (calib.overtime_tiebreak == OvertimeTiebreak::ClientHpDrain && overtime && !decided(outcome)) {
    const std::int64_t overtime_end =
        checked_mul(checked_add(std::int64_t{calib.regular_time_s}, std::int64_t{calib.overtime_s}), std::int64_t{1000});
    // Each step falls on the first tick at or past its time: at some tick lengths none lands on it.
    const auto first_tick_at = [&](std::int64_t at) {
      return now >= at && checked_sub(now, std::int64_t{calib.tick_ms}) < at;
    };
    if (first_tick_at(checked_add(overtime_end, kTiebreakClearMs))) tiebreak_clear();
    const std::int64_t drain_start = checked_add(overtime_end, kTiebreakDrainStartMs);
    if (now >= drain_start) {
      // After the first drain tick, level weakest towers hold the drain.
      if (first_tick_at(drain_start) || !weakest_towers_level()) tiebreak_drain();
    }
  }

  // Elixir.
  std::int64_t gain = 0;
  const std::size_t r = rate_index();
  if (r == 2) {
    gain = checked_div(checked_mul(checked_mul(std::int64_t{calib.tick_ms}, std::int64_t{calib.max_mana}), mana_unit),
                       std::int64_t{calib.mana_regen_ms_3x});
  } else {
    gain = mana_rate[r];
  }
  const std::int64_t cap = checked_mul(std::int64_t{calib.max_mana}, mana_unit);
  for (PlayerState& p : players) p.mana = std::min(checked_add(p.mana, gain), cap);

  if (calib.tick_order == TickOrder::LegacyMoveBeforeAttack) deploy_countdown();
}

void BattleState::tiebreak_clear() {
  auto& keep = scratch.wave;
  keep.clear();
  for (const auto& side : towers)
    for (const auto& t : side)
      if (t) keep.push_back(*t);
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s]) continue;
    const EntityId id = ents.id_of(s);
    if (std::find(keep.begin(), keep.end(), id) == keep.end()) ents.remove(id);
  }
  keep.clear();
  projectiles.clear();
  spells.clear();
  spawn_queue.clear();
  released.clear();
  death_queue.clear();
  scheduled.clear();
  evo = EvoBoard{};
  hero_units.clear();
  chains.clear();
  throws.clear();
  spins.clear();
  lifts.clear();
  quests.clear();
  falls.clear();
  taunts = TauntBoard{};
  warps = WarpBoard{};
  slaps = SlapBoard{};
  deflects.clear();
  ladder_asks.clear();
  for (PendingCommand& c : commands) {
    CommandRun run;
    run.routine = std::holds_alternative<AbilityCommand>(c.kind) ? RunRoutine::Press : RunRoutine::Play;
    run.reason = static_cast<std::uint8_t>(RunRefusal::GameOver);
    run.command = std::move(c);
    run_log.push_back(std::move(run));
  }
  commands.clear();
  rebuild_grid();
}

void BattleState::tiebreak_drain() {
  auto& slots = scratch.tower_slots;
  slots.clear();
  for (const auto& side : towers)
    for (const auto& t : side)
      if (t && ents.is_live(*t)) slots.push_back(t->index);
  if (slots.empty()) return;
  std::int32_t lowest = ents.hp[slots.front()];
  for (const std::uint32_t s : slots) lowest = std::min(lowest, ents.hp[s]);
  const std::int32_t step = tiebreak_drain_step(lowest);
  // A tower drained to 0 stays on the board until Reap settles it.
  for (const std::uint32_t s : slots) ents.hp[s] = std::max(checked_sub(ents.hp[s], step), 0);
  slots.clear();
}

}  // namespace kobrant
