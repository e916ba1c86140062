#pragma once
// The `transform_at_hp` block of a card row: at a share of its hit points the unit becomes
// another unit row in place. An empty list is a value of its own, apart from no list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardtable/raw_block.hpp"

namespace kobrant {

struct RawTransform : OptionalBlock<RawTransform> {
  std::optional<std::int32_t> pct;
  std::optional<std::string> into;
  std::optional<bool> reset_target;
  std::optional<std::vector<std::int32_t>> group_delays_ms;
  std::optional<std::int32_t> at;  // the change's place in `group_delays_ms`
  std::optional<std::vector<std::string>> noop_spawns;

  static constexpr auto json_record() {
    using R = RawTransform;
    return json::record<R>("RawTransform", json::optional_may_end("pct", &R::pct),
                           json::optional_may_end("into", &R::into),
                           json::optional_may_end("reset_target", &R::reset_target),
                           json::optional_may_end("group_delays_ms", &R::group_delays_ms),
                           json::optional_may_end("at", &R::at),
                           json::optional_may_end("noop_spawns", &R::noop_spawns));
  }

  friend bool operator==(const RawTransform&, const RawTransform&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawTransform);

}  // namespace kobrant
