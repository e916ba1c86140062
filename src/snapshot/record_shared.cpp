// The readers and writers of the small shared forms, compiled once.
#include "state/records_shared.hpp"

KOBRANT_JSON_RECORD_INSTANCE(kobrant::EntityId);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Vec2);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Rng);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::BuffSlot);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::EnchantSlot);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::EnchantPayload);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::BuffApply);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::OutcomeWinner);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::OutcomeDraw);
