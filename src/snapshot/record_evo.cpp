// The readers and writers of the evolution board and its runs, compiled once.
#include "state/records_evo.hpp"

// Instantiates the evolution records from records_evo.hpp. EvoBoard, the type of the snapshot's
// `evo` member, comes last, after the run and state records listed with it.
KOBRANT_JSON_RECORD_INSTANCE(kobrant::RamState);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::WindState);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::UppercutRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::CageRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::NetRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::PoisonHit);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::PoisonRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::FurnaceRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::DrillRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::ArmyMember);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::RingRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::RageGhostRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::EvoBoard);
