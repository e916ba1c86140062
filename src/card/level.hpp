#pragma once
// Level lookups against a loaded card database: the percent a card is worth at a unified level,
// the levels of the units it puts down, and the check of a card's whole tree of units. These
// run on the battle's main road; they only read the database.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "card/card_row.hpp"

namespace kobrant {

struct CardDb;

std::expected<std::int32_t, std::string> level_multiplier(const CardDb& db, CardRow card, std::int32_t level);
std::expected<std::int32_t, std::string> unit_level(const CardDb& db, CardRow owner, CardRow unit,
                                                    std::optional<std::int32_t> level_index, std::int32_t level);
std::expected<std::int32_t, std::string> release_level(const CardDb& db, CardRow card, std::int32_t level);
std::expected<std::int32_t, std::string> summon_level(const CardDb& db, CardRow card, std::int32_t level);

std::expected<void, std::string> check_levels(const CardDb& db, CardRow card, std::int32_t level);
std::expected<void, std::string> check_levels_in(const CardDb& db, CardRow card, std::int32_t level,
                                                 std::vector<std::pair<CardRow, std::int32_t>>& visited);

}  // namespace kobrant
