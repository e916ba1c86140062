#pragma once
// Small rules the card load and the evolution and hero-form loaders share: tests of whether a
// row's data is one the simulation runs, lookups by name and the texts of refused parts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/card_def.hpp"

namespace kobrant {

// An attached rider does nothing on the board of its own but, at most, leave one unit where it
// dies. `other_things`: it puts down another unit than its death spawn, or leaves an area or a
// projectile.
std::optional<std::string> rider_shape(const CardDef& rider, bool other_things, std::string_view row_name);

// A present list of entries all at least 1, or nothing.
std::optional<std::vector<std::int32_t>> positive_list(const std::optional<std::vector<std::int32_t>>& list);

std::string enchant_refusal(std::string_view reason);
std::string idle_buff_refusal(std::string_view buff_name, std::string_view reason);
std::string transform_refusal(std::string_view reason);

}  // namespace kobrant
