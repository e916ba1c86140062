#pragma once
// A card row's `level_scaling` block: the card's own level percents and the unified level its
// level-1 stats belong to.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/record.hpp"

namespace kobrant {

struct RawLevelScaling {
  std::optional<std::vector<std::int32_t>> multiplier_percent_by_level;
  std::optional<std::int32_t> base_level;
  std::optional<std::string> reading;

  static constexpr auto json_record() {
    using R = RawLevelScaling;
    return json::record<R>("RawLevelScaling",
                           json::optional_may_end("multiplier_percent_by_level", &R::multiplier_percent_by_level),
                           json::optional_may_end("base_level", &R::base_level),
                           json::optional_may_end("reading", &R::reading));
  }
  friend bool operator==(const RawLevelScaling&, const RawLevelScaling&) = default;
};

struct LevelScaling {
  std::optional<std::vector<std::int32_t>> level_table;
  std::optional<std::int32_t> level_base;
};

// Absent or null: no table, no base.
std::expected<LevelScaling, std::string> level_table_of(const json::Value* block);

KOBRANT_JSON_RECORD_EXTERN(RawLevelScaling);

}  // namespace kobrant
