/*
 * Provides the one INSTANCE line matching the header's EXTERN for RawSpawnPathfind.
 */
#include "cardtable/raw_spawn_path.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawSpawnPathfind);

}  // namespace kobrant
