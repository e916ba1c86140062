// A unit with a reflecting body hurts, and may stun, the melee attacker that strikes it, when the
// attacker stands within the reflection's reach.
#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

// Only a melee strike is answered; a projectile attacker returns at once.
void BattleState::reflect_melee_hit(std::uint32_t attacker, EntityId target) {
  if (calib.reflect_attack != ReflectAttack::ClientReflectStun) return;
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const CardDef& def = db->card(ents.card[attacker]);
  if (def.projectile) return;
  const auto answer = [&](std::uint32_t v) {
    if (!ents.alive[v] || ents.hide[v] == HideState::Hidden) return;
    const CardDef& by = db->card(ents.card[v]);
    if (!by.reflect) return;
    const ReflectDef& r = *by.reflect;
    // The reflection reaches the attacker's radius plus its own, compared as squared distances in
    // 64 bits so the sum cannot overflow: attacker radius 500 and reflect radius 1000 answer any
    // attacker whose squared distance is at most 2,250,000.
    if (dist2(ents.pos[v], ents.pos[attacker]) > square64(std::int64_t{ents.radius[attacker]} + r.radius)) return;
    const EntityId me = ents.id_of(attacker);
    // The hit is aimed back at the attacker, sized by the reflector's level.
    dmg.hits.push_back(Hit{me, scaled_by_level(*db, ents.card[v], ents.level[v], r.damage), false, false});
    if (!r.buff) return;
    if (apply_buff(attacker, BuffHit{me, r.buff->buff, r.buff->time_ms, 0, std::nullopt, std::nullopt, 0, false, 0,
                                     false}))
      land_stun(attacker, r.buff->time_ms);
  };
  // An attacker without area damage is answered by its target alone; a splash attacker is answered
  // by each unit in scratch.splash_victims, which must already hold this strike's victims.
  if (def.area_damage_radius < 1) {
    if (ents.is_live(target)) answer(target.index);
    return;
  }
  for (const std::uint32_t v : scratch.splash_victims) answer(v);
}

}  // namespace kobrant
