// What a landing does to evolved forms beyond the damage: a unit still standing after its first
// hit takes its first-hit buff once in its life, and a broken shield lets its blast go off.
#include <algorithm>

#include "card/card_db.hpp"
#include "spell/cast.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::fold_strikes() {
  auto& struck = scratch.strike_first_hits;
  auto& broken = scratch.strike_shield_breaks;
  if (struck.empty() && broken.empty()) return;
  auto& first_hits = scratch.first_hit_list;
  auto& blasts = scratch.blast_list;
  const auto join = [](std::vector<EntityId>& list, EntityId id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  };
  for (const EntityId id : struck)
    if (ents.is_live(id) && ents.hp[id.index] > 0) join(first_hits, id);
  for (const EntityId id : broken) join(blasts, id);
  const auto by_slot = [](EntityId a, EntityId b) { return a.index < b.index; };
  std::stable_sort(first_hits.begin(), first_hits.end(), by_slot);
  std::stable_sort(blasts.begin(), blasts.end(), by_slot);
  struck.clear();
  broken.clear();
}

void BattleState::first_hit(std::vector<EntityId>& units) {
  const CardDb* cdb = combat_db();
  if (cdb != nullptr) {
    // The buff counts down from the next tick where the calibration says so, unless expiry
    // already runs a tick short.
    const std::int32_t extra = calib.first_hit_buff_countdown == FirstHitBuffCountdown::Client15535FromNextTick &&
                                       calib.buff_expiry != BuffExpiry::OneTickShort
                                   ? calib.tick_ms
                                   : 0;
    for (const EntityId id : units) {
      if (!ents.is_live(id) || ents.hp[id.index] <= 0) continue;
      if (std::find(evo.first_hits.begin(), evo.first_hits.end(), id) != evo.first_hits.end()) continue;
      const auto& e = cdb->card(ents.card[id.index]).evo;
      if (!e || !e->first_hit) continue;
      BuffHit hit;
      hit.target = id;
      hit.buff = e->first_hit->buff;
      hit.time_ms = checked_add(e->first_hit->time_ms, extra);
      if (apply_buff(id.index, hit)) land_stun(id.index, hit.time_ms);
      evo.first_hits.push_back(id);
    }
  }
  units.clear();
  std::erase_if(evo.first_hits, [&](EntityId id) { return !ents.is_live(id); });
}

void BattleState::release_blasts(std::vector<EntityId>& units) {
  for (const EntityId id : units) {
    if (!ents.is_live(id)) continue;
    const std::uint32_t s = id.index;
    if (!spell::cast(db(), calib, arena, ents.team[s], ents.card[s], ents.level[s], ents.pos[s], tick, spells))
      internal_failure("the blast loads with its card");
  }
  units.clear();
}

}  // namespace kobrant
