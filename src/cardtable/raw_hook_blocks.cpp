/*
 * Defines the JSON record instances that the header declares extern for both blocks.
 */
#include "cardtable/raw_hook_blocks.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawSpecial);
KOBRANT_JSON_RECORD_INSTANCE(RawLifeState);

}  // namespace kobrant
