// The Resolve phase's landing: the tick's hits are summed per unit first, so a unit's damage is
// taken once whatever the order the hits were dealt in.
#include <limits>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "spell/push.hpp"

namespace kobrant {

// Returns, per side, whether a king tower took damage, and fills dead with every live unit left
// below 1 hitpoint.
std::array<bool, 2> BattleState::land_buffered_hits(std::vector<EntityId>& dead) {
  const CardDb* cdb = combat_db();
  auto& sums = scratch.sums;
  // One zeroed sum per slot on each call.
  sums.assign(ents.slot_count(), 0);
  for (const Hit& h : dmg.hits) {
    // Non-positive hits and hits on freed or reused slots are dropped.
    if (h.amount <= 0 || !ents.is_live(h.target)) continue;
    if (untouchable_now(ents, calib, h, tick)) continue;
    const std::uint32_t s = h.target.index;
    std::int32_t amount = h.amount;
    // A unit's own hits, and every hit when there is no card database, skip immunity and damage
    // reduction.
    if (!h.own && cdb) {
      if (immune_to_damage(ents, *cdb, s)) continue;
      amount = reduce_hit(amount, damage_reduction_of(ents, *cdb, calib.idle_buff, calib.damage_reduction, tick, s),
                          calib.damage_reduction);
    }
    sums[s] = checked_add(sums[s], std::int64_t{amount});
  }
  // The buffer is emptied once summed, so no hit lands twice.
  dmg.hits.clear();
  std::array<bool, 2> king_hit{};
  dead.clear();
  auto& first_hits = scratch.first_hit_list;
  auto& blasts = scratch.blast_list;
  first_hits.clear();
  blasts.clear();
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto hp = ents.hp.view(n);
  const auto generation = ents.generation.view(n);
  // One walk lands each unit's sum and then looks at what it left: a landing changes no other
  // unit's hitpoints.
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!alive[s]) continue;
    if (sums[s] > 0) {
      if (ents.kind[s] == EntityKind::KingTower) king_hit[side_index(ents.team[s])] = true;
      const auto* form = cdb ? &cdb->card(ents.card[s]).evo : nullptr;
      // A shield takes the whole sum and leaves hitpoints alone: shield 300 against 500 ends at 0;
      // breaking it queues a blast for a shield-blast evolution.
      if (ents.shield[s] > 0) {
        // What exceeds the shield is lost.
        ents.shield[s] = static_cast<std::int32_t>(std::max<std::int64_t>(ents.shield[s] - sums[s], 0));
        if (ents.shield[s] == 0 && form && *form && (*form)->shield_blast) blasts.push_back(EntityId{s, generation[s]});
      } else {
        const std::int64_t left = std::int64_t{hp[s]} - sums[s];
        // Clamped at the int32 minimum so a huge overkill does not wrap to a positive value.
        hp[s] = static_cast<std::int32_t>(std::max<std::int64_t>(left, std::numeric_limits<std::int32_t>::min()));
        if (cdb) hold_unkillable(ents, *cdb, s);
      }
      if (hp[s] > 0 && form && *form && (*form)->first_hit) first_hits.push_back(EntityId{s, generation[s]});
    }
    // Tested for every live unit, hit this tick or not, so a unit already below 1 is reported too.
    if (hp[s] < 1) dead.push_back(EntityId{s, generation[s]});
  }
  return king_hit;
}

void BattleState::land_death_blow(EntityId dying) {
  const CardDb* cdb = combat_db();
  const std::uint32_t s = dying.index;
  if (!cdb || ents.death_damage[s] <= 0) return;
  const CardDef& def = cdb->card(ents.card[s]);
  if (def.death_damage_radius <= 0) return;
  // Marks where this blow's hits start, so the steps below touch only them.
  const std::size_t first = dmg.hits.size();
  splash(ents, grid, ents.team[s], ents.pos[s], def.death_damage_radius, true, true, ents.death_damage[s],
         def.death_crown_pct.value_or(def.crown_tower_damage_percent), calib.crown_rounding, dmg,
         scratch.splash_victims);
  // Under this calibration, the blow's hits on thrown units are removed.
  if (calib.thrown_unit_death_blow == ThrownUnitDeathBlow::Client15535Unreached && !scratch.thrown.empty()) {
    const auto thrown = [&](const Hit& h) {
      return std::find(scratch.thrown.begin(), scratch.thrown.end(), h.target) != scratch.thrown.end();
    };
    dmg.hits.erase(std::remove_if(dmg.hits.begin() + static_cast<std::ptrdiff_t>(first), dmg.hits.end(), thrown),
                   dmg.hits.end());
  }
  if (calib.troop_death_pushback == TroopDeathPushback::Client15535Ladder && def.death_pushback > 0 &&
      ents.kind[s] == EntityKind::Troop) {
    // A unit struck down in the sequential pass pushes on this tick, any other on the next.
    const bool now = std::find(scratch.pass_struck.begin(), scratch.pass_struck.end(), dying) != scratch.pass_struck.end();
    for (std::size_t i = first; i < dmg.hits.size(); ++i)
      spell::push_from(*this, ents.team[s], dmg.hits[i].target.index, ents.pos[s], def.death_pushback, 0, now,
                       scratch.death_pushes.knocks);
  }
  // Under any other calibration the hits stay buffered and land with the next summing; under this
  // one they are moved out and landed now.
  if (calib.death_damage_tick != DeathDamageTick::Client15535DeathTick) return;
  auto& landing = scratch.strike_hits;
  landing.assign(dmg.hits.begin() + static_cast<std::ptrdiff_t>(first), dmg.hits.end());
  dmg.hits.resize(first);
  scratch.first_hit_list.clear();
  scratch.blast_list.clear();
  const EvoStruck struck{scratch.first_hit_list, scratch.blast_list};
  const auto king = land_at_once(ents, *cdb, calib, landing, tick, &struck);
  for (const Hit& h : landing) {
    // Each unit this blow left below 1 hitpoint joins blow_victims once.
    if (!ents.is_live(h.target) || ents.hp[h.target.index] >= 1) continue;
    auto& victims = scratch.blow_victims;
    if (std::find(victims.begin(), victims.end(), h.target) == victims.end()) victims.push_back(h.target);
  }
  for (std::size_t side = 0; side < 2; ++side)
    if (king[side] && !king_wake_ms[side]) king_wake_ms[side] = 0;
  landing.clear();
  // First hits and blasts are handled only after the whole landing.
  first_hit(scratch.first_hit_list);
  release_blasts(scratch.blast_list);
}

}  // namespace kobrant
