// The readers and writers of hero entries, per-unit runs and the saved path grid, compiled once.
#include "state/records_runs.hpp"

KOBRANT_JSON_RECORD_INSTANCE(kobrant::HeroUnit);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::ChainRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::ThrowRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::SpinRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::LiftRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::QuestRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::FallRun);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Occluder);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::GridSaved);
