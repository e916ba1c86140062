#pragma once
// Stand-ins for the calibration option enums that the arena and formation laws branch on.
// Names and variant order are those of the calibration record, so that callers can pass
// the calibration's values once the two are folded together.
#include <cstdint>

namespace kobrant::arena_laws {

enum class FootprintModel : std::uint8_t { CollisionRadiusCircle, TileSizeOverrideBox, StaticBitmap };

enum class FormationLayout : std::uint8_t { Client16402, EngineGrid };
enum class FormationDeployStagger : std::uint8_t { Client16402, None };
enum class FormationGroundDeployPoint : std::uint8_t { Client16402OneUnit, None };
enum class FormationGroundYClamp : std::uint8_t {
  Client16402DeployColumnRange,
  DeployColumnRangeOwnFrame,
  None
};
enum class LineCentreSearch : std::uint8_t { RingCornerWalk, Client15535InterleavedFirstRing };
enum class LineFrame : std::uint8_t { Rotation, Client15535YReflection };
enum class LineLane : std::uint8_t { Tap, Client15535LineCentre };
enum class ExplicitOffsetsFrame : std::uint8_t {
  OwnerFrameNegated,
  OwnerFrameNegatedSide1LeftLaneXMirror
};
enum class FirstTowerPick : std::uint8_t { CurrentX, ClientSpawnLane, ClientSpawnLaneOwnFrame };
enum class PlacementTapSnap : std::uint8_t { None, TileCentre };
enum class PlacementTroopTowerTaps : std::uint8_t { ClosedBlock, HalfOpenRelocate };

enum class RiderOffsetLaw : std::uint8_t { ArcBehindMount, MountCentre };
enum class DeathSpawnLayout : std::uint8_t { FacingRing, EngineGridWithinRadius, FacingRingRounded };
enum class DeathSpawnRingOrder : std::uint8_t { MemberZeroAtShift, ClientOneStepOn };
enum class DeathSlideBirth : std::uint8_t { SineTable, StepTowardEnd };
enum class RelativeSpawnOffset : std::uint8_t { HalfTileOwnerLeft, TilesOwnerFrame };
enum class TeamYDirection : std::uint8_t { AgainstForward, Forward };
enum class ScheduledSpawnInvalidPoint : std::uint8_t { ClampKeepWater, ClampThenEjectToLand };

}  // namespace kobrant::arena_laws
