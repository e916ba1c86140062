/*
 * Defines the JSON record instance that the header declares extern for the parry block.
 */
#include "cardtable/raw_parry.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawParry);

}  // namespace kobrant
