#pragma once
// Spells in flight, stepped once a tick by their motion: they wait, move, land, pulse, strike,
// cast their chain children or end. What follows a step beyond the buffers goes into the
// Projectile phase's outcome lists.
#include <cstdint>
#include <span>
#include <vector>

#include "spell/impact.hpp"
#include "state/battle_state.hpp"

namespace kobrant::spell {

struct SpellPass {
  World w;
  PhaseOutcomes& out;
  std::vector<Projectile>& shots;  // where a strike's projectile goes
  std::vector<std::uint32_t>& picks;  // a selector's candidates
  std::span<const Vec2> unit_steps;  // each slot's step this tick
  std::int32_t tick_ms = 0;
  std::int32_t projectile_speed = 0;
};

// The pass over the battle's own buffers, outcome lists and scratch lists.
SpellPass battle_pass(BattleState& st, const CardDb& db);

// One step of one record; true keeps it.
bool step_spell(SpellPass& pass, Spell& sp);

// Steps every record once in list order and keeps, in order, those whose step keeps them.
void step_spells(SpellPass& pass, std::vector<Spell>& list);

// The Path phase's early step of evolved cards' flights whose wait is over: they may land before
// any unit moves, and what they buffered is applied at once.
void path_phase_evolved_step(BattleState& st);

// The Projectile phase's spell work: the pass over the battle's spells, then the relocations and
// the new spells it left.
void projectile_phase_spells(BattleState& st);

}  // namespace kobrant::spell
