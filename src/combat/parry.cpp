// Parrying units counter a troop's direct hit: the Attack phase notes the candidate hits, and the
// pass answers at most one per parrying unit by cutting the hit down, stunning the attacker and
// sending part of the blow back, each after the delays of the parry's action group.
#include <algorithm>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// The delay of the group's entry `at`: the sum of the entries up to it, or its own value.
std::int32_t group_delay(const ParryDef& p, SubActionsDelay arm, std::uint8_t at) {
  if (arm == SubActionsDelay::Cumulative) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(p.group_len, std::size_t{at} + 1); ++i)
      sum = checked_add(sum, p.delays_ms[i]);
    return sum;
  }
  return at < p.group_len ? p.delays_ms[at] : 0;
}

}  // namespace

void BattleState::note_parry(std::uint32_t attacker, std::size_t first_hit) {
  const CardDb* db = combat_db();
  if (db == nullptr || first_hit >= dmg.hits.size()) return;
  if (ents.kind[attacker] != EntityKind::Troop || db->card(ents.card[attacker]).projectile) return;
  if (ents.flying[attacker] && calib.parry_hits != ParryHits::Melee) return;
  for (std::size_t i = first_hit; i < dmg.hits.size(); ++i) {
    const Hit& h = dmg.hits[i];
    if (!ents.is_live(h.target)) continue;
    const std::uint32_t v = h.target.index;
    if (ents.team[v] == ents.team[attacker] || !db->card(ents.card[v]).parry) continue;
    scratch.parry_notes.push_back(ParryNote{v, i, ents.id_of(attacker), ents.creation_seq[attacker], h.amount,
                                            scratch.parry_notes.size()});
  }
}

void BattleState::parry_pass() {
  auto& notes = scratch.parry_notes;
  if (notes.empty()) return;
  const CardDb* db = combat_db();
  if (db == nullptr) {
    notes.clear();
    return;
  }
  // By victim (side, then the side's creation order, then slot), each victim's notes in the
  // order they were made: sorting in place keeps the tick free of allocations.
  const auto key = [&](const ParryNote& n) {
    return std::tuple{static_cast<int>(ents.team[n.victim]), ents.team_seq[n.victim], n.victim, n.order};
  };
  std::sort(notes.begin(), notes.end(), [&](const ParryNote& a, const ParryNote& b) { return key(a) < key(b); });
  const std::int32_t tick_len = std::max(calib.tick_ms, 1);
  for (std::size_t first = 0, end = 0; first < notes.size(); first = end) {
    const std::uint32_t v = notes[first].victim;
    end = first;
    while (end < notes.size() && notes[end].victim == v) ++end;
    const CardDef& def = db->card(ents.card[v]);
    if (!def.parry) continue;
    const ParryDef& parry = *def.parry;
    const bool ready =
        ents.deploy_ms[v] == 0 || (calib.parry_ready_at == ParryReadyAt::Spawn && parry.ready_at_deploy);
    if (!ents.alive[v] || ents.hp[v] < 1 || ents.parry_ms[v] >= 1 || !ready) continue;
    const EntityId victim = ents.id_of(v);
    const ParryNote* pick = nullptr;
    for (std::size_t i = first; i < end; ++i) {
      const ParryNote& n = notes[i];
      if (n.hit >= dmg.hits.size() || dmg.hits[n.hit].target != victim) continue;
      if (pick == nullptr) {
        pick = &n;
      } else if (calib.parry_pick == ParryPick::FirstCreatedAttacker) {
        if (std::pair{n.attacker_seq, n.hit} < std::pair{pick->attacker_seq, pick->hit}) pick = &n;
      } else if (std::tuple{-std::int64_t{n.amount}, n.attacker_seq, n.hit} <
                 std::tuple{-std::int64_t{pick->amount}, pick->attacker_seq, pick->hit}) {
        pick = &n;
      }
    }
    if (pick == nullptr) continue;
    if (parry.group_len > 4) internal_failure("a parry's action group holds more than four delays");
    Hit& hit = dmg.hits[pick->hit];
    const std::int64_t before = hit.amount;
    hit.amount = checked_cast<std::int32_t>(checked_mul(before, std::int64_t{parry.taken_pct}) / 100);
    ents.parry_ms[v] = calib.parry_cooldown_start == ParryCooldownStart::LockEnd
                           ? checked_add(parry.cooldown_ms, parry.self_lock_ms)
                           : parry.cooldown_ms;
    if (calib.parry_self == ParrySelf::AttackRestart) ents.attack_ms[v] = 0;
    const std::int32_t stun_delay = group_delay(parry, calib.sub_actions_delay, parry.stun_at);
    const std::int32_t back_delay = group_delay(parry, calib.sub_actions_delay, parry.reflect_at);
    // A stun due within the tick lands with this tick's effects; a later one waits its turn in
    // the scheduled list, which runs down from the next tick.
    if (stun_delay > tick_len) {
      scheduled.push_back(Scheduled{stun_delay - tick_len, BuffAction{pick->attacker, parry.stun.buff, parry.stun.time_ms}});
    } else {
      effects.buffs.push_back(BuffHit{pick->attacker, parry.stun.buff, parry.stun.time_ms, 0, std::nullopt,
                                      std::nullopt, 0, false, 0, false});
    }
    const auto back = checked_cast<std::int32_t>(checked_mul(std::int64_t{parry.reflect_pct}, before) / 100);
    if (back_delay > 0) {
      scheduled.push_back(Scheduled{back_delay, DamageAction{pick->attacker, back, 100}});
    } else {
      dmg.hits.push_back(Hit{pick->attacker, back, false, false});
    }
  }
  notes.clear();
}

}  // namespace kobrant
