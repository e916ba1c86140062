/*
 * Holds the JSON record instances for the three summon record types.
 */
#include "cardtable/raw_summon.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawSecondSummon);
KOBRANT_JSON_RECORD_INSTANCE(RawSummon);
KOBRANT_JSON_RECORD_INSTANCE(RawSummonMember);

}  // namespace kobrant
