#pragma once
// The tick phase lists under the names the module root exports.
#include "state/tick_phases.hpp"

namespace kobrant {

inline constexpr const auto& TICK_PHASES = kTickPhases;
inline constexpr const auto& LEGACY_TICK_PHASES = kLegacyTickPhases;

}  // namespace kobrant
