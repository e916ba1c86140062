#pragma once
// Rarity rows: how many levels a rarity has, where its first level lies on the unified scale,
// and the percent multiplier of each local level. From the card table's `rarities` section or
// from the game's rarities.csv compiled into the module.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/raw_rarity.hpp"

namespace kobrant {

namespace embedded {
extern const std::string_view rarities_csv;
}

struct RarityRow {
  std::string name;
  std::vector<std::int32_t> ladder;  // entry i: the percent at local level i + 2
  std::int32_t level_count = 0;
  std::int32_t relative_level = 0;
  friend bool operator==(const RarityRow&, const RarityRow&) = default;
};

std::expected<RarityRow, std::string> rarity_of(std::string_view name, const RawRarity& raw);

std::expected<std::vector<RarityRow>, std::string> read_rarities_csv(std::string_view text);

// The rows of the embedded rarities.csv, read once per process.
const std::vector<RarityRow>& shipped_rarities();

// The default unified level of a database: the highest first level of a rarity with levels.
std::int32_t highest_table_level(const std::vector<RarityRow>& rows);

}  // namespace kobrant
