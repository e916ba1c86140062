#pragma once
// The movement blocks of a card row: `dash`, `jump` and `charge`. Values stay as written
// (speeds in the table's raw speed column); the card database converts and judges them.
#include <cstdint>
#include <optional>
#include <string>

#include "cardtable/raw_block.hpp"

namespace kobrant {

// A dash's speed has three states: the card database takes a dash without a speed for no dash
// at all, but refuses a row whose dash speed is written as null.
struct DashSpeed {
  enum class State : std::uint8_t { NotGiven, Null, Given };
  State state = State::NotGiven;
  std::int32_t value = 0;  // meaningful only when Given

  static DashSpeed null() { return {State::Null, 0}; }
  static DashSpeed given(std::int32_t v) { return {State::Given, v}; }
  // The writer leaves a speed that was not given out of the object.
  bool empty() const { return state == State::NotGiven; }

  friend bool operator==(const DashSpeed&, const DashSpeed&) = default;
};

struct RawDash : OptionalBlock<RawDash> {
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> min_range_milli;
  std::optional<std::int32_t> max_range_milli;
  std::optional<std::int32_t> radius_milli;
  std::optional<std::int32_t> cooldown_ms;
  std::optional<std::int32_t> immune_to_damage_time_ms;
  std::optional<std::int32_t> pushback_milli;
  DashSpeed speed;
  std::optional<std::int32_t> constant_time_ms;
  std::optional<std::int32_t> landing_time_ms;

  static constexpr auto json_record() {
    using R = RawDash;
    return json::record<R>("RawDash", json::optional_may_end("damage", &R::damage),
                           json::optional_may_end("min_range_milli", &R::min_range_milli),
                           json::optional_may_end("max_range_milli", &R::max_range_milli),
                           json::optional_may_end("radius_milli", &R::radius_milli),
                           json::optional_may_end("cooldown_ms", &R::cooldown_ms),
                           json::optional_may_end("immune_to_damage_time_ms", &R::immune_to_damage_time_ms),
                           json::optional_may_end("pushback_milli", &R::pushback_milli),
                           json::defaulted("speed", &R::speed).omitted_when_empty(),
                           json::optional_may_end("constant_time_ms", &R::constant_time_ms),
                           json::optional_may_end("landing_time_ms", &R::landing_time_ms));
  }

  friend bool operator==(const RawDash&, const RawDash&) = default;
};

struct RawJump : OptionalBlock<RawJump> {
  std::optional<std::int32_t> height_raw;
  std::optional<std::int32_t> speed;

  static constexpr auto json_record() {
    using R = RawJump;
    return json::record<R>("RawJump", json::optional_may_end("height_raw", &R::height_raw),
                           json::optional_may_end("speed", &R::speed));
  }

  friend bool operator==(const RawJump&, const RawJump&) = default;
};

struct RawCharge : OptionalBlock<RawCharge> {
  std::optional<std::int32_t> damage_special;
  std::optional<std::int32_t> charge_range_raw;
  std::optional<std::int32_t> charge_speed_multiplier_percent;

  static constexpr auto json_record() {
    using R = RawCharge;
    return json::record<R>("RawCharge", json::optional_may_end("damage_special", &R::damage_special),
                           json::optional_may_end("charge_range_raw", &R::charge_range_raw),
                           json::optional_may_end("charge_speed_multiplier_percent",
                                                  &R::charge_speed_multiplier_percent));
  }

  friend bool operator==(const RawCharge&, const RawCharge&) = default;
};

}  // namespace kobrant

namespace kobrant::json {

// Null is a state of its own here, not the absence of a value.
template <>
struct Codec<DashSpeed> {
  static std::string expecting() { return Codec<std::int32_t>::expecting(); }
  static Status read_text(Cursor& c, DashSpeed& out) {
    if (c.peek_ws() == 'n') {
      c.bump();
      out = DashSpeed::null();
      return c.parse_ident("ull");
    }
    out.state = DashSpeed::State::Given;
    return Codec<std::int32_t>::read_text(c, out.value);
  }
  static Status read_value(Value& v, DashSpeed& out) {
    if (v.is_null()) {
      out = DashSpeed::null();
      return {};
    }
    out.state = DashSpeed::State::Given;
    return Codec<std::int32_t>::read_value(v, out.value);
  }
  static void write(Writer& w, const DashSpeed& v) {
    if (v.state == DashSpeed::State::Given) w.sint(v.value);
    else w.null();
  }
};

KOBRANT_JSON_RECORD_EXTERN(RawDash);
KOBRANT_JSON_RECORD_EXTERN(RawJump);
KOBRANT_JSON_RECORD_EXTERN(RawCharge);

}  // namespace kobrant::json
