/*
 * Provides the one INSTANCE line matching the header's EXTERN for RawSpell.
 */
#include "cardtable/raw_spell.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawSpell);

}  // namespace kobrant
