// The hero runs the Path phase advances before any unit moves: dash chains pick and drop their
// targets, spins seek their next victim, warps grow their step. The moves themselves are the
// move pass's.
#include <algorithm>
#include <limits>

#include "card/card_db.hpp"
#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "fixed/ticks.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

// Looks up the ability effect of type Effect on the unit's card. It returns null when there is no
// card database, the unit is not live, the card has no ability, or the ability holds another kind
// of effect.
template <class Effect>
const Effect* BattleState::run_effect(EntityId id) const {
  const CardDb* cdb = combat_db();
  if (!cdb || !ents.is_live(id)) return nullptr;
  const auto& ability = cdb->card(ents.card[id.index]).ability;
  return ability ? std::get_if<Effect>(&ability->effect) : nullptr;
}
// These explicit instantiations cover the three run kinds the passes below look up.
template const effect::DashChain* BattleState::run_effect<effect::DashChain>(EntityId) const;
template const effect::SpinChain* BattleState::run_effect<effect::SpinChain>(EntityId) const;
template const effect::Warp* BattleState::run_effect<effect::Warp>(EntityId) const;

// Aims the buff at the unit itself. When apply_buff returns true, a stun for the same time_ms
// follows.
void BattleState::put_run_buff(std::uint32_t slot, const BuffApply& b) {
  BuffHit hit;
  hit.target = ents.id_of(slot);
  hit.buff = b.buff;
  hit.time_ms = b.time_ms;
  if (apply_buff(slot, hit)) land_stun(slot, b.time_ms);
}

// Uses the unit's current target only when it is live, on the other team, and within the chain
// radius plus the target's own radius. The comparison is squared in 64 bits: radius 1000 and
// target radius 300 give a reach of 1300, so the bound is 1,690,000.
std::optional<EntityId> BattleState::chain_dash_at(std::uint32_t slot, const effect::DashChain& chain) const {
  const auto& t = ents.target[slot];
  if (!t || !ents.is_live(*t) || ents.team[t->index] == ents.team[slot]) return std::nullopt;
  const std::int64_t reach = std::int64_t{chain.radius} + ents.radius[t->index];
  if (dist2(ents.pos[slot], ents.pos[t->index]) > reach * reach) return std::nullopt;
  return *t;
}

void BattleState::chain_pass() {
  if (chains.empty()) return;
  const std::int32_t tick_ms = calib.tick_ms;
  const std::uint32_t now = tick;
  std::optional<std::uint32_t> cooldown;
  // A configured cooldown is converted to ticks with a floor of one tick, so even 0 ms yields a
  // recharge of one tick.
  if (calib.dash_chain_cooldown_ms) cooldown = std::max(ms_ticks(*calib.dash_chain_cooldown_ms, tick_ms), 1u);
  const bool whole_chain = calib.dash_chain_immunity == DashChainImmunity::Client15535WholeChain;

  // Runs whose hero has died are dropped before the walk, so every run in the loop belongs to a
  // live unit.
  std::erase_if(chains, [&](const ChainRun& r) { return !ents.is_live(r.id); });
  auto& ended = scratch.chain_ended;
  // Finished runs are removed by compaction in place: kept counts the survivors moved down, and
  // their order is kept.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    ChainRun& r = chains[i];
    const auto* chain = run_effect<effect::DashChain>(r.id);
    bool done = false;
    if (chain) {
      const std::uint32_t u = r.id.index;
      switch (r.phase) {
        case ChainPhase::Seek:
          // Under WaitForGroundCharacter, Seek searches for an enemy within the chain radius that
          // is not yet in r.hit, and aims first. Otherwise it dashes at once at the unit's current
          // target.
          if (calib.dash_chain_pending == DashChainPending::WaitForGroundCharacter) {
            if (auto found = enemies_within(u, chain->radius, r.hit)) {
              r.phase = ChainPhase::Aim;
              r.mark = now;
              r.target = *found;
            }
          } else if (const auto t = chain_dash_at(u, *chain)) {
            r.phase = ChainPhase::Dash;
            r.mark = now;
            r.target = *t;
          }
          break;
        case ChainPhase::Aim:
        case ChainPhase::Poise:
          // Aim and Poise last one tick: the mark is set to now, so the next pass sees r.mark <
          // now and switches to Dash.
          if (r.mark < now) {
            r.phase = ChainPhase::Dash;
            r.mark = now;
          }
          break;
        case ChainPhase::Dash:
        case ChainPhase::Landed:
          if (r.phase == ChainPhase::Dash) {
            if (r.target && ents.is_live(*r.target)) break;
            // The target went before the blow: the dash lands where it is, a tick back.
            r.phase = ChainPhase::Landed;
            // The guard at 0 keeps now - 1 from wrapping.
            r.mark = now == 0 ? 0 : now - 1;
          }
          // The sum is taken in 64 bits so a mark near the top of the range cannot overflow. With
          // the mark at now - 1, the run waits one more tick before looking on.
          if (std::uint64_t{now} < std::uint64_t{r.mark} + 2) break;
          // While blows remain, the next enemy must lie within second_range and must not already
          // be in r.hit. Otherwise the chain ends.
          if (r.left > 0) {
            if (auto found = enemies_within(u, chain->second_range, r.hit)) {
              r.phase = ChainPhase::Poise;
              r.mark = now;
              r.target = *found;
              break;
            }
          }
          done = true;
          break;
      }
      // The run's target is copied into the unit's target, which is cleared when that target is no
      // longer live.
      if (!done && r.target) ents.target[u] = ents.is_live(*r.target) ? r.target : std::nullopt;
      if (whole_chain) {
        // Under whole-chain immunity the hero stays immune for as long as the run is past Seek.
        // When the chain ends, the immunity lasts immune_ms (0 when unset), converted to ticks
        // from now.
        if (!done && r.phase != ChainPhase::Seek) {
          ents.dash_immune_until[u] = std::numeric_limits<std::uint32_t>::max();
        } else if (done) {
          ents.dash_immune_until[u] =
              r.phase == ChainPhase::Seek ? 0 : checked_add(now, ms_ticks(chain->immune_ms.value_or(0), tick_ms));
        }
      }
    }
    if (done) {
      ended.push_back(r.id);
      continue;
    }
    if (kept != i) chains[kept] = std::move(r);
    ++kept;
  }
  chains.resize(kept);

  // Each ended hero is handled after compaction under the calib's policies: its target is dropped
  // with a two-tick retarget wait, its attack is restarted from the load time clamped at zero, and
  // its hero recharge is set.
  for (const EntityId id : ended) {
    if (!ents.is_live(id)) continue;
    const std::uint32_t u = id.index;
    if (calib.dash_chain_end == DashChainEnd::ClientNoTargetTwoTicks) {
      ents.target[u] = std::nullopt;
      ents.target_locked[u] = false;
      if (calib.post_kill_wait != PostKillWait::None) ents.retarget_wait[u] = 2;
    }
    if (calib.dash_chain_attack_cycle == DashChainAttackCycle::ClientRestartFromLoad) {
      ents.attack_phase[u] = AttackPhase::Idle;
      ents.attack_ms[u] = 0;
      ents.attack_load_ms[u] = std::max(combat_db()->card(ents.card[u]).load_time_ms, 0);
    }
    if (cooldown) {
      for (HeroUnit& h : hero_units)
        if (h.id == id) h.recharge_at = checked_add(now, *cooldown);
    }
  }
}

void BattleState::spin_seek() {
  if (spins.empty()) return;
  const std::uint32_t now = tick;
  std::erase_if(spins, [&](const SpinRun& r) { return !ents.is_live(r.id); });
  // A spin shorter than its period deals no blow, so its last blow, which ends it, never comes:
  // it ends at once, letting go of what it took. Left running, a begun one held the hero's attack
  // for good.
  std::erase_if(spins, [&](const SpinRun& r) {
    const auto* spin = run_effect<effect::SpinChain>(r.id);
    // A missing effect or an every_ms of zero or less keeps the run, which also avoids dividing by
    // zero. For example, spin_ms 300 with every_ms 500 gives 0, so the run is removed.
    if (!spin || spin->every_ms <= 0 || spin->spin_ms / spin->every_ms > 0) return false;
    // A run just pressed has taken nothing; one saved running has.
    if (r.pending || r.began) let_go_of_spin(r.id.index, *spin, r.began.has_value());
    return true;
  });
  for (SpinRun& r : spins) {
    const auto* spin = run_effect<effect::SpinChain>(r.id);
    if (!spin) continue;
    const std::uint32_t u = r.id.index;
    // Once pending_delay_ms, converted to ticks, has passed since r.fired, the pending buff is
    // applied a single time.
    if (!r.pending &&
        std::uint64_t{now} >= std::uint64_t{r.fired} + ms_ticks(spin->pending_delay_ms, calib.tick_ms)) {
      r.pending = true;
      put_run_buff(u, spin->pending_buff);
    }
    // When a chaining spin's target is gone, it picks the nearest enemy not yet in r.reached while
    // blows are left. Otherwise it stops chaining, clears buff slots whose id is the chain buff's
    // number plus one, and drops the target.
    if (r.began && r.chaining && !(r.target && ents.is_live(*r.target))) {
      r.target = r.left < 1 ? std::nullopt : nearest_enemy_within(u, spin->radius, r.reached);
      if (!r.target) {
        r.chaining = false;
        const std::uint16_t held = static_cast<std::uint16_t>(spin->chain_buff.buff + 1);
        for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
          BuffSlot& b = ents.buffs[u * kBuffSlotsPerUnit + k];
          if (b.id == held) b = BuffSlot{};
        }
        ents.target[u] = std::nullopt;
      }
    }
    // Under Client15535NextTick the spin cannot begin on the tick it fired. A begun spin applies
    // both its chain and guard buffs and restarts the attack.
    if (!r.began && !(calib.spin_begin == SpinBegin::Client15535NextTick && r.fired >= now)) {
      if (auto found = nearest_enemy_within(u, spin->radius, {})) {
        r.began = now;
        r.chaining = true;
        r.target = *found;
        r.left = spin->count;
        put_run_buff(u, spin->chain_buff);
        put_run_buff(u, spin->guard_buff);
        ents.attack_phase[u] = AttackPhase::Idle;
        ents.attack_ms[u] = 0;
      }
    }
    // While chaining, the spin's target overrides the unit's target on every pass and unlocks it.
    if (r.chaining) {
      ents.target[u] = r.target;
      ents.target_locked[u] = false;
    }
  }
}

void BattleState::warp_pass() {
  auto& runs = warps.runs;
  if (runs.empty()) return;
  const std::uint32_t now = tick;
  // Runs that have arrived or whose hero has died are dropped. A run whose target has died is
  // dropped too, after clearing its hero's target.
  std::erase_if(runs, [&](const WarpRun& r) {
    if (!ents.is_live(r.id) || r.arrived) return true;
    if (ents.is_live(r.target)) return false;
    ents.target[r.id.index] = std::nullopt;
    return true;
  });
  for (WarpRun& r : runs) {
    const auto* warp = run_effect<effect::Warp>(r.id);
    if (!warp) continue;
    // The step is 0 on the tick the run was made. After the first move, the step rises by accel
    // while below speed and falls by accel once at or above it. With speed 1000 and accel 300, the
    // step goes 343, 643, 943, 1243, 943, swinging around speed.
    if (r.made >= now) {
      r.step = 0;
    } else if (r.moves == 0) {
      r.step = 343;
      r.moves = 1;
      if (calib.warp_hiding == WarpHiding::Client15535FirstStep) put_run_buff(r.id.index, warp->strike);
    } else {
      r.step = r.step < warp->speed ? checked_add(r.step, warp->accel) : checked_sub(r.step, warp->accel);
      r.moves = checked_add(r.moves, 1u);
    }
  }
}

}  // namespace kobrant
