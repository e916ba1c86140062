#pragma once
// Per-tick lists: one phase fills a list for a later phase of the same tick. Never saved or
// hashed; each list keeps its storage from tick to tick so the tick allocates nothing.
#include <cstdint>
#include <utility>
#include <vector>

#include "entity/entity_id.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

struct MountFacing {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  Vec2 facing;
};
struct FirstLook {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  Vec2 pos;
};

struct Scratch {
  std::vector<MountFacing> mount_facings;
  std::vector<FirstLook> first_looks;
  std::vector<bool> walking_before;
  std::vector<Vec2> pos_before;
  std::vector<Vec2> path_steps;
  std::vector<EntityId> thrown;
  std::vector<EntityId> pass_struck;
  // Reap's own lists: units whose death spawn is skipped, units leaving without dying, units a
  // death blow left at 0 hitpoints, and the wave being reaped.
  std::vector<EntityId> death_spawn_skip;
  std::vector<EntityId> surfaced;
  std::vector<EntityId> blow_victims;
  std::vector<EntityId> wave;
  std::vector<std::uint32_t> tower_slots;
  std::vector<std::pair<EntityId, std::int32_t>> soul_collectors;  // with their caps

  void clear() {
    mount_facings.clear();
    first_looks.clear();
    walking_before.clear();
    pos_before.clear();
    path_steps.clear();
    thrown.clear();
    pass_struck.clear();
    death_spawn_skip.clear();
    surfaced.clear();
    blow_victims.clear();
    wave.clear();
    tower_slots.clear();
    soul_collectors.clear();
  }
};

}  // namespace kobrant
