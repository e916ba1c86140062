// Troops created during the tick's event phases take their first target, attack and move step in
// the same tick, as the battle's rules have it.

#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::first_update(std::span<const std::uint32_t> slots, bool apart,
                               std::span<const move16402::Blocker> blockers, std::span<const move16402::Body> dying) {
  if (calib.spawned_first_step != SpawnedFirstStep::SameTick || calib.path_model != PathModel::Oracle2026 ||
      calib.path_search != PathSearch::Client16402 || calib.tick_order == TickOrder::LegacyMoveBeforeAttack ||
      slots.empty())
    return;
  std::vector<std::uint32_t> units;
  for (const std::uint32_t s : slots)
    if (ents.alive[s] && ents.kind[s] == EntityKind::Troop) units.push_back(s);
  if (units.empty()) return;
  // A new unit in a slot freed this tick is not the dying unit that held it.
  for (const std::uint32_t s : units)
    if (s < scratch.move_doomed.size()) scratch.move_doomed[s] = 0;

  const std::span<const std::uint32_t> all(units);
  if (calib.tick_order == TickOrder::ClientSequentialStrike) {
    phase_target_attack_sequential(all, projectiles.size());
  } else {
    phase_target_with(all, projectiles.size());
    phase_attack_for(all);
  }

  const auto step_group = [&](std::span<const std::uint32_t> members, std::span<const std::uint32_t> hidden) {
    phase_path16402_for(members, hidden, blockers, dying);
    for (const std::uint32_t s : members) {
      if (s >= scratch.path_steps.size()) continue;
      const Vec2 d = scratch.path_steps[s];
      if (d == Vec2{}) continue;
      ents.pos[s] = arena.held_inside(Vec2::checked_add(ents.pos[s], d));
    }
  };
  if (!apart) {
    step_group(all, {});
  } else {
    std::vector<std::uint32_t> hidden;
    for (std::size_t i = 0; i < units.size(); ++i) {
      hidden.clear();
      for (std::size_t j = 0; j < units.size(); ++j)
        if (j != i) hidden.push_back(units[j]);
      step_group(all.subspan(i, 1), hidden);
    }
  }
  rebuild_grid();
}

}  // namespace kobrant
