/*
 * Holds the JSON record instances for the variant option and variant blocks.
 */
#include "cardtable/raw_variant.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawVariantOption);
KOBRANT_JSON_RECORD_INSTANCE(RawVariant);

}  // namespace kobrant
