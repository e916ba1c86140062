#pragma once
// The `death_spawn` block of a card row: the units a unit releases when it dies. (A buff's own
// `death_spawn` is another record.)
#include <cstdint>
#include <optional>
#include <string>

#include "cardtable/raw_block.hpp"

namespace kobrant {

struct RawDeathSpawn : OptionalBlock<RawDeathSpawn> {
  std::optional<std::string> character;
  std::optional<std::int32_t> count;
  std::optional<std::int32_t> radius_milli;
  std::optional<std::int32_t> deploy_time_ms;  // replaces the released row's own deploy time

  static constexpr auto json_record() {
    using R = RawDeathSpawn;
    return json::record<R>("RawDeathSpawn", json::optional_may_end("character", &R::character),
                           json::optional_may_end("count", &R::count),
                           json::optional_may_end("radius_milli", &R::radius_milli),
                           json::optional_may_end("deploy_time_ms", &R::deploy_time_ms));
  }

  friend bool operator==(const RawDeathSpawn&, const RawDeathSpawn&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawDeathSpawn);

}  // namespace kobrant
