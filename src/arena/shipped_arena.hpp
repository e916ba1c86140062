#pragma once
// The process-wide arena built from the compiled-in arena.json.
#include "arena/arena.hpp"

namespace kobrant {

// Built on first use under a one-time lock; read-only afterwards. A compiled-in text that
// does not load is an internal failure.
const Arena& shipped_arena();

}  // namespace kobrant
