#pragma once
// What a unit does while it does not attack: `idle_buff` (a buff after a time without attacking,
// with an area put down at an interval and an action graph for the start of the idle state) and
// `idle_invisibility` (it turns invisible after a time without attacking).
#include <cstdint>
#include <optional>
#include <string>

#include "cardtable/raw_action_graph.hpp"
#include "cardtable/raw_block.hpp"
#include "cardtable/raw_buff.hpp"

namespace kobrant {

struct RawIdleArea : OptionalBlock<RawIdleArea> {
  std::optional<std::int32_t> interval_ms;
  std::optional<std::string> area;  // an area effect object's name

  static constexpr auto json_record() {
    using R = RawIdleArea;
    return json::record<R>("RawIdleArea", json::optional_may_end("interval_ms", &R::interval_ms),
                           json::optional_may_end("area", &R::area));
  }

  friend bool operator==(const RawIdleArea&, const RawIdleArea&) = default;
};

struct RawIdleBuff : OptionalBlock<RawIdleBuff> {
  std::optional<std::string> buff_name;
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> time_ms;
  std::optional<RawIdleArea> area;
  std::optional<RawActionGraph> action_graph;

  static constexpr auto json_record() {
    using R = RawIdleBuff;
    return json::record<R>("RawIdleBuff", json::optional_may_end("buff_name", &R::buff_name),
                           json::optional_may_end("buff", &R::buff), json::optional_may_end("time_ms", &R::time_ms),
                           json::optional_may_end("area", &R::area),
                           json::optional_may_end("action_graph", &R::action_graph));
  }

  friend bool operator==(const RawIdleBuff&, const RawIdleBuff&) = default;
};

// The table's idle-invisibility blocks also carry `buff` and `use_attack_range`; neither is read.
struct RawIdleInvisibility : OptionalBlock<RawIdleInvisibility> {
  std::optional<std::int32_t> time_ms;
  std::optional<bool> area_damage_when_invisible;
  std::optional<bool> starts_hidden;

  static constexpr auto json_record() {
    using R = RawIdleInvisibility;
    return json::record<R>("RawIdleInvisibility", json::optional_may_end("time_ms", &R::time_ms),
                           json::optional_may_end("area_damage_when_invisible", &R::area_damage_when_invisible),
                           json::optional_may_end("starts_hidden", &R::starts_hidden));
  }

  friend bool operator==(const RawIdleInvisibility&, const RawIdleInvisibility&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawIdleArea);
KOBRANT_JSON_RECORD_EXTERN(RawIdleBuff);
KOBRANT_JSON_RECORD_EXTERN(RawIdleInvisibility);

}  // namespace kobrant
