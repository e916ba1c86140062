#pragma once
// The byte stream behind BattleState::state_hash, for tests that hold it against the documented
// layout byte for byte.
#include <string>

namespace kobrant {

class BattleState;

// Every byte the hash of the state feeds, in order.
std::string state_hash_stream(const BattleState& st, bool format3);

}  // namespace kobrant
