/*
 * Emits the combo records' JSON code that its header declares extern.
 */
#include "cardtable/raw_combo.hpp"

namespace kobrant {

KOBRANT_JSON_RECORD_INSTANCE(RawComboStage);
KOBRANT_JSON_RECORD_INSTANCE(RawCombo);

}  // namespace kobrant
