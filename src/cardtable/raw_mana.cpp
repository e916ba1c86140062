/*
 * Defines the JSON record instances that the header declares extern for the elixir and ramp
 * records.
 */
#include "cardtable/raw_mana.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawMana);
KOBRANT_JSON_RECORD_INSTANCE(RawRampLevel);
KOBRANT_JSON_RECORD_INSTANCE(RawRamp);

}  // namespace kobrant
