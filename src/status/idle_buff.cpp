// Idle buffs: a unit whose card carries one has it on while it neither hits nor winds up a
// swing with the buff already off, and pulses its idle area at a fixed period while it is on.
#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat/row_marks.hpp"
#include "spell/cast.hpp"

namespace kobrant {

namespace {
// ceil(ms / tick), a negative time counting as none.
std::int64_t ticks_of(std::int32_t ms, std::int32_t tick_ms) {
  const std::int64_t t = std::max(tick_ms, 1);
  return (std::int64_t{std::max(ms, 0)} + t - 1) / t;
}
}  // namespace

void BattleState::idle_buff_pass() {
  if (calib.idle_buff != IdleBuff::OffAfterHitWhileAttacking) return;
  const CardDb* db = combat_db();
  if (db == nullptr || !(live_row_marks(*this) & row_marks::kIdleBuff)) return;
  const std::uint32_t next = checked_add(tick, 1u);
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || ents.hp[s] <= 0) continue;
    const CardDef& card = db->card(ents.card[s]);
    if (!card.idle_buff) continue;
    const IdleBuffDef& idle = *card.idle_buff;
    const AttackPhase phase = ents.attack_phase[s];
    // A hit puts the buff off; so does a swing begun while it was already off.
    if (phase == AttackPhase::Cooldown ||
        (phase == AttackPhase::Windup && !idle_on(ents, *db, calib.idle_buff, tick, s))) {
      ents.idle_back[s] = checked_cast<std::uint32_t>(checked_add(std::int64_t{next}, ticks_of(idle.idle_ms, calib.tick_ms)));
    }
    if (idle.area_every_ms <= 0 || !idle_on(ents, *db, calib.idle_buff, next, s)) continue;
    const std::int64_t period = std::max<std::int64_t>(ticks_of(idle.area_every_ms, calib.tick_ms), 1);
    if ((std::int64_t{next} - ents.idle_back[s]) % period != 0) continue;
    if (!card.idle_area ||
        !spell::objects_for(*db, calib, &arena, ents.team[s], ents.card[s], ents.level[s], 0, card.idle_area->shape,
                            ents.pos[s], tick, spells))
      internal_failure("the idle area loaded and the level was validated at spawn");
  }
}

}  // namespace kobrant
