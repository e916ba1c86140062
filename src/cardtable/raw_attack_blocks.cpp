/*
 * Emits the record instances for the four attack blocks that raw_attack_blocks.hpp declares
 * extern.
 */
#include "cardtable/raw_attack_blocks.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawAttackSelect);
KOBRANT_JSON_RECORD_INSTANCE(RawVariableDamage);
KOBRANT_JSON_RECORD_INSTANCE(RawReflectedAttack);
KOBRANT_JSON_RECORD_INSTANCE(RawBuffOnDamage);

}  // namespace kobrant
