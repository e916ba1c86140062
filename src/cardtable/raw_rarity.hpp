/*
 * A rarity row has three optional fields, each read with optional_may_end, so a short array form
 * leaves its later fields empty.
 */
#pragma once
// One rarity row of the card table (`rarities.*`): read from the document text only.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace kobrant {

struct RawRarity {
  std::optional<std::int32_t> level_count;
  std::optional<std::int32_t> relative_level;
  // Nothing here checks this list's length against `level_count`.
  std::optional<std::vector<std::int32_t>> multiplier_percent_by_level;

  static constexpr auto json_record() {
    using R = RawRarity;
    // The entry order is the field order of the array form.
    return json::record<R>("RawRarity", json::optional_may_end("level_count", &R::level_count),
                           json::optional_may_end("relative_level", &R::relative_level),
                           json::optional_may_end("multiplier_percent_by_level", &R::multiplier_percent_by_level));
  }

  // This is the only reader declared, and its result is not optional, so a null row is refused.
  static std::expected<RawRarity, std::string> deserialize_text(json::Cursor& cursor);

  friend bool operator==(const RawRarity&, const RawRarity&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawRarity);

}  // namespace kobrant
