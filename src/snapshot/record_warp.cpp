// The readers and writers of the hero boards and their runs, compiled once.
#include "state/records_warp.hpp"

// WarpBoard, SlapBoard and TauntBoard are the types of the snapshot's `warps`, `slaps` and
// `taunts` members, each declared defaulted in the Snapshot record. Each board here follows the
// run records listed with it.
KOBRANT_JSON_RECORD_INSTANCE(kobrant::WarpRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::StrikeRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::MagicRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::SiegeRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::RerollRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::TetherRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::RampRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::GuardRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::FlagRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::DismountRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::TombRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::LaneRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::SoulKing);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::SoulRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::WarpBoard);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::SlapRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::SlapBoard);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::TauntRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Taunted);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::TauntBoard);
