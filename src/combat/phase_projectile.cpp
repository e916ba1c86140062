// The Projectile phase: every shot in flight steps once, in list order; the ones that landed
// leave the list, and the shots launched meanwhile join its end for the next tick. Thrown units,
// slaps and spins follow, then the spells, so the areas they drop land this tick.
#include <variant>
#include <vector>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "spell/step.hpp"

namespace kobrant {

namespace {

// Steps each element once in order, keeping the ones `step` answers true for, in place.
template <class T, class Step>
void retain(std::vector<T>& list, Step&& step) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!step(list[i])) continue;
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

// Evolved hops that move on the tick they are made: each round steps the hops the round before
// made, keeps the ones still in flight at the end of the list and leaves the other new shots in
// the buffer, in order.
void step_new_evolved_hops(CombatCtx& ctx, std::vector<Projectile>& projectiles, std::vector<Projectile>& hops,
                           std::vector<Projectile>& rest) {
  for (;;) {
    hops.clear();
    rest.clear();
    for (Projectile& p : ctx.shots) (p.chain && p.chain->evo ? hops : rest).push_back(std::move(p));
    ctx.shots.swap(rest);
    if (hops.empty()) return;
    for (Projectile& p : hops)
      if (step_projectile(ctx, p)) projectiles.push_back(std::move(p));
  }
}

}  // namespace

void BattleState::phase_projectile() {
  // Bolts leave first, so the shot pass below spends their first visit clearing `fresh`.
  launch_due_enchants();
  std::erase_if(deflects, [&](const auto& d) { return d.second <= tick || !ents.is_live(d.first); });
  // Under this arm a shot at a captive flies at the point the cage dragged it to this tick.
  if (calib.cage_captive_shots == CageCaptiveShots::Client15535BeforeShotsHiddenAfterSnap) cage_pass();
  const CardDb* cdb = combat_db();
  if (cdb && !projectiles.empty()) {
    if (scratch.new_shots_borrowed) internal_failure("the new-shot list is already borrowed");
    scratch.new_shots_borrowed = true;
    scratch.deflectors.clear();
    for (const auto& [unit, until] : deflects) {
      const auto& ability = cdb->card(ents.card[unit.index]).ability;
      const auto* deflect = ability ? std::get_if<effect::Deflect>(&ability->effect) : nullptr;
      scratch.deflectors.emplace_back(unit, deflect ? deflect->radius : 0);
    }
    CombatCtx ctx{ents,  grid, *cdb, calib, dmg, effects, scratch.splash_victims, tick, scratch.new_shots,
                  &scratch.outcomes, scratch.deflectors};
    retain(projectiles, [&](Projectile& p) { return step_projectile(ctx, p); });
    if (calib.evo_chain_hop_first_step == EvoChainHopFirstStep::Client15535CreationTick)
      step_new_evolved_hops(ctx, projectiles, scratch.creation_hops, scratch.creation_rest);
    for (Projectile& p : scratch.new_shots) projectiles.push_back(std::move(p));
    scratch.new_shots.clear();
    scratch.new_shots_borrowed = false;
  }
  scratch.thrown.clear();
  // Each pass that moved or made a unit rebuilds the grid once, before the next pass reads it.
  if (!throws.empty()) {
    bool created = false;
    retain(throws, [&](ThrowRun& r) { return throw_pass(r, created); });
    if (created) rebuild_grid();
  }
  if (!slaps.runs.empty()) {
    bool moved = false;
    retain(slaps.runs, [&](SlapRun& r) { return slap_pass(r, moved); });
    if (moved) rebuild_grid();
  }
  if ((!evo.uppercut_counts.empty() || !evo.uppercuts.empty()) && uppercut_pass()) rebuild_grid();
  if (calib.cage_captive_shots == CageCaptiveShots::AfterShotsHiddenOnSnap) cage_pass();
  net_pass();
  if (!spins.empty()) spin_pass();
  spell::projectile_phase_spells(*this);
}

}  // namespace kobrant
