#pragma once
// The `spawn_pathfind` block of a card row: the played unit travels underground to its point
// and becomes another unit there.
#include <cstdint>
#include <optional>
#include <string>

#include "cardtable/raw_block.hpp"

namespace kobrant {

struct RawSpawnPathfind : OptionalBlock<RawSpawnPathfind> {
  std::optional<std::int32_t> speed;  // as written, no unit suffix
  std::optional<std::string> morph;

  static constexpr auto json_record() {
    using R = RawSpawnPathfind;
    return json::record<R>("RawSpawnPathfind", json::optional_may_end("speed", &R::speed),
                           json::optional_may_end("morph", &R::morph));
  }

  friend bool operator==(const RawSpawnPathfind&, const RawSpawnPathfind&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawSpawnPathfind);

}  // namespace kobrant
