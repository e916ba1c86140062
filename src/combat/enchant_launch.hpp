#pragma once
// Enchant bolts: the enchanters whose picks are due to leave, and their launch.
#include <cstdint>
#include <optional>

#include "entity/entities.hpp"

namespace kobrant {

struct CardDb;

// Walks the slots from `next` up to `end` (not included) and yields the next one whose bolts are
// due: alive, picks waiting (state 3), launch delay over, and an enchant on its card. `next`
// moves past what was looked at, so the walk resumes where it stopped.
struct DueEnchanters {
  const Entities& ents;
  const CardDb& db;
  std::uint32_t next = 0;
  std::uint32_t end = 0;
  std::optional<std::uint32_t> operator()();
};

}  // namespace kobrant
