/*
 * Emits the death spawn record's JSON code that its header declares extern.
 */
#include "cardtable/raw_death_spawn.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawDeathSpawn);

}  // namespace kobrant
