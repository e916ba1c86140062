#pragma once
// The records a battle holds besides its entity table: damage waiting for Resolve, projectiles and
// spells in flight, buffered effects, scheduled actions, the per-unit runs and the run lists of
// the evolution and hero mechanics. Each is declared once, for the record engine, in the header
// of its concern; the phases that fill a record own its meaning.
#include <cstdint>

#include "state/records_actions.hpp"
#include "state/records_combat.hpp"
#include "state/records_effects.hpp"
#include "state/records_evo.hpp"
#include "state/records_runs.hpp"
#include "state/records_shared.hpp"
#include "state/records_spell.hpp"
#include "state/records_warp.hpp"

namespace kobrant {

// How a crown tower's sight is read against units.
enum class TowerSightReading : std::uint8_t { UnitsSeeTowersFarther = 0, TowersSeeUnitsFarther = 1 };

}  // namespace kobrant
