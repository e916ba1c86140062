/*
 * Plain records for three movement attacks: a dash, a jump and a charge. Each has a defaulted ==
 * and a dbg::Decl specialization so the debug printer can show it. Units are noted on the fields
 * that carry them.
 */
#pragma once
// Movement attacks: a dash onto the target, a river jump, a charge.
#include <cstdint>
#include <optional>

#include "fixed/debug_text.hpp"

namespace kobrant {

// A default DashDef has zeros and empty optionals, and the defaulted == compares it field by
// field.
struct DashDef {
  std::int32_t damage = 0;
  std::int32_t min_range = 0;  // subtiles
  std::int32_t max_range = 0;  // subtiles
  std::int32_t cooldown_ms = 0;
  // The radius is optional and separate from the min_range..max_range window.
  std::optional<std::int32_t> radius;        // subtiles
  std::optional<std::int32_t> pushback_raw;  // millitiles, as read
  std::optional<std::int32_t> immune_ms;
  std::int32_t speed = 0;
  std::optional<std::int32_t> constant_time_ms;
  std::optional<std::int32_t> landing_time_ms;
  friend bool operator==(const DashDef&, const DashDef&) = default;
};

struct JumpDef {
  std::int32_t speed = 0;
  std::int32_t height_raw = 0;
  friend bool operator==(const JumpDef&, const JumpDef&) = default;
};

struct ChargeDef {
  std::int32_t range_raw = 0;
  std::int32_t damage_special = 0;
  std::int32_t speed_multiplier_percent = 0;
  friend bool operator==(const ChargeDef&, const ChargeDef&) = default;
};

// A field added to one of these structs is shown in debug text only after it is also listed here,
// but == compares it either way.
template <>
struct dbg::Decl<DashDef> {
  using R = DashDef;
  static constexpr auto value = dbg::record<R>(
      "DashDef", KOBRANT_DEBUG_FIELD(damage), KOBRANT_DEBUG_FIELD(min_range), KOBRANT_DEBUG_FIELD(max_range),
      KOBRANT_DEBUG_FIELD(cooldown_ms), KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(pushback_raw),
      KOBRANT_DEBUG_FIELD(immune_ms), KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(constant_time_ms),
      KOBRANT_DEBUG_FIELD(landing_time_ms));
};

template <>
struct dbg::Decl<JumpDef> {
  using R = JumpDef;
  static constexpr auto value = dbg::record<R>("JumpDef", KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(height_raw));
};

template <>
struct dbg::Decl<ChargeDef> {
  using R = ChargeDef;
  static constexpr auto value = dbg::record<R>("ChargeDef", KOBRANT_DEBUG_FIELD(range_raw),
                                               KOBRANT_DEBUG_FIELD(damage_special),
                                               KOBRANT_DEBUG_FIELD(speed_multiplier_percent));
};

}  // namespace kobrant
