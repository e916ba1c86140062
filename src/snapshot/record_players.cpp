// The readers and writers of the players, pending spawns and delayed commands, compiled once.
#include "state/pending.hpp"
#include "state/player_state.hpp"

KOBRANT_JSON_RECORD_INSTANCE(kobrant::EvoCounter);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::PlayerState);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::PendingSpawn);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::DeployCommand);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::AbilityCommand);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::PendingCommand);
