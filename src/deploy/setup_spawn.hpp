#pragma once
// A card name to the row a setup spawn or a formation preview places, refused with why.
#include <cstdint>
#include <expected>
#include <string_view>

#include "calib/calib.hpp"
#include "deploy/deploy_error.hpp"
#include "state/unit_create_cards.hpp"

namespace kobrant {

// UnknownCard, or UnsupportedCard for a tunnelling card the calibration does not run and for a
// row the card table refused (with its reason).
std::expected<std::uint16_t, DeployError> playable_card_row(SpawnPathfind arm, const CoreCards& cards,
                                                            std::string_view name);

}  // namespace kobrant
