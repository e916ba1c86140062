/*
 * Resolves a card name to a table row for a setup spawn, refusing tunnelling cards the calibration
 * does not run and names the card table refused; any other unknown name is UnknownCard.
 */
#include "deploy/setup_spawn.hpp"

#include "card/card_db.hpp"

namespace kobrant {

std::expected<std::uint16_t, DeployError> playable_card_row(SpawnPathfind arm, const CoreCards& cards,
                                                            std::string_view name) {
  if (const auto row = cards.row_of(name)) {
    // A card with spawn_pathfind is returned only when the arm is anything but NotModelled.
    if (!cards.card(*row).spawn_pathfind || arm != SpawnPathfind::NotModelled) return *row;
    return std::unexpected(DeployError::unsupported_card(
        std::string(name), "movement.SPAWN_PATHFIND_STATES = not_modelled: a card that travels underground is not run"));
  }
  if (cards.db) {
    // Refused names are looked up only when the table has a db; the first match gives the reason.
    for (const auto& [refused, reason] : cards.db->refused)
      if (refused == name) return std::unexpected(DeployError::unsupported_card(std::string(name), reason));
  }
  return std::unexpected(DeployError::unknown_card(std::string(name)));
}

}  // namespace kobrant
