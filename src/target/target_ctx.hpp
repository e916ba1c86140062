#pragma once
// The read-only view every targeting decision takes, and the one definition of "may this
// attacker take this candidate now". Built on the stack for one pass; it borrows everything.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "state/battle_state.hpp"

namespace kobrant {

struct CardDb;
struct CardDef;

// A per-slot flag list that may be shorter than the entity table: a slot past its end is unset.
struct SlotMask {
  std::span<const std::uint8_t> bytes;
  const std::vector<bool>* bits = nullptr;  // the Target wrapper's walking answers
  bool has(std::uint32_t slot) const {
    if (bits) return slot < bits->size() && (*bits)[slot];
    return slot < bytes.size() && bytes[slot] != 0;
  }
  bool covers(std::uint32_t slot) const { return bits ? slot < bits->size() : slot < bytes.size(); }
};

struct TargetCtx {
  SlotMask doomed;
  SlotMask lane_doomed;
  SlotMask slap_air;
  SlotMask chase_walked;
  const Entities& ents;
  const BucketGrid& grid;
  const CardDb& db;
  const Arena& arena;
  const Calib& calib;
  const TowerIds& towers;
  std::uint32_t now = 0;
  std::array<bool, 2> king_active{};
  bool towers_see_units_farther = false;

  const CardDef& def(std::uint32_t slot) const;
  // The same view with every mask empty (the hide pass, the range queries).
  static TargetCtx of(const BattleState& st, const CardDb& db);
};

bool is_crown_tower(EntityKind k);

bool hidden_from_targeting(const TargetCtx& ctx, std::uint32_t c);
bool invisible_at(std::int32_t tick_ms, Invisibility arm, const CardDb& db, const Entities& ents, std::uint32_t now,
                  std::uint32_t slot);
bool drops_when_doomed(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c, bool in_keep_reach);
bool walker_refuses_doomed_princess(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c);
bool can_target(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c, bool in_keep_reach);

// Whether the handle names a live entity (alive, same generation).
inline bool live_handle(const Entities& ents, const std::optional<EntityId>& id) {
  return id && ents.is_live(*id);
}

// Whether the slot is in the list; no list stands for every slot.
bool slot_listed(std::optional<std::span<const std::uint32_t>> slots, std::uint32_t s);

// within_range with the calibration's radius rules.
bool in_reach(const Calib& calib, Vec2 a, std::int32_t reach, std::int32_t ra, Vec2 b, std::int32_t rb);

}  // namespace kobrant
