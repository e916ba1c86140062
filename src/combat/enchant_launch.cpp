// The enchant launch, the Projectile phase's first step: every enchanter whose launch delay ran
// out sends a bolt to each friend it picked that still stands, then starts its cooldown.
#include "combat/enchant_launch.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "combat/row_marks.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

std::optional<std::uint32_t> DueEnchanters::operator()() {
  const std::uint32_t last = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(ents.slot_count()));
  while (next < last) {
    const std::uint32_t s = next++;
    if (ents.alive[s] && ents.enchant_state[s] == 3 && ents.enchant_ms[s] < 1 && db.card(ents.card[s]).enchant) return s;
  }
  return std::nullopt;
}

void BattleState::launch_due_enchants() {
  const CardDb* db = combat_db();
  auto& due = scratch.enchanters;
  due.clear();
  if (db == nullptr || !(live_row_marks(*this) & row_marks::kEnchant)) return;
  DueEnchanters walk{ents, *db, 0, static_cast<std::uint32_t>(ents.slot_count())};
  while (const auto s = walk()) due.push_back(*s);
  if (due.empty()) return;
  // Each launch appends its bolts in turn, so Blue's enchanters go first, then by creation.
  const auto before = [&](std::uint32_t a, std::uint32_t b) {
    return std::pair{ents.team[a], ents.team_seq[a]} < std::pair{ents.team[b], ents.team_seq[b]};
  };
  if (due.size() <= 20) {
    for (std::size_t i = 1; i < due.size(); ++i)
      for (std::size_t j = i; j > 0 && before(due[j], due[j - 1]); --j) std::swap(due[j], due[j - 1]);
  } else {
    std::stable_sort(due.begin(), due.end(), before);
  }
  const std::int32_t t = std::max(calib.tick_ms, 1);
  for (const std::uint32_t s : due) {
    const auto& block = db->card(ents.card[s]).enchant;
    if (!block) internal_failure("an enchant card, filtered above");
    const EntityId self = ents.id_of(s);
    const std::int32_t speed = checked_mul(block->bolt_speed, calib.projectile_speed_to_subtiles_per_tick);
    for (const EntityId pick : ents.enchant_picks[s]) {
      // A friend that is gone or has no hitpoints left gets no bolt.
      if (!ents.is_live(pick) || ents.hp[pick.index] <= 0) continue;
      Projectile p;
      p.team = ents.team[s];
      p.pos = ents.pos[s];
      p.target = pick;
      p.aim = ents.pos[pick.index];
      p.speed = speed;
      p.crown_pct = 100;
      p.hits_air = true;
      p.hits_ground = true;
      p.fresh = true;
      p.firer = self;
      p.firer_card = ents.card[s];
      p.src_level = ents.level[s];
      p.enchant = EnchantPayload{self, ents.card[s], ents.level[s]};
      projectiles.push_back(std::move(p));
    }
    ents.enchant_picks[s].clear();
    ents.enchant_state[s] = 1;
    // From the pick, the cooldown already ran while the bolts waited.
    const std::int32_t waited = calib.enchant_cooldown_origin == EnchantCooldownOrigin::FromPick
                                    ? checked_mul(enchant_launch_ticks(calib.enchant_launch_delay, block->buff_delay_ms, t), t)
                                    : 0;
    ents.enchant_ms[s] = checked_sub(block->cooldown_ms, waited);
  }
  due.clear();
}

}  // namespace kobrant
