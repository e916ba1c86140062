#pragma once
// Movement attacks: a dash onto the target, a river jump, a charge.
#include <cstdint>
#include <optional>

namespace kobrant {

struct DashDef {
  std::int32_t damage = 0;
  std::int32_t min_range = 0;  // subtiles
  std::int32_t max_range = 0;  // subtiles
  std::int32_t cooldown_ms = 0;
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
  std::int32_t speed_multiplier_percent = 0;
  std::int32_t range_raw = 0;
  std::int32_t damage_special = 0;
  friend bool operator==(const ChargeDef&, const ChargeDef&) = default;
};

}  // namespace kobrant
