#pragma once
// Per-unit status records kept in the entity table: four buff slots and one enchant slot.
#include <cstdint>
#include <optional>

#include "entity/entity_id.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

// One of a unit's four buff slots. The all-default slot is the empty one.
struct BuffSlot {
  std::uint16_t id = 0;  // buff row + 1; 0 marks an empty slot
  std::int32_t ms = 0;   // time left
  std::int32_t pulse_ms = 0;
  std::int32_t pulse_amount = 0;  // positive damages, negative heals
  std::optional<Vec2> source;     // the point of the area that controls the buff
  std::int32_t src_level = 0;
  std::int32_t crown_amount = 0;
  bool reach_hidden = false;

  constexpr bool empty() const { return id == 0; }
  friend constexpr bool operator==(const BuffSlot&, const BuffSlot&) = default;
};

// An enchant put on the unit by another unit. A negative finish_ms: the enchant lasts while its
// source lives, the countdown not yet started.
struct EnchantSlot {
  EntityId source;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint32_t count = 0;
  std::int32_t finish_ms = 0;
  friend constexpr bool operator==(const EnchantSlot&, const EnchantSlot&) = default;
};

}  // namespace kobrant
