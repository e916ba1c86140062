/*
 * Defines the JSON record instances that the header declares extern for the three idle records.
 */
#include "cardtable/raw_idle.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawIdleArea);
KOBRANT_JSON_RECORD_INSTANCE(RawIdleBuff);
KOBRANT_JSON_RECORD_INSTANCE(RawIdleInvisibility);

}  // namespace kobrant
