/*
 * Defines the JSON record instances that the header declares extern for these three blocks.
 */
#include "cardtable/raw_hero_blocks.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawPowerShot);
KOBRANT_JSON_RECORD_INSTANCE(RawSpinArea);
KOBRANT_JSON_RECORD_INSTANCE(RawReach);

}  // namespace kobrant
