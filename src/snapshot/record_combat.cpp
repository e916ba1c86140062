// The readers and writers of damage hits and shots in flight, compiled once.
#include "state/records_combat.hpp"

KOBRANT_JSON_RECORD_INSTANCE(kobrant::Hit);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::DamageBuffer);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Straight);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Carrier);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::EvoHop);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::ChainHop);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::BounceHop);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::SpearTrail);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Projectile);
