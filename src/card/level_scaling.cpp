/*
 * Turns a card row's level_scaling JSON block into a LevelScaling. It decodes the block as a
 * RawLevelScaling record, then uses the reading to choose which of the ladder and the base level
 * to keep, or refuses the block.
 */
#include "card/level_scaling.hpp"

#include "cardtable/text.hpp"

namespace kobrant {

std::expected<LevelScaling, std::string> level_table_of(const json::Value* block) {
  if (!block || block->is_null()) return LevelScaling{};
  json::Value copy = *block;
  auto raw = json::from_value<RawLevelScaling>(std::move(copy));
  if (!raw) return std::unexpected("level_scaling: " + raw.error());
  // A missing reading is handled the same as card_rarity_local_1: the ladder is kept as given and
  // any base_level is dropped.
  if (!raw->reading || *raw->reading == "card_rarity_local_1")
    return LevelScaling{std::move(raw->multiplier_percent_by_level), std::nullopt};
  if (*raw->reading == "object_rarity_local_1") {
    if (!raw->base_level || *raw->base_level < 1)
      return std::unexpected(std::string("level_scaling: object_rarity_local_1 without a base_level >= 1"));
    // An absent ladder passes here; only a ladder that is present but empty is refused.
    if (raw->multiplier_percent_by_level && raw->multiplier_percent_by_level->empty())
      return std::unexpected(std::string("level_scaling: an empty ladder"));
    return LevelScaling{std::move(raw->multiplier_percent_by_level), raw->base_level};
  }
  return std::unexpected(text::fmt(
      "level_scaling reading \"{}\" is not implemented (candidates: [\"object_rarity_local_1\", \"card_rarity_local_1\"])",
      *raw->reading));
}

KOBRANT_JSON_RECORD_INSTANCE(RawLevelScaling);

}  // namespace kobrant
