#pragma once
// The unit lists a roll or a striking area keeps: ascending by (slot, generation), searched by
// bisection, each unit once.
#include <algorithm>
#include <vector>

#include "entity/entity_id.hpp"

namespace kobrant::spell {

inline bool id_before(EntityId a, EntityId b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

inline bool holds_id(const std::vector<EntityId>& list, EntityId id) {
  return std::binary_search(list.begin(), list.end(), id, id_before);
}

inline void add_id(std::vector<EntityId>& list, EntityId id) {
  const auto at = std::lower_bound(list.begin(), list.end(), id, id_before);
  if (at == list.end() || *at != id) list.insert(at, id);
}

}  // namespace kobrant::spell
