#pragma once
// The calibration option enums that the arena and formation laws branch on, under the names
// the arena code uses.
#include "calib/calib.hpp"

namespace kobrant::arena_laws {

using kobrant::FootprintModel;
using kobrant::FormationLayout;
using kobrant::FormationDeployStagger;
using kobrant::FormationGroundDeployPoint;
using kobrant::FormationGroundYClamp;
using kobrant::LineCentreSearch;
using kobrant::LineFrame;
using kobrant::LineLane;
using kobrant::ExplicitOffsetsFrame;
using kobrant::FirstTowerPick;
using kobrant::PlacementTapSnap;
using kobrant::PlacementTroopTowerTaps;
using kobrant::RiderOffsetLaw;
using kobrant::DeathSpawnLayout;
using kobrant::DeathSpawnRingOrder;
using kobrant::DeathSlideBirth;
using kobrant::RelativeSpawnOffset;
using kobrant::TeamYDirection;
using kobrant::ScheduledSpawnInvalidPoint;

}  // namespace kobrant::arena_laws
