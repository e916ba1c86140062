#pragma once
// Handle of an entity: its slot and the slot's generation when the handle was taken. A handle
// outlives its entity harmlessly: once the slot is freed or reused it no longer tests live.
#include <cstdint>

namespace kobrant {

struct EntityId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend constexpr bool operator==(EntityId, EntityId) = default;
};

}  // namespace kobrant
