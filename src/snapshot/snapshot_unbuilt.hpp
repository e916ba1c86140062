#pragma once
// What reset refuses as not simulated is refused by the load too: a snapshot is untrusted text,
// and a battle holding a card or an arm the engine does not run would fail inside a later tick.
#include <expected>
#include <string>

namespace kobrant {

struct BattleState;

// The loaded battle's calibration arms, then every card it names (its decks with their forms,
// hands, queues, board, pending spawns, spells, projectiles and runs), each judged whole with
// every unit it can put down, as reset judges a deck card ("snapshot: {field}: {card}: {why}
// is not simulated" for the first refused).
std::expected<void, std::string> check_snapshot_unbuilt(BattleState& st);

}  // namespace kobrant
