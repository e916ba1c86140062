// A begun spin: the hero hops from enemy to enemy while it chains, drops its area every period
// and, after the last blow, lets go of its buffs and its target and rests.
#include <algorithm>
#include <variant>
#include <vector>

#include "card/card_db.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "fixed/geometry.hpp"
#include "spell/cast.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// Each matching slot is reset to a default BuffSlot, not just the first. Slots hold a buff as its
// row plus one, so row 4 is looked for as id 5.
void empty_buff_slots(Entities& ents, std::uint32_t slot, BuffRow row) {
  const auto held = static_cast<std::uint16_t>(std::uint32_t{row} + 1);
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (BuffSlot& b = ents.buff(slot, k); b.id == held) b = BuffSlot{};
}

}  // namespace

// Clears the pending, guard and chain buffs in every case. Only a spin that began also drops the
// hero's target, unlocks it and puts the attack back to Idle with its timer at zero.
void BattleState::let_go_of_spin(std::uint32_t hero, const effect::SpinChain& spin, bool began) {
  empty_buff_slots(ents, hero, spin.pending_buff.buff);
  empty_buff_slots(ents, hero, spin.guard_buff.buff);
  empty_buff_slots(ents, hero, spin.chain_buff.buff);
  if (!began) return;
  ents.target[hero] = std::nullopt;
  ents.target_locked[hero] = false;
  ents.attack_phase[hero] = AttackPhase::Idle;
  ents.attack_ms[hero] = 0;
}

void BattleState::spin_pass() {
  const CardDb* cdb = combat_db();
  if (!cdb) return;
  // A hero that died takes its buffs with it: no clean-up.
  std::erase_if(spins, [&](const SpinRun& r) { return !ents.is_live(r.id); });
  // The tick length is at least 1, so the divisions into ticks below never divide by zero.
  const std::int64_t t = std::max(calib.tick_ms, 1);
  const std::uint32_t now = tick;
  // Runs that end are collected here and erased after the loop, since erasing from `spins` inside
  // the range-for would break the iteration.
  std::vector<EntityId> ended;  // rare: a spin ends once
  for (SpinRun& r : spins) {
    const std::uint32_t h = r.id.index;
    const CardDef& card = cdb->card(ents.card[h]);
    const auto* spin = card.ability ? std::get_if<effect::SpinChain>(&card.ability->effect) : nullptr;
    // The card no longer carries a SpinChain, so the run ends without calling let_go_of_spin.
    if (!spin) {
      ended.push_back(r.id);
      continue;
    }
    if (r.began) {
      // A begin later than now would make the unsigned `now - *r.began` below wrap to a huge
      // value.
      if (*r.began > now) internal_failure("a spin that began after the current tick");
      // The hero hops only while chaining toward a live target. A target out of range leaves the
      // chain waiting for a later tick.
      if (r.chaining && r.target && ents.is_live(*r.target)) {
        const std::uint32_t v = r.target->index;
        if (within_range(calib.add_character_range_to_radius, calib.attack_range_rule, ents.pos[h], card.range,
                         ents.radius[h], ents.pos[v], ents.radius[v])) {
          // `reached` grows with every enemy struck and is handed to nearest_enemy_within, so the
          // hero does not hop back to one of them.
          r.reached.push_back(*r.target);
          r.left = checked_sub(r.left, 1);
          // Each hop spends one from `left`. With left 3 the third hop leaves 0, so no next target
          // is sought.
          r.target = r.left < 1 ? std::nullopt : nearest_enemy_within(h, spin->radius, r.reached);
          ents.target[h] = r.target;
          // No enemy is left to hop to: chaining stops and the chain buff goes, but the blows go
          // on until their count is reached.
          if (!r.target) {
            r.chaining = false;
            empty_buff_slots(ents, h, spin->chain_buff.buff);
          }
        }
      }
      // The blow period is in ticks and is at least 1. With a tick of 100 ms, every_ms 500 gives 5
      // and every_ms 50 gives 0, raised to 1.
      const std::int64_t every = std::max<std::int64_t>(spin->every_ms / t, 1);
      // The number of blows, never below 0. For example, spin_ms 3000 / every_ms 500 gives 6.
      const std::uint32_t total = static_cast<std::uint32_t>(std::max(checked_div(spin->spin_ms, spin->every_ms), 0));
      // A blow falls when the ticks since the begin are a multiple of the period, the begin tick
      // itself included (0 elapsed). This stops once `total` blows have fallen.
      if ((now - *r.began) % every == 0 && r.blows < total) {
        auto blow = spell::attached_spell(*cdb, 0, calib.buff_pulse_amount, ents.team[h], ents.card[h], ents.level[h],
                                          r.id, ents.pos[h], 0);
        if (!blow) internal_failure("the spin's area loads with its card");
        spells.push_back(std::move(*blow));
        r.blows += 1;
        // The last blow ends the run on this very tick, so no later tick can add a blow.
        if (r.blows == total) {
          ended.push_back(r.id);
          let_go_of_spin(h, *spin, true);
          // The rest is in ticks, plus one. For example, rest_ms 1000 with a 100 ms tick gives 11.
          if (calib.post_kill_wait != PostKillWait::None)
            ents.retarget_wait[h] = checked_cast<std::int16_t>(spin->rest_ms / t + 1);
        }
      }
    }
  }
  // Drops every run whose id was listed, whether it ran out of blows or lost its SpinChain.
  if (!ended.empty())
    std::erase_if(spins, [&](const SpinRun& r) { return std::find(ended.begin(), ended.end(), r.id) != ended.end(); });
}

}  // namespace kobrant
