// The readers and writers of spells in flight and their motions, compiled once.
#include "state/records_spell.hpp"

// Spell, the element type of the snapshot's `spells` list, comes last. The format-3 migration sets
// that list empty, so migrated snapshots carry no spell records.
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Pulse);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Captive);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::FlightMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::AirborneMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::RollingMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::CaptureRollMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::AreaMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::PulsingMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::FuseMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::StrikesMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::ScheduledMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::AttachedMotion);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Spell);
