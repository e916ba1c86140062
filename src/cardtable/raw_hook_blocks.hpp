/*
 * Both records read every field through optional_may_end, so an array form may stop after any
 * leading field and the later fields stay empty. Each derives from OptionalBlock and compares
 * field by field through defaulted equality. The companion source file defines their JSON record
 * instances.
 */
#pragma once
// Two blocks of a card row: `special`, a troop's hook (the band in which it throws, the load
// before the throw, the projectile and where the drag stops), and `life_state_spawner`, a
// controller that puts down waves of another unit.
#include <cstdint>
#include <optional>
#include <string>

#include "cardtable/raw_block.hpp"
#include "cardtable/raw_projectile_obj.hpp"

namespace kobrant {

struct RawSpecial : OptionalBlock<RawSpecial> {
  std::optional<std::int32_t> range_milli;
  std::optional<std::int32_t> min_range_milli;
  std::optional<std::int32_t> load_time_ms;
  // A full projectile object, read with the same rules as any other projectile.
  std::optional<RawProjectileObj> projectile;
  std::optional<std::int32_t> drag_margin_milli;  // edge to edge

  static constexpr auto json_record() {
    using R = RawSpecial;
    // The order of these entries fixes each field's position in the array form, so reordering them
    // changes how existing arrays are read.
    return json::record<R>("RawSpecial", json::optional_may_end("range_milli", &R::range_milli),
                           json::optional_may_end("min_range_milli", &R::min_range_milli),
                           json::optional_may_end("load_time_ms", &R::load_time_ms),
                           json::optional_may_end("projectile", &R::projectile),
                           json::optional_may_end("drag_margin_milli", &R::drag_margin_milli));
  }

  friend bool operator==(const RawSpecial&, const RawSpecial&) = default;
};

struct RawLifeState : OptionalBlock<RawLifeState> {
  std::optional<std::int32_t> action_delay_ms;
  std::optional<std::int32_t> spawn_interval_ms;
  std::optional<std::string> character;
  // Written as given; nothing here checks that it is positive.
  std::optional<std::int32_t> number;
  std::optional<std::int32_t> offset_milli;
  std::optional<std::int32_t> offset_angle_deg;
  std::optional<std::string> object_filter;

  static constexpr auto json_record() {
    using R = RawLifeState;
    // As with the hook, the entry order is the positional order of the array form.
    return json::record<R>("RawLifeState", json::optional_may_end("action_delay_ms", &R::action_delay_ms),
                           json::optional_may_end("spawn_interval_ms", &R::spawn_interval_ms),
                           json::optional_may_end("character", &R::character),
                           json::optional_may_end("number", &R::number),
                           json::optional_may_end("offset_milli", &R::offset_milli),
                           json::optional_may_end("offset_angle_deg", &R::offset_angle_deg),
                           json::optional_may_end("object_filter", &R::object_filter));
  }

  friend bool operator==(const RawLifeState&, const RawLifeState&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawSpecial);
KOBRANT_JSON_RECORD_EXTERN(RawLifeState);

}  // namespace kobrant
