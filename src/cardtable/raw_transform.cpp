/*
 * Holds the JSON record instance for the transform block record.
 */
#include "cardtable/raw_transform.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawTransform);

}  // namespace kobrant
