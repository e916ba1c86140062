// The Projectile phase's shots: every shot in flight steps once, in list order; the ones that
// landed leave the list, and the shots launched meanwhile join its end for the next tick.
#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "spell/step.hpp"

namespace kobrant {

void BattleState::phase_projectile() {
  // Bolts leave first, so the shot pass below spends their first visit clearing `fresh`.
  launch_due_enchants();
  std::erase_if(deflects, [&](const auto& d) { return d.second <= tick || !ents.is_live(d.first); });
  // The cage pass comes with evolved forms.
  const CardDb* cdb = combat_db();
  if (cdb && !projectiles.empty()) {
    if (scratch.new_shots_borrowed) internal_failure("the new-shot list is already borrowed");
    scratch.new_shots_borrowed = true;
    CombatCtx ctx{ents, grid, *cdb, calib, dmg, effects, scratch.splash_victims, tick, scratch.new_shots};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < projectiles.size(); ++i) {
      if (!step_projectile(ctx, projectiles[i])) continue;
      if (kept != i) projectiles[kept] = std::move(projectiles[i]);
      ++kept;
    }
    projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(kept), projectiles.end());
    for (Projectile& p : scratch.new_shots) projectiles.push_back(std::move(p));
    scratch.new_shots.clear();
    scratch.new_shots_borrowed = false;
  }
  scratch.thrown.clear();
  // Throws, slaps, uppercuts, nets and spin chains come with hero abilities and evolved forms.
  spell::projectile_phase_spells(*this);
}

}  // namespace kobrant
