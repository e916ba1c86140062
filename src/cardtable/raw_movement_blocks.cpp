/*
 * Defines the JSON record instances declared extern for the dash, jump and charge blocks.
 */
#include "cardtable/raw_movement_blocks.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawDash);
KOBRANT_JSON_RECORD_INSTANCE(RawJump);
KOBRANT_JSON_RECORD_INSTANCE(RawCharge);

}  // namespace kobrant
