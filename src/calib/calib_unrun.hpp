#pragma once
// Arms the calibration may name and the engine does not run yet: a battle is refused where it
// would start under one, at reset and at a load alike.
#include <optional>
#include <string>

#include "calib/calib.hpp"

namespace kobrant {

// "pathfinding.ALGORITHM = {arm} is not simulated yet", then the same of PATH_SEARCH; none when
// the battle runs every arm it names.
std::optional<std::string> unrun_calib_arm(const Calib& c);

}  // namespace kobrant
