/*
 * Declares the records behind ability buttons. AbilityDef holds the fields every button shares,
 * plus an AbilityEffect variant whose alternative chooses the effect record. Every field has a
 * default, so builders set only what they read, and every record has a defaulted memberwise ==.
 * The dbg::Decl specializations give each record its printed name and field list, and choose for
 * each variant alternative whether it prints bare or wrapped in its effect name. That printed text
 * feeds the fingerprint, so a struct, the variant and their Decl lists must change together.
 */
#pragma once
// A champion's or hero's ability button and its effect. The champion button's eight effects
// carry their whole payload; the hero effects carry the unit rows the load binds and lists, and
// gain the rest of their payload with their builders. Field and variant order is part of the
// card-data fingerprint text.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "card/buff_apply.hpp"
#include "card/card_row.hpp"
#include "card/hero_defs.hpp"
#include "card/spell_def.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

// The records of the effects printed in tuple form, Name(Record { ... }).

struct WarpDef {
  // effect::Warp names this same type, so the variant alternative and this record share one type,
  // one equality and the Decl<WarpDef> field list.
  std::int32_t speed = 0;
  std::int32_t accel = 0;
  std::int32_t instant_range = 0;  // subtiles
  BuffApply strike;
  std::int32_t strike_damage = 0;
  // These two percentages default to 100 while the other numbers start at 0. A builder that never
  // sets them leaves 100 in the record and in its printed text.
  std::int32_t strike_crown_pct = 100;
  std::int32_t after_crown_pct = 100;
  std::int32_t after_delay_ms = 0;
  std::int32_t available_after_ms = 0;
  // Defaulted equality compares every field in declaration order, nested BuffApply included. The
  // same holds for each record in this file.
  friend bool operator==(const WarpDef&, const WarpDef&) = default;
};

struct SlapDef {
  std::int32_t radius = 0;  // subtiles
  std::int32_t hold_ms = 0;
  std::int32_t push_delay_ms = 0;
  std::int32_t push = 0;  // native units
  std::int32_t flight_ms = 0;
  BuffApply stun;
  SpellDef landing;
  bool landing_level_scaled = false;
  std::int32_t retry_ms = 0;
  friend bool operator==(const SlapDef&, const SlapDef&) = default;
};

struct SiegeDef {
  BuffApply buff;
  BuffApply rate;
  std::int32_t no_attack_ms = 0;
  std::int32_t reset_target_ms = 0;
  // Starts as kUnresolved until the load binds the row. A record still holding kUnresolved has not
  // been bound.
  CardRow unit = kUnresolved;
  std::int32_t near_range = 0;  // subtiles
  std::int32_t near_start = 0;
  friend bool operator==(const SiegeDef&, const SiegeDef&) = default;
};

struct LaneSwitchDef {
  CardRow bomb = kUnresolved;
  std::int32_t speed = 0;
  friend bool operator==(const LaneSwitchDef&, const LaneSwitchDef&) = default;
};

struct SoulSummonDef {
  CardRow unit = kUnresolved;
  std::int32_t base = 0;
  std::int32_t limit = 0;
  std::int32_t first_ms = 0;
  std::int32_t every_ms = 0;
  std::int32_t deploy_ms = 0;
  std::int32_t min_radius = 0;   // subtiles
  std::int32_t max_radius = 0;   // subtiles
  std::int32_t area_radius = 0;  // subtiles
  std::int32_t life_ms = 0;
  friend bool operator==(const SoulSummonDef&, const SoulSummonDef&) = default;
};

// One unit a flag puts down.
struct FlagSpawn {
  CardRow unit = kUnresolved;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int32_t delay_ms = 0;
  friend bool operator==(const FlagSpawn&, const FlagSpawn&) = default;
};

struct FlagSpawnsDef {
  CardRow flag = kUnresolved;
  BuffApply hide;
  std::int32_t window_ms = 0;
  std::int32_t fade_ms = 0;
  std::int32_t kill_ms = 0;
  // Both vectors compare element by element in order. The same units listed in another order make
  // a different record and a different printed text.
  std::vector<CardRow> group;
  std::vector<FlagSpawn> spawns;
  friend bool operator==(const FlagSpawnsDef&, const FlagSpawnsDef&) = default;
};

struct GuardDef {
  BuffApply hold;
  CardRow unit = kUnresolved;
  std::int32_t spawn_delay_ms = 0;
  std::int32_t push_radius = 0;  // subtiles
  std::int32_t push = 0;         // subtiles
  std::int32_t push_damage = 0;
  friend bool operator==(const GuardDef&, const GuardDef&) = default;
};

struct TetherDef {
  CardRow unit = kUnresolved;
  CardRow monster = kUnresolved;
  std::int32_t duration_ms = 0;
  std::int32_t width = 0;  // subtiles
  std::int32_t damage = 0;
  std::int32_t crown_damage = 0;
  std::int32_t every_ms = 0;
  friend bool operator==(const TetherDef&, const TetherDef&) = default;
};

struct ReRollDef {
  CardRow unit = kUnresolved;
  CardRow log = kUnresolved;
  BuffApply hide;
  std::int32_t offset = 0;
  std::int32_t spawn_delay_ms = 0;
  std::int32_t deploy_ms = 0;
  std::int32_t heal_missing_pct = 0;
  friend bool operator==(const ReRollDef&, const ReRollDef&) = default;
};

struct TombMonsterDef {
  CardRow passive = kUnresolved;
  CardRow active = kUnresolved;
  CardRow base = kUnresolved;
  BuffApply hide;
  BuffApply hold;
  std::int32_t window_ms = 0;
  std::int32_t fade_ms = 0;
  friend bool operator==(const TombMonsterDef&, const TombMonsterDef&) = default;
};

struct DismountDef {
  CardRow walker = kUnresolved;
  CardRow mount = kUnresolved;
  std::int32_t no_collide_ms = 0;
  std::int32_t hop_y = 0;
  std::int32_t hop_ms = 0;
  std::int32_t hops = 0;
  std::int32_t mount_hold_ms = 0;
  std::int32_t blow_ms = 0;
  friend bool operator==(const DismountDef&, const DismountDef&) = default;
};

struct WarpBackDef {
  BuffApply buff;
  std::int32_t warp_delay_ms = 0;
  std::int32_t warp_y = 0;  // millitiles, as read
  // Defaults to 1 rather than 0. As a std::uint8_t it holds 0 to 255.
  std::uint8_t charges = 1;
  std::int32_t cooldown_ms = 0;
  friend bool operator==(const WarpBackDef&, const WarpBackDef&) = default;
};

struct DecoyWarpDef {
  BuffApply buff;
  std::int32_t buff_delay_ms = 0;
  std::int32_t warp_y = 0;
  std::int32_t warp_delay_ms = 0;
  CardRow decoy = kUnresolved;
  std::int32_t decoy_life_ms = 0;
  std::int32_t power_ms = 0;
  PowerShotDef power;
  // Defaults to row 0. Unlike IdleBuffDef::own, which is optional, "not set" and row 0 cannot be
  // told apart here.
  BuffRow stay = 0;
  friend bool operator==(const DecoyWarpDef&, const DecoyWarpDef&) = default;
};

// The quest of a levelling hero.
struct QuestDef {
  // Nested in effect::LevelUp as `quest`. It has its own Decl, so it prints as a named record
  // inside LevelUp.
  std::int32_t start_delay_ms = 0;
  std::int32_t interval_ms = 0;
  std::int32_t per_hit_ms = 0;
  std::int32_t max_resets = 0;
  friend bool operator==(const QuestDef&, const QuestDef&) = default;
};

namespace effect {

struct DashChain {
  std::int32_t radius = 0;  // subtiles
  std::int32_t count = 0;
  std::int32_t speed = 0;
  std::int32_t damage = 0;
  std::int32_t second_range = 0;  // subtiles
  // Optional, so an absent value stays distinct from 0 in both equality and the printed text.
  std::optional<std::int32_t> immune_ms;
  // Defaults to 100, like the WarpDef percentages.
  std::int32_t pending_speed_pct = 100;
  friend bool operator==(const DashChain&, const DashChain&) = default;
};
struct SpawnAhead {
  CardRow unit = kUnresolved;
  std::int32_t relative_x = 0;
  std::int32_t relative_y = 0;
  bool validate_as_building = false;
  friend bool operator==(const SpawnAhead&, const SpawnAhead&) = default;
};
struct Areas {
  std::vector<AttachedArea> areas;
  // Each entry is an index into `areas`, so it must stay below areas.size(). Being a std::uint8_t,
  // it can name only indexes 0 to 255.
  std::vector<std::uint8_t> start;  // indexes into `areas`
  friend bool operator==(const Areas&, const Areas&) = default;
};
struct ActionGroup {
  // Steps keep their order, and equality and the printed text both follow it.
  std::vector<AbilityStep> steps;
  friend bool operator==(const ActionGroup&, const ActionGroup&) = default;
};
struct Throw {
  std::int32_t radius = 0;  // subtiles
  CardRow unit = kUnresolved;
  std::int32_t unit_deploy_ms = 0;
  std::int32_t start_offset = 0;
  std::vector<std::int32_t> speeds;
  friend bool operator==(const Throw&, const Throw&) = default;
};
struct Deflect {
  BuffApply buff;
  std::int32_t active_ms = 0;
  std::int32_t radius = 0;  // subtiles
  BuffRow stay = 0;
  friend bool operator==(const Deflect&, const Deflect&) = default;
};
struct SelfBuff {
  BuffApply buff;
  friend bool operator==(const SelfBuff&, const SelfBuff&) = default;
};
struct SpinChain {
  std::int32_t radius = 0;  // subtiles
  std::int32_t count = 0;
  std::int32_t pending_delay_ms = 0;
  std::int32_t every_ms = 0;
  std::int32_t spin_ms = 0;
  BuffApply pending_buff;
  BuffApply chain_buff;
  BuffApply guard_buff;
  std::int32_t rest_ms = 0;
  // A single AttachedArea, unlike effect::Areas, which holds a list together with start indexes.
  AttachedArea area;
  friend bool operator==(const SpinChain&, const SpinChain&) = default;
};
struct GroundToAir {
  CardRow unit = kUnresolved;
  std::int32_t transition_ms = 0;
  std::int32_t total_ms = 0;
  BuffApply buff;
  std::int32_t instant_range = 0;  // subtiles
  friend bool operator==(const GroundToAir&, const GroundToAir&) = default;
};
struct LevelUp {
  // An ordered list compared element by element. An empty list equals the default.
  std::vector<std::int32_t> levels;
  std::int32_t heal_missing_pct = 0;
  QuestDef quest;
  friend bool operator==(const LevelUp&, const LevelUp&) = default;
};

// The effects that carry one record are that record.
using Warp = WarpDef;
using Slap = SlapDef;
using DecoyWarp = DecoyWarpDef;
using Siege = SiegeDef;
using WarpBack = WarpBackDef;
using LaneSwitch = LaneSwitchDef;
using SoulSummon = SoulSummonDef;
using FlagSpawns = FlagSpawnsDef;
using Guard = GuardDef;
using Tether = TetherDef;
using ReRoll = ReRollDef;
using Dismount = DismountDef;
using TombMonster = TombMonsterDef;

}  // namespace effect

// Alternatives in declaration order.
using AbilityEffect =
    std::variant<effect::DashChain, effect::SpawnAhead, effect::Areas, effect::ActionGroup, effect::Throw,
                 effect::Deflect, effect::SelfBuff, effect::SpinChain, effect::GroundToAir, effect::LevelUp,
                 effect::Warp, effect::Slap, effect::DecoyWarp, effect::Siege, effect::WarpBack,
                 effect::LaneSwitch, effect::SoulSummon, effect::FlagSpawns, effect::Guard, effect::Tether,
                 effect::ReRoll, effect::Dismount, effect::TombMonster>;

// Equality covers the effect too. Two buttons with the same cost and timings but different
// alternatives, or different fields in the same alternative, compare unequal.
struct AbilityDef {
  std::int32_t cost = 0;
  std::int32_t cast_ms = 0;
  std::int32_t trigger_ms = 0;
  bool keep_target = false;
  // A std::variant default-constructs its first alternative. A default AbilityDef therefore holds
  // an effect::DashChain with zero numbers, no immune_ms and pending_speed_pct 100.
  AbilityEffect effect;
  friend bool operator==(const AbilityDef&, const AbilityDef&) = default;
};

// Each Decl names its record as printed and lists the record's fields in declaration order. A
// field added to a struct must be added here in the same place, or the printed and fingerprint
// text will differ from the struct.
template <>
struct dbg::Decl<WarpDef> {
  using R = WarpDef;
  static constexpr auto value = dbg::record<R>("WarpDef", KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(accel),
      KOBRANT_DEBUG_FIELD(instant_range), KOBRANT_DEBUG_FIELD(strike), KOBRANT_DEBUG_FIELD(strike_damage),
      KOBRANT_DEBUG_FIELD(strike_crown_pct), KOBRANT_DEBUG_FIELD(after_crown_pct),
      KOBRANT_DEBUG_FIELD(after_delay_ms), KOBRANT_DEBUG_FIELD(available_after_ms));
};

template <>
struct dbg::Decl<SlapDef> {
  using R = SlapDef;
  static constexpr auto value = dbg::record<R>("SlapDef", KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(hold_ms),
      KOBRANT_DEBUG_FIELD(push_delay_ms), KOBRANT_DEBUG_FIELD(push), KOBRANT_DEBUG_FIELD(flight_ms),
      KOBRANT_DEBUG_FIELD(stun), KOBRANT_DEBUG_FIELD(landing), KOBRANT_DEBUG_FIELD(landing_level_scaled),
      KOBRANT_DEBUG_FIELD(retry_ms));
};

template <>
struct dbg::Decl<SiegeDef> {
  using R = SiegeDef;
  static constexpr auto value = dbg::record<R>("SiegeDef", KOBRANT_DEBUG_FIELD(buff), KOBRANT_DEBUG_FIELD(rate),
      KOBRANT_DEBUG_FIELD(no_attack_ms), KOBRANT_DEBUG_FIELD(reset_target_ms), KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(near_range), KOBRANT_DEBUG_FIELD(near_start));
};

template <>
struct dbg::Decl<LaneSwitchDef> {
  using R = LaneSwitchDef;
  static constexpr auto value = dbg::record<R>("LaneSwitchDef", KOBRANT_DEBUG_FIELD(bomb),
      KOBRANT_DEBUG_FIELD(speed));
};

template <>
struct dbg::Decl<SoulSummonDef> {
  using R = SoulSummonDef;
  static constexpr auto value = dbg::record<R>("SoulSummonDef", KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(base),
      KOBRANT_DEBUG_FIELD(limit), KOBRANT_DEBUG_FIELD(first_ms), KOBRANT_DEBUG_FIELD(every_ms),
      KOBRANT_DEBUG_FIELD(deploy_ms), KOBRANT_DEBUG_FIELD(min_radius), KOBRANT_DEBUG_FIELD(max_radius),
      KOBRANT_DEBUG_FIELD(area_radius), KOBRANT_DEBUG_FIELD(life_ms));
};

template <>
struct dbg::Decl<FlagSpawn> {
  using R = FlagSpawn;
  static constexpr auto value = dbg::record<R>("FlagSpawn", KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(dx),
      KOBRANT_DEBUG_FIELD(dy), KOBRANT_DEBUG_FIELD(delay_ms));
};

template <>
struct dbg::Decl<FlagSpawnsDef> {
  using R = FlagSpawnsDef;
  static constexpr auto value = dbg::record<R>("FlagSpawnsDef", KOBRANT_DEBUG_FIELD(flag), KOBRANT_DEBUG_FIELD(hide),
      KOBRANT_DEBUG_FIELD(window_ms), KOBRANT_DEBUG_FIELD(fade_ms), KOBRANT_DEBUG_FIELD(kill_ms),
      KOBRANT_DEBUG_FIELD(group), KOBRANT_DEBUG_FIELD(spawns));
};

template <>
struct dbg::Decl<GuardDef> {
  using R = GuardDef;
  static constexpr auto value = dbg::record<R>("GuardDef", KOBRANT_DEBUG_FIELD(hold), KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(spawn_delay_ms), KOBRANT_DEBUG_FIELD(push_radius), KOBRANT_DEBUG_FIELD(push),
      KOBRANT_DEBUG_FIELD(push_damage));
};

template <>
struct dbg::Decl<TetherDef> {
  using R = TetherDef;
  static constexpr auto value = dbg::record<R>("TetherDef", KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(monster),
      KOBRANT_DEBUG_FIELD(duration_ms), KOBRANT_DEBUG_FIELD(width), KOBRANT_DEBUG_FIELD(damage),
      KOBRANT_DEBUG_FIELD(crown_damage), KOBRANT_DEBUG_FIELD(every_ms));
};

template <>
struct dbg::Decl<ReRollDef> {
  using R = ReRollDef;
  static constexpr auto value = dbg::record<R>("ReRollDef", KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(log),
      KOBRANT_DEBUG_FIELD(hide), KOBRANT_DEBUG_FIELD(offset), KOBRANT_DEBUG_FIELD(spawn_delay_ms),
      KOBRANT_DEBUG_FIELD(deploy_ms), KOBRANT_DEBUG_FIELD(heal_missing_pct));
};

template <>
struct dbg::Decl<TombMonsterDef> {
  using R = TombMonsterDef;
  static constexpr auto value = dbg::record<R>("TombMonsterDef", KOBRANT_DEBUG_FIELD(passive),
      KOBRANT_DEBUG_FIELD(active), KOBRANT_DEBUG_FIELD(base), KOBRANT_DEBUG_FIELD(hide), KOBRANT_DEBUG_FIELD(hold),
      KOBRANT_DEBUG_FIELD(window_ms), KOBRANT_DEBUG_FIELD(fade_ms));
};

template <>
struct dbg::Decl<DismountDef> {
  using R = DismountDef;
  static constexpr auto value = dbg::record<R>("DismountDef", KOBRANT_DEBUG_FIELD(walker),
      KOBRANT_DEBUG_FIELD(mount), KOBRANT_DEBUG_FIELD(no_collide_ms), KOBRANT_DEBUG_FIELD(hop_y),
      KOBRANT_DEBUG_FIELD(hop_ms), KOBRANT_DEBUG_FIELD(hops), KOBRANT_DEBUG_FIELD(mount_hold_ms),
      KOBRANT_DEBUG_FIELD(blow_ms));
};

template <>
struct dbg::Decl<WarpBackDef> {
  using R = WarpBackDef;
  static constexpr auto value = dbg::record<R>("WarpBackDef", KOBRANT_DEBUG_FIELD(buff),
      KOBRANT_DEBUG_FIELD(warp_delay_ms), KOBRANT_DEBUG_FIELD(warp_y), KOBRANT_DEBUG_FIELD(charges),
      KOBRANT_DEBUG_FIELD(cooldown_ms));
};

template <>
struct dbg::Decl<DecoyWarpDef> {
  using R = DecoyWarpDef;
  static constexpr auto value = dbg::record<R>("DecoyWarpDef", KOBRANT_DEBUG_FIELD(buff),
      KOBRANT_DEBUG_FIELD(buff_delay_ms), KOBRANT_DEBUG_FIELD(warp_y), KOBRANT_DEBUG_FIELD(warp_delay_ms),
      KOBRANT_DEBUG_FIELD(decoy), KOBRANT_DEBUG_FIELD(decoy_life_ms), KOBRANT_DEBUG_FIELD(power_ms),
      KOBRANT_DEBUG_FIELD(power), KOBRANT_DEBUG_FIELD(stay));
};

template <>
struct dbg::Decl<QuestDef> {
  using R = QuestDef;
  static constexpr auto value = dbg::record<R>("QuestDef", KOBRANT_DEBUG_FIELD(start_delay_ms),
      KOBRANT_DEBUG_FIELD(interval_ms), KOBRANT_DEBUG_FIELD(per_hit_ms), KOBRANT_DEBUG_FIELD(max_resets));
};

template <>
struct dbg::Decl<effect::DashChain> {
  using R = effect::DashChain;
  static constexpr auto value = dbg::record<R>("DashChain", KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(count),
      KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(damage), KOBRANT_DEBUG_FIELD(second_range),
      KOBRANT_DEBUG_FIELD(immune_ms), KOBRANT_DEBUG_FIELD(pending_speed_pct));
};

template <>
struct dbg::Decl<effect::SpawnAhead> {
  using R = effect::SpawnAhead;
  static constexpr auto value = dbg::record<R>("SpawnAhead", KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(relative_x), KOBRANT_DEBUG_FIELD(relative_y), KOBRANT_DEBUG_FIELD(validate_as_building));
};

template <>
struct dbg::Decl<effect::Areas> {
  using R = effect::Areas;
  static constexpr auto value = dbg::record<R>("Areas", KOBRANT_DEBUG_FIELD(areas), KOBRANT_DEBUG_FIELD(start));
};

template <>
struct dbg::Decl<effect::ActionGroup> {
  using R = effect::ActionGroup;
  static constexpr auto value = dbg::record<R>("ActionGroup", KOBRANT_DEBUG_FIELD(steps));
};

template <>
struct dbg::Decl<effect::Throw> {
  using R = effect::Throw;
  static constexpr auto value = dbg::record<R>("Throw", KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(unit_deploy_ms), KOBRANT_DEBUG_FIELD(start_offset), KOBRANT_DEBUG_FIELD(speeds));
};

template <>
struct dbg::Decl<effect::Deflect> {
  using R = effect::Deflect;
  static constexpr auto value = dbg::record<R>("Deflect", KOBRANT_DEBUG_FIELD(buff), KOBRANT_DEBUG_FIELD(active_ms),
      KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(stay));
};

template <>
struct dbg::Decl<effect::SelfBuff> {
  using R = effect::SelfBuff;
  static constexpr auto value = dbg::record<R>("SelfBuff", KOBRANT_DEBUG_FIELD(buff));
};

template <>
struct dbg::Decl<effect::SpinChain> {
  using R = effect::SpinChain;
  static constexpr auto value = dbg::record<R>("SpinChain", KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(count),
      KOBRANT_DEBUG_FIELD(pending_delay_ms), KOBRANT_DEBUG_FIELD(every_ms), KOBRANT_DEBUG_FIELD(spin_ms),
      KOBRANT_DEBUG_FIELD(pending_buff), KOBRANT_DEBUG_FIELD(chain_buff), KOBRANT_DEBUG_FIELD(guard_buff),
      KOBRANT_DEBUG_FIELD(rest_ms), KOBRANT_DEBUG_FIELD(area));
};

template <>
struct dbg::Decl<effect::GroundToAir> {
  using R = effect::GroundToAir;
  static constexpr auto value = dbg::record<R>("GroundToAir", KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(transition_ms), KOBRANT_DEBUG_FIELD(total_ms), KOBRANT_DEBUG_FIELD(buff),
      KOBRANT_DEBUG_FIELD(instant_range));
};

template <>
struct dbg::Decl<effect::LevelUp> {
  using R = effect::LevelUp;
  static constexpr auto value = dbg::record<R>("LevelUp", KOBRANT_DEBUG_FIELD(levels),
      KOBRANT_DEBUG_FIELD(heal_missing_pct), KOBRANT_DEBUG_FIELD(quest));
};

// The named-field effects print as themselves, the others as Name(Record { ... }).
template <>
struct dbg::Decl<AbilityEffect> {
  // Arguments match the variant's alternatives by position. The first ten print as their own
  // records; the last thirteen are wrapped in their effect name, so a Warp prints as Warp(WarpDef
  // { ... }). Reordering the variant without reordering this list prints alternatives under the
  // wrong form or name.
  static constexpr auto value = dbg::variant<AbilityEffect>(
      dbg::own, dbg::own, dbg::own, dbg::own, dbg::own, dbg::own, dbg::own, dbg::own, dbg::own, dbg::own,
      dbg::wrap("Warp"), dbg::wrap("Slap"), dbg::wrap("DecoyWarp"), dbg::wrap("Siege"), dbg::wrap("WarpBack"),
      dbg::wrap("LaneSwitch"), dbg::wrap("SoulSummon"), dbg::wrap("FlagSpawns"), dbg::wrap("Guard"),
      dbg::wrap("Tether"), dbg::wrap("ReRoll"), dbg::wrap("Dismount"), dbg::wrap("TombMonster"));
};

template <>
struct dbg::Decl<AbilityDef> {
  using R = AbilityDef;
  // `effect` comes last, as it does in the struct, so the effect's text follows the button fields.
  static constexpr auto value = dbg::record<R>("AbilityDef", KOBRANT_DEBUG_FIELD(cost), KOBRANT_DEBUG_FIELD(cast_ms),
      KOBRANT_DEBUG_FIELD(trigger_ms), KOBRANT_DEBUG_FIELD(keep_target), KOBRANT_DEBUG_FIELD(effect));
};

}  // namespace kobrant
