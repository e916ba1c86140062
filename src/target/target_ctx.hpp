#pragma once
// The read-only view every targeting decision takes, and the one definition of "may this
// attacker take this candidate now". Built on the stack for one pass; it borrows everything.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "card/card_db.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

struct CardDb;
struct CardDef;

// A per-slot flag list that may be shorter than the entity table: a slot past its end is unset.
struct SlotMask {
  std::span<const std::uint8_t> bytes;
  const std::vector<bool>* bits = nullptr;  // the Target wrapper's walking answers
  [[gnu::always_inline]] bool has(std::uint32_t slot) const {
    if (bits) return slot < bits->size() && (*bits)[slot];
    return slot < bytes.size() && bytes[slot] != 0;
  }
  bool covers(std::uint32_t slot) const { return bits ? slot < bits->size() : slot < bytes.size(); }
};

// Each side's enemies as a sight scan meets them: live, with hitpoints, in slot order, with what
// the sight test reads. Gathered on the first scan of a side in a pass whose board does not change
// while it decides; a side with more enemies than the room here is not gathered.
struct SightFoes {
  static constexpr std::size_t kRoom = 128;
  // Plain fields, not a Vec2, so that the room is left unset until a side is gathered.
  struct Foe {
    std::int32_t x;
    std::int32_t y;
    std::int32_t radius;
    std::uint32_t slot;
    EntityKind kind;
  };
  struct Side {
    std::array<Foe, kRoom> foes;  // the first count are set
    std::uint32_t count;
    std::int64_t root;  // the whole square root of count, for the scan's choice of walk
    bool near;          // every enemy within kNear of the origin on both axes
  };
  // Two points within this of the origin on both axes are less than 2^30 apart on each, so their
  // squared distance is below 2^61: it cannot overflow.
  static constexpr std::int32_t kNear = 1 << 29;
  std::array<Side, 2> sides;
  std::array<std::uint8_t, 2> state{};  // 0 not gathered yet, 1 gathered, 2 too many
};
static_assert(std::is_trivially_default_constructible_v<SightFoes::Side>, "a pass would clear the room it may not use");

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
  // The columns every candidate test reads, for the slots there were when the view was made:
  // their lengths are checked once here, not at each of the thousands of reads a pass makes.
  // Nothing is created or removed while a view lives.
  std::size_t slots = 0;
  Column<bool>::View alive;
  Column<std::uint32_t>::View generation;
  Column<Team>::View team;
  Column<EntityKind>::View kind;
  Column<std::int32_t>::View hp;
  Column<Vec2>::View pos;
  Column<std::int32_t>::View radius;
  Column<HideState>::View hide;
  Column<std::uint16_t>::View card;
  Column<std::uint32_t>::View acquirable_from;
  Column<std::optional<EntityId>>::View attached_to;
  Column<bool>::View flying;
  Column<std::int32_t>::View grounded_ms;
  Column<std::optional<Vec2>>::View tunnel_dest;
  Column<std::int32_t>::View stagger_ms;
  Column<bool>::View jumping;
  Column<BuffSlot>::View buffs;  // kBuffSlotsPerUnit cells a slot
  std::span<const CardDef> rows;  // the card database's rows
  std::int64_t slots_root = 0;     // the whole square root of `slots`, for the scan's choice of walk
  // Set by a pass that decides against an unchanged board: the enemies of each side, gathered once.
  SightFoes* foes = nullptr;

  // Entities::is_live over the view.
  bool live(EntityId id) const { return id.index < slots && alive[id.index] && generation[id.index] == id.generation; }
  bool live(const std::optional<EntityId>& id) const { return id && live(*id); }
  // Entities::mount_is_live and Entities::in_air over the view.
  bool mounted(std::uint32_t slot) const { return live(attached_to[slot]); }
  bool in_air(std::uint32_t slot) const { return flying[slot] && grounded_ms[slot] < 1; }

  [[gnu::always_inline]] const CardDef& def(std::uint32_t slot) const {
    if (slot >= slots) column_index_failure(slot, slots);
    const std::uint16_t row = card[slot];
    if (row >= rows.size()) internal_failure("card row outside the card database");
    return rows[row];
  }
  // The same view with every mask empty (the hide pass, the range queries).
  static TargetCtx of(const BattleState& st, const CardDb& db);
};

// Whether the handle names a live entity (alive, same generation).
inline bool live_handle(const Entities& ents, const std::optional<EntityId>& id) {
  return id && ents.is_live(*id);
}

// Whether the slot is in the list; no list stands for every slot.
inline bool slot_listed(std::optional<std::span<const std::uint32_t>> slots, std::uint32_t s) {
  return !slots || std::find(slots->begin(), slots->end(), s) != slots->end();
}

// The candidate tests run once per candidate of every scan: defined here so they inline.
inline bool is_crown_tower(EntityKind k) { return k == EntityKind::KingTower || k == EntityKind::PrincessTower; }

// within_range with the calibration's radius rules; flattened, as the keep and scan tests run it
// for every unit and candidate.
[[gnu::always_inline, gnu::flatten]] inline bool in_reach(const Calib& calib, Vec2 a, std::int32_t reach, std::int32_t ra, Vec2 b, std::int32_t rb) {
  return within_range(calib.add_character_range_to_radius, calib.attack_range_rule, a, reach, ra, b, rb);
}

inline bool hidden_from_targeting(const TargetCtx& ctx, std::uint32_t c) {
  switch (ctx.hide[c]) {
    case HideState::Hidden:
      return true;
    case HideState::Rising:
      return ctx.calib.hide_rise_law == HideRiseLaw::Client16402SurfaceAttacking ||
             !ctx.calib.hide_targetable_while_rising;
    case HideState::Up:
      break;
  }
  return false;
}

// Whether one of the unit's buffs makes it invisible; cells is a view of the buff column that
// covers the unit's run.
[[gnu::always_inline]] inline bool invisible_by_buff(const CardDb& db, Column<BuffSlot>::View cells,
                                                     std::uint32_t slot) {
  const std::size_t first = std::size_t{slot} * kBuffSlotsPerUnit;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const std::uint16_t id = cells[first + k].id;
    if (id != 0 && std::size_t{id} - 1 < db.buffs.size() && db.buffs[std::size_t{id} - 1].invisible) return true;
  }
  return false;
}

// Whether a unit of a row that hides while idle is hidden at tick now, revealed from tick `from`.
[[gnu::always_inline]] inline bool invisible_while_idle(const std::optional<std::int32_t>& idle, std::int32_t tick_ms,
                                                        std::uint32_t now, const Entities& ents, std::uint32_t slot) {
  if (!idle) return false;
  const std::uint32_t from = ents.reveal_from[slot];
  if (from == 0) return true;
  const std::int64_t window = std::int64_t{*idle} / std::max(tick_ms, 1);
  const std::int64_t end = std::int64_t{from} + window + 5;
  return !(std::int64_t{from} <= std::int64_t{now} && std::int64_t{now} < end);
}

[[gnu::always_inline]] inline bool invisible_at(std::int32_t tick_ms, Invisibility arm, const CardDb& db, const Entities& ents, std::uint32_t now,
                  std::uint32_t slot) {
  // The unit's run of buff cells is checked once, not at each cell.
  if (invisible_by_buff(db, ents.buffs.view((std::size_t{slot} + 1) * kBuffSlotsPerUnit), slot)) return true;
  if (arm == Invisibility::NotRead) return false;
  const std::uint16_t row = ents.card[slot];
  if (row >= db.cards.size()) internal_failure("card row outside the card database");
  return invisible_while_idle(db.cards[row].invisible_when_idle, tick_ms, now, ents, slot);
}

inline bool drops_when_doomed(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c, bool in_keep_reach) {
  const DoomedTargetDrop arm = ctx.calib.doomed_target_drop;
  if (arm == DoomedTargetDrop::Keep) return false;
  if (!ctx.def(a).projectile) return false;
  const auto& fired = ctx.ents.fired_at[a];
  if (!(fired && fired->index == c && fired->generation == ctx.ents.generation[c])) return true;
  if (in_keep_reach) return false;
  return arm != DoomedTargetDrop::ProjectileAttackers;
}

[[gnu::always_inline]] inline bool walker_refuses_doomed_princess(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c) {
  return ctx.calib.doomed_lane_tower == DoomedLaneTower::WalkersTakeKing &&
         ctx.ents.kind[c] == EntityKind::PrincessTower && ctx.ents.kind[a] == EntityKind::Troop &&
         ctx.ents.attack_phase[a] == AttackPhase::Idle && ctx.doomed.has(c);
}

// in_keep_reach() is asked only of a doomed candidate: the reach test is the dearest part of a
// holder's check of its own target, and a target is seldom doomed.
// adef is the attacker's row, which the callers in a loop have at hand.
template <class KeepReach>
[[gnu::always_inline]] inline bool can_target_with(const TargetCtx& ctx, std::uint32_t a, const CardDef& adef,
                                                   std::uint32_t c, KeepReach in_keep_reach) {
  const Entities& e = ctx.ents;
  const Calib& calib = ctx.calib;
  if (c >= ctx.slots || a >= ctx.slots) column_index_failure(std::max(a, c), ctx.slots);
  if (!ctx.alive[c] || ctx.team[c] == ctx.team[a] || ctx.hp[c] < 1) return false;
  if (hidden_from_targeting(ctx, c)) return false;
  // invisible_at, with the card row read through the view.
  if (invisible_by_buff(ctx.db, ctx.buffs, c)) return false;
  if (calib.invisibility != Invisibility::NotRead &&
      invisible_while_idle(ctx.def(c).invisible_when_idle, calib.tick_ms, ctx.now, e, c))
    return false;
  if (calib.spawn_pathfind_body == SpawnPathfindBody::Untouchable && ctx.tunnel_dest[c]) return false;
  if (calib.rider_targetable == RiderTargetable::UntargetableImmune && ctx.mounted(c)) return false;
  if (calib.formation_stagger_wait == FormationStaggerWait::Client16402 && ctx.stagger_ms[c] > 0) return false;
  if (ctx.acquirable_from[c] > ctx.now) return false;
  if (ctx.doomed.has(c) && drops_when_doomed(ctx, a, c, in_keep_reach())) return false;
  if (walker_refuses_doomed_princess(ctx, a, c)) return false;
  const CardDef& def = adef;
  if (def.target_only_buildings && ctx.kind[c] == EntityKind::Troop) return false;
  if (def.target_only_troops && ctx.kind[c] != EntityKind::Troop) return false;
  if (calib.leaping_unit_targetability == LeapingUnitTargetability::Airborne && ctx.jumping[c]) return def.attacks_air;
  const bool air = (calib.slap_flight_targetability == SlapFlightTargetability::Client15535Airborne &&
                    ctx.slap_air.has(c)) ||
                   ctx.in_air(c);
  return air ? def.attacks_air : def.attacks_ground;
}

[[gnu::always_inline]] inline bool can_target(const TargetCtx& ctx, std::uint32_t a, std::uint32_t c, bool in_keep_reach) {
  return can_target_with(ctx, a, ctx.def(a), c, [in_keep_reach] { return in_keep_reach; });
}

}  // namespace kobrant
