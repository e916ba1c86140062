// The readers and writers of the effect buffer and of scheduled actions, compiled once.
#include "state/records_actions.hpp"
#include "state/records_effects.hpp"

KOBRANT_JSON_RECORD_INSTANCE(kobrant::KnockDisplacement);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::KnockPush);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::BuffHit);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::EffectBuffer);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::TransformAction);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::DamageAction);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::BuffAction);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::AbilityAction);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Scheduled);
