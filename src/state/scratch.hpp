#pragma once
// Per-tick lists: one phase fills a list for a later phase of the same tick. Never saved or
// hashed; each list keeps its storage from tick to tick so the tick allocates nothing.
#include <cstdint>
#include <utility>
#include <vector>

#include "entity/entity_id.hpp"
#include "fixed/vec2.hpp"
#include "state/records_actions.hpp"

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

// A heal pulse waiting for the Resolve phase.
struct BuffHeal {
  EntityId unit;
  std::int32_t amount = 0;
  std::int32_t over_heal_pct = 0;
};
// A unit whose hitpoints crossed its row's threshold, with the change it is due.
struct TransformCrossing {
  std::uint32_t creation_seq = 0;
  EntityId unit;
  std::uint16_t into = 0;
  bool reset_target = false;
  std::int32_t delay_ms = 0;
};
// A buff an area still holds: the area's point and the buff row + 1.
struct AreaBuff {
  Vec2 source;
  std::uint16_t id = 0;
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
  std::vector<std::int64_t> damage_sums;  // per slot, the tick's hits summed
  // Units whose target and attack a transform reset this tick: the Target phase leaves them be.
  std::vector<EntityId> switched;
  // Heroes whose ability start waits for the end of the Move phase.
  std::vector<EntityId> late_casts;
  std::vector<BuffHeal> buff_heals;
  // The status code's own working lists.
  std::vector<ScheduledAction> due_actions;
  std::vector<TransformCrossing> transforms_now;
  std::vector<TransformCrossing> transforms_later;
  std::vector<AreaBuff> area_buffs;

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
    damage_sums.clear();
    switched.clear();
    late_casts.clear();
    buff_heals.clear();
    due_actions.clear();
    transforms_now.clear();
    transforms_later.clear();
    area_buffs.clear();
  }
};

}  // namespace kobrant
