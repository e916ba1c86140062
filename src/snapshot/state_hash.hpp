#pragma once
// The byte stream behind BattleState::state_hash, for tests that hold it against the documented
// layout byte for byte, and the hash of the layout before the stall columns.
#include <cstdint>
#include <string>

namespace kobrant {

class BattleState;

// Every byte the hash of the state feeds, in order; without the stall columns' bytes when
// `stall_columns` is false.
std::string state_hash_stream(const BattleState& st, bool format3, bool stall_columns = true);

// The hash a snapshot saved before the stall columns holds: the format-20 hash without their
// bytes. The load checks such a snapshot against it; once loaded, the battle hashes in full.
std::uint64_t state_hash_before_stall(const BattleState& st);

}  // namespace kobrant
