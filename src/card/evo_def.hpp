/*
 * Plain data records for an evolved form. EvoDef holds one optional record per mechanic plus a few
 * flags, and each record holds the numbers, unit rows, buffs, areas or spells that mechanic needs.
 * Every record has a defaulted equality, so two EvoDefs compare equal only when every field,
 * nested ones included, matches. Each dbg::Decl specialization below lists every field of its
 * record by name in declaration order. A field added to a record needs its entry added at the same
 * place in the list.
 */
#pragma once
// The evolution block of an evolved form and the mechanic records it holds. The blocks that put
// units down carry their unit rows. Field order is part of the card-data fingerprint text.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "card/attack_blocks.hpp"
#include "card/buff_apply.hpp"
#include "card/card_row.hpp"
#include "card/hero_defs.hpp"
#include "card/spell_def.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

// A unit row an evolution block puts down.
struct FormUnit {
  // Starts as kUnresolved, the marker spawn_pathfind_of also leaves in a morph row, until a
  // resolved row is written in.
  CardRow unit = kUnresolved;
  friend bool operator==(const FormUnit&, const FormUnit&) = default;
};

// One unit of a ghost pair.
struct PairUnit {
  // Same shape as FormUnit but a distinct type; GhostDef holds exactly two of these in a fixed
  // array.
  CardRow unit = kUnresolved;
  friend bool operator==(const PairUnit&, const PairUnit&) = default;
};

struct BarrageBomb {
  // x and ahead are signed offsets, so negative values are allowed.
  std::int32_t x = 0;  // subtiles
  std::int32_t ahead = 0;  // subtiles
  // Defaults to 1, not 0.
  std::int32_t life_ms = 1;
  friend bool operator==(const BarrageBomb&, const BarrageBomb&) = default;
};

// shot is the SpellDef first_effect_block returns for an evolved card once all seven card-level
// blocks are empty. It is checked before ghost, fall and shield blast. barrage_of in
// evo_blocks.hpp builds this record.
struct BarrageDef {
  // Any number of bombs, including none.
  std::vector<BarrageBomb> bombs;
  SpellDef shot;
  std::int32_t crown_damage = 0;
  friend bool operator==(const BarrageDef&, const BarrageDef&) = default;
};

struct DuplicationDef {
  // group_max is signed while hits_per_copy is unsigned.
  std::int32_t group_max = 0;
  std::uint32_t hits_per_copy = 0;
  bool alive_required = false;
  friend bool operator==(const DuplicationDef&, const DuplicationDef&) = default;
};

struct SnipeDef {
  // A uint8, so 0..255.
  std::uint8_t ammo = 0;
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::int32_t clip = 0;
  std::int32_t locked_clip = 0;
  bool skip_pending = false;
  bool skip_towers = false;
  std::int32_t reach = 0;
  std::int32_t speed = 0;
  std::int32_t damage = 0;
  // Defaults to 100, the same fallback spark_of and projectile_hit use for a missing crown-tower
  // percent.
  std::int32_t crown_pct = 100;
  friend bool operator==(const SnipeDef&, const SnipeDef&) = default;
};

struct SpearDef {
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::int32_t start_radius = 0;
  std::int32_t speed = 0;
  std::int32_t damage = 0;
  // Defaults to 100, as in SnipeDef.
  std::int32_t crown_pct = 100;
  std::int32_t cooldown_ms = 0;
  std::int32_t trail_first_ms = 0;
  std::int32_t trail_every_ms = 0;
  friend bool operator==(const SpearDef&, const SpearDef&) = default;
};

struct RamPushDef {
  std::int32_t delay_ms = 0;
  std::int32_t radius = 0;
  std::int32_t offset = 0;
  std::int32_t strength = 0;
  std::int32_t damage = 0;
  friend bool operator==(const RamPushDef&, const RamPushDef&) = default;
};

// Holds only the push record.
struct RamDef {
  RamPushDef push;
  friend bool operator==(const RamDef&, const RamDef&) = default;
};

struct HitRageDef {
  // Unsigned count paired with the buff it applies.
  std::uint32_t hits = 0;
  BuffApply apply;
  friend bool operator==(const HitRageDef&, const HitRageDef&) = default;
};

struct StagesDef {
  // Fixed sizes: four damages against three uint8 entries in below.
  std::array<std::int32_t, 4> damages{};
  std::array<std::uint8_t, 3> below{};
  // A uint8 cap.
  std::uint8_t cap = 0;
  std::int32_t decay_ms = 0;
  friend bool operator==(const StagesDef&, const StagesDef&) = default;
};

struct WindDef {
  std::int32_t ahead = 0;
  std::int32_t half_w = 0;
  std::int32_t half_h = 0;
  std::int32_t life_ms = 0;
  std::int32_t hit_speed_ms = 0;
  std::int32_t stay_ms = 0;
  // Two separate buffs, one for enemy and one for ally, each compared and listed on its own.
  BuffApply enemy;
  BuffApply ally;
  friend bool operator==(const WindDef&, const WindDef&) = default;
};

// strike is read by first_effect_block right after a barrage, so an evolution with both yields the
// barrage shot.
struct GhostDef {
  std::int32_t distance = 0;
  // Exactly two units, each starting kUnresolved.
  std::array<PairUnit, 2> pair{};
  std::int32_t strike_delay_ms = 0;
  SpellDef strike;
  friend bool operator==(const GhostDef&, const GhostDef&) = default;
};

struct ArmyDef {
  // general and spectral are two separate unit rows, each with its own kUnresolved default.
  FormUnit general;
  std::int32_t general_offset_x = 0;
  std::int32_t general_offset_y = 0;
  FormUnit spectral;
  BuffApply spectral_buff;
  friend bool operator==(const ArmyDef&, const ArmyDef&) = default;
};

struct BarrelDef {
  // A signed percent with no range limit in this record.
  std::int32_t at_hp_pct = 0;
  // Another unit row an evolution block puts down, starting as kUnresolved.
  FormUnit extra;
  std::int32_t extra_offset_x = 0;
  std::int32_t extra_offset_y = 0;
  std::int32_t death_offset_x = 0;
  std::int32_t death_offset_y = 0;
  friend bool operator==(const BarrelDef&, const BarrelDef&) = default;
};

struct ShotSpawnDef {
  // The unit row this block puts down, starting as kUnresolved.
  FormUnit unit;
  std::int32_t deploy_ms = 0;
  friend bool operator==(const ShotSpawnDef&, const ShotSpawnDef&) = default;
};

// landing is the SpellDef first_effect_block takes after barrage and ghost but before shield
// blast.
struct FallDef {
  std::int32_t at_hp_pct = 0;
  bool on_attack = false;
  std::int32_t transition_ms = 0;
  // The grounded form is a unit row, starting as kUnresolved.
  FormUnit grounded;
  SpellDef landing;
  std::int32_t reset_path_ms = 0;
  friend bool operator==(const FallDef&, const FallDef&) = default;
};

struct RingDef {
  bool on_start = false;
  std::int32_t min_radius = 0;
  std::int32_t max_radius = 0;
  std::int32_t life_ms = 0;
  bool hits_air = false;
  bool hits_ground = false;
  std::int32_t damage = 0;
  // An absolute value defaulting to 0, unlike the crown_pct fields that default to 100.
  std::int32_t crown_hit = 0;
  BuffApply stop;
  friend bool operator==(const RingDef&, const RingDef&) = default;
};

struct BounceDef {
  // A uint8 count.
  std::uint8_t count = 0;
  std::int32_t range = 0;
  friend bool operator==(const BounceDef&, const BounceDef&) = default;
};

// area is what effect_block returns for selector 255; self_buff may be absent on its own.
struct AttackAreaDef {
  AttachedArea area;
  std::optional<BuffApply> self_buff;
  friend bool operator==(const AttackAreaDef&, const AttackAreaDef&) = default;
};

// effect_block returns big for selector 253 and small for selector 252.
struct FireworksDef {
  AttachedArea big;
  AttachedArea small;
  friend bool operator==(const FireworksDef&, const FireworksDef&) = default;
};

// Nested inside SoulDrainDef rather than held by EvoDef directly.
struct WitchWaves {
  std::int32_t first_ms = 0;
  std::int32_t every_ms = 0;
  std::int32_t count = 0;
  friend bool operator==(const WitchWaves&, const WitchWaves&) = default;
};

struct SoulDrainDef {
  std::int32_t flight_ms = 0;
  BuffApply heal;
  WitchWaves waves;
  friend bool operator==(const SoulDrainDef&, const SoulDrainDef&) = default;
};

struct CageDef {
  std::int32_t reach = 0;
  std::int32_t grab_delay_ms = 0;
  std::int32_t pause_ms = 0;
  std::int32_t damage = 0;
  std::int32_t hit_ms = 0;
  std::int32_t cooldown_ms = 0;
  // A BuffRow defaulting to 0, not to the kUnresolved marker the unit rows use.
  BuffRow hide = 0;
  friend bool operator==(const CageDef&, const CageDef&) = default;
};

struct AxeDef {
  std::int32_t strong_damage = 0;
  std::int32_t strong_range = 0;
  std::int32_t push = 0;
  friend bool operator==(const AxeDef&, const AxeDef&) = default;
};

// area is what effect_block returns for selector 251; buff is optional while the shot and area are
// not.
struct FreezeVolleyDef {
  // A uint8 count.
  std::uint8_t every = 0;
  CustomShotDef freeze;
  std::optional<BuffApply> buff;
  AttachedArea area;
  friend bool operator==(const FreezeVolleyDef&, const FreezeVolleyDef&) = default;
};

struct NetDef {
  std::int32_t range = 0;
  std::int32_t cooldown_ms = 0;
  std::int32_t initial_ms = 0;
  std::int32_t cast_ms = 0;
  std::int32_t start_extra = 0;
  std::int32_t speed = 0;
  BuffApply snare;
  friend bool operator==(const NetDef&, const NetDef&) = default;
};

struct DartPoisonDef {
  // Three checks paired with three damages, both fixed-size arrays.
  std::array<std::int32_t, 3> checks{};
  std::int32_t interval_ms = 0;
  std::int32_t tower_ms = 0;
  std::int32_t radius = 0;
  std::int32_t first_ms = 0;
  bool hits_air = false;
  bool hits_ground = false;
  std::int32_t delay_ms = 0;
  std::array<std::int32_t, 3> damages{};
  // Defaults to 100, as in SnipeDef.
  std::int32_t crown_pct = 100;
  friend bool operator==(const DartPoisonDef&, const DartPoisonDef&) = default;
};

struct FurnaceDef {
  // A bare CardRow rather than a FormUnit, still defaulting to kUnresolved.
  CardRow spirit = kUnresolved;
  std::int32_t move_ms = 0;
  std::int32_t delay_ms = 0;
  std::int32_t quick_after_ms = 0;
  std::int32_t quick_ms = 0;
  std::int32_t launch_ms = 0;
  std::int32_t side_x = 0;
  std::int32_t back_y = 0;
  friend bool operator==(const FurnaceDef&, const FurnaceDef&) = default;
};

struct EvoChainDef {
  // Three of the counts here are uint8 values: remember, strong and towers_until.
  std::uint8_t remember = 0;
  std::int32_t range = 0;
  std::uint8_t strong = 0;
  std::uint8_t towers_until = 0;
  std::int32_t weak_damage = 0;
  std::int32_t weak_speed = 0;
  bool invisible = false;
  friend bool operator==(const EvoChainDef&, const EvoChainDef&) = default;
};

struct DrillDef {
  // Two uint8 thresholds.
  std::array<std::uint8_t, 2> thresholds{};
  // Two waves of two signed bytes each, so each entry lies in -128..127.
  std::array<std::array<std::int8_t, 2>, 2> waves{};
  std::int32_t hide_ms = 0;
  // A bare CardRow, defaulting to kUnresolved.
  CardRow goblin = kUnresolved;
  std::int32_t goblin_deploy_ms = 0;
  std::int32_t spawn_ms = 0;
  friend bool operator==(const DrillDef&, const DrillDef&) = default;
};

struct RageGhostDef {
  // The ghost is a unit row, starting as kUnresolved.
  FormUnit ghost;
  BuffApply buff;
  std::int32_t life_ms = 0;
  std::int32_t radius = 0;
  std::int32_t pulse_ms = 0;
  std::int32_t area_ms = 0;
  std::int32_t buff_time_ms = 0;
  friend bool operator==(const RageGhostDef&, const RageGhostDef&) = default;
};

struct FarShotDef {
  std::int32_t range = 0;
  std::int32_t damage = 0;
  friend bool operator==(const FarShotDef&, const FarShotDef&) = default;
};

struct UppercutDef {
  // A uint8 count.
  std::uint8_t every = 0;
  std::int32_t push = 0;
  std::int32_t root_delay_ms = 0;
  std::int32_t root_ms = 0;
  friend bool operator==(const UppercutDef&, const UppercutDef&) = default;
};

struct KillHealDef {
  std::int32_t level = 0;
  // Two below values against three buffs.
  std::array<std::int32_t, 2> below{};
  std::array<BuffApply, 3> buffs{};
  friend bool operator==(const KillHealDef&, const KillHealDef&) = default;
};

// The evolution block of an evolved form: one optional block per mechanic.
struct EvoDef {
  // Starts as kUnresolved until a base row is written in.
  CardRow base = kUnresolved;
  // A uint8, so 0..255.
  std::uint8_t cycles = 0;
  // The records below are independent optionals, so any combination may be present.
  // first_effect_block reads only barrage, ghost, fall and shield_blast, in that order.
  std::optional<BarrageDef> barrage;
  std::optional<DuplicationDef> duplication;
  std::optional<SnipeDef> snipe;
  std::optional<SpearDef> spear;
  std::optional<RamDef> ram;
  std::optional<HitRageDef> hit_rage;
  std::optional<StagesDef> stages;
  std::optional<WindDef> wind;
  std::optional<GhostDef> ghost;
  std::optional<ArmyDef> army;
  std::optional<BarrelDef> barrel;
  std::optional<ShotSpawnDef> shot_spawn;
  std::optional<FallDef> fall;
  std::optional<BuffApply> first_hit;
  std::optional<RingDef> ring;
  // The last evolution block first_effect_block tries before the card's idle area.
  std::optional<SpellDef> shield_blast;
  std::optional<BounceDef> bounce;
  std::optional<AttackAreaDef> attack_area;
  // effect_block returns this for selector 254.
  std::optional<AttachedArea> impact_area;
  std::optional<FireworksDef> fireworks;
  std::optional<SoulDrainDef> soul_drain;
  // A plain flag, false unless set; charge_after_shield works the same way.
  bool death_on_kill_only = false;
  std::optional<CageDef> cage;
  std::optional<AxeDef> axe;
  std::optional<FreezeVolleyDef> freeze_volley;
  std::optional<NetDef> net;
  std::optional<DartPoisonDef> dart_poison;
  std::optional<FurnaceDef> furnace;
  std::optional<EvoChainDef> chain;
  std::optional<DrillDef> drill;
  std::optional<RageGhostDef> rage_ghost;
  // An optional row, distinct from an unresolved one; cloned_as works the same way.
  std::optional<CardRow> mirror;
  std::optional<FarShotDef> far_shot;
  std::optional<UppercutDef> uppercut;
  std::optional<KillHealDef> kill_heal;
  bool charge_after_shield = false;
  std::optional<CardRow> cloned_as;
  // Compares every field above, so two forms differing only in a flag or an optional's presence
  // are unequal.
  friend bool operator==(const EvoDef&, const EvoDef&) = default;
};

// The same pattern repeats for each record below: R names the record, and value lists its fields
// in declaration order.
template <>
struct dbg::Decl<FormUnit> {
  using R = FormUnit;
  static constexpr auto value = dbg::record<R>("FormUnit", KOBRANT_DEBUG_FIELD(unit));
};

template <>
struct dbg::Decl<PairUnit> {
  using R = PairUnit;
  static constexpr auto value = dbg::record<R>("PairUnit", KOBRANT_DEBUG_FIELD(unit));
};

template <>
struct dbg::Decl<BarrageBomb> {
  using R = BarrageBomb;
  static constexpr auto value = dbg::record<R>("BarrageBomb", KOBRANT_DEBUG_FIELD(x), KOBRANT_DEBUG_FIELD(ahead),
      KOBRANT_DEBUG_FIELD(life_ms));
};

template <>
struct dbg::Decl<BarrageDef> {
  using R = BarrageDef;
  static constexpr auto value = dbg::record<R>("BarrageDef", KOBRANT_DEBUG_FIELD(bombs), KOBRANT_DEBUG_FIELD(shot),
      KOBRANT_DEBUG_FIELD(crown_damage));
};

template <>
struct dbg::Decl<DuplicationDef> {
  using R = DuplicationDef;
  static constexpr auto value = dbg::record<R>("DuplicationDef", KOBRANT_DEBUG_FIELD(group_max),
      KOBRANT_DEBUG_FIELD(hits_per_copy), KOBRANT_DEBUG_FIELD(alive_required));
};

template <>
struct dbg::Decl<SnipeDef> {
  using R = SnipeDef;
  static constexpr auto value = dbg::record<R>("SnipeDef", KOBRANT_DEBUG_FIELD(ammo), KOBRANT_DEBUG_FIELD(min),
      KOBRANT_DEBUG_FIELD(max), KOBRANT_DEBUG_FIELD(clip), KOBRANT_DEBUG_FIELD(locked_clip),
      KOBRANT_DEBUG_FIELD(skip_pending), KOBRANT_DEBUG_FIELD(skip_towers), KOBRANT_DEBUG_FIELD(reach),
      KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(damage), KOBRANT_DEBUG_FIELD(crown_pct));
};

template <>
struct dbg::Decl<SpearDef> {
  using R = SpearDef;
  static constexpr auto value = dbg::record<R>("SpearDef", KOBRANT_DEBUG_FIELD(min), KOBRANT_DEBUG_FIELD(max),
      KOBRANT_DEBUG_FIELD(start_radius), KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(damage),
      KOBRANT_DEBUG_FIELD(crown_pct), KOBRANT_DEBUG_FIELD(cooldown_ms), KOBRANT_DEBUG_FIELD(trail_first_ms),
      KOBRANT_DEBUG_FIELD(trail_every_ms));
};

template <>
struct dbg::Decl<RamPushDef> {
  using R = RamPushDef;
  static constexpr auto value = dbg::record<R>("RamPushDef", KOBRANT_DEBUG_FIELD(delay_ms),
      KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(offset), KOBRANT_DEBUG_FIELD(strength),
      KOBRANT_DEBUG_FIELD(damage));
};

template <>
struct dbg::Decl<RamDef> {
  using R = RamDef;
  static constexpr auto value = dbg::record<R>("RamDef", KOBRANT_DEBUG_FIELD(push));
};

template <>
struct dbg::Decl<HitRageDef> {
  using R = HitRageDef;
  static constexpr auto value = dbg::record<R>("HitRageDef", KOBRANT_DEBUG_FIELD(hits), KOBRANT_DEBUG_FIELD(apply));
};

template <>
struct dbg::Decl<StagesDef> {
  using R = StagesDef;
  static constexpr auto value = dbg::record<R>("StagesDef", KOBRANT_DEBUG_FIELD(damages), KOBRANT_DEBUG_FIELD(below),
      KOBRANT_DEBUG_FIELD(cap), KOBRANT_DEBUG_FIELD(decay_ms));
};

template <>
struct dbg::Decl<WindDef> {
  using R = WindDef;
  static constexpr auto value = dbg::record<R>("WindDef", KOBRANT_DEBUG_FIELD(ahead), KOBRANT_DEBUG_FIELD(half_w),
      KOBRANT_DEBUG_FIELD(half_h), KOBRANT_DEBUG_FIELD(life_ms), KOBRANT_DEBUG_FIELD(hit_speed_ms),
      KOBRANT_DEBUG_FIELD(stay_ms), KOBRANT_DEBUG_FIELD(enemy), KOBRANT_DEBUG_FIELD(ally));
};

template <>
struct dbg::Decl<GhostDef> {
  using R = GhostDef;
  static constexpr auto value = dbg::record<R>("GhostDef", KOBRANT_DEBUG_FIELD(distance), KOBRANT_DEBUG_FIELD(pair),
      KOBRANT_DEBUG_FIELD(strike_delay_ms), KOBRANT_DEBUG_FIELD(strike));
};

template <>
struct dbg::Decl<ArmyDef> {
  using R = ArmyDef;
  static constexpr auto value = dbg::record<R>("ArmyDef", KOBRANT_DEBUG_FIELD(general),
      KOBRANT_DEBUG_FIELD(general_offset_x), KOBRANT_DEBUG_FIELD(general_offset_y), KOBRANT_DEBUG_FIELD(spectral),
      KOBRANT_DEBUG_FIELD(spectral_buff));
};

template <>
struct dbg::Decl<BarrelDef> {
  using R = BarrelDef;
  static constexpr auto value = dbg::record<R>("BarrelDef", KOBRANT_DEBUG_FIELD(at_hp_pct),
      KOBRANT_DEBUG_FIELD(extra), KOBRANT_DEBUG_FIELD(extra_offset_x), KOBRANT_DEBUG_FIELD(extra_offset_y),
      KOBRANT_DEBUG_FIELD(death_offset_x), KOBRANT_DEBUG_FIELD(death_offset_y));
};

template <>
struct dbg::Decl<ShotSpawnDef> {
  using R = ShotSpawnDef;
  static constexpr auto value = dbg::record<R>("ShotSpawnDef", KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(deploy_ms));
};

template <>
struct dbg::Decl<FallDef> {
  using R = FallDef;
  static constexpr auto value = dbg::record<R>("FallDef", KOBRANT_DEBUG_FIELD(at_hp_pct),
      KOBRANT_DEBUG_FIELD(on_attack), KOBRANT_DEBUG_FIELD(transition_ms), KOBRANT_DEBUG_FIELD(grounded),
      KOBRANT_DEBUG_FIELD(landing), KOBRANT_DEBUG_FIELD(reset_path_ms));
};

template <>
struct dbg::Decl<RingDef> {
  using R = RingDef;
  static constexpr auto value = dbg::record<R>("RingDef", KOBRANT_DEBUG_FIELD(on_start),
      KOBRANT_DEBUG_FIELD(min_radius), KOBRANT_DEBUG_FIELD(max_radius), KOBRANT_DEBUG_FIELD(life_ms),
      KOBRANT_DEBUG_FIELD(hits_air), KOBRANT_DEBUG_FIELD(hits_ground), KOBRANT_DEBUG_FIELD(damage),
      KOBRANT_DEBUG_FIELD(crown_hit), KOBRANT_DEBUG_FIELD(stop));
};

template <>
struct dbg::Decl<BounceDef> {
  using R = BounceDef;
  static constexpr auto value = dbg::record<R>("BounceDef", KOBRANT_DEBUG_FIELD(count), KOBRANT_DEBUG_FIELD(range));
};

template <>
struct dbg::Decl<AttackAreaDef> {
  using R = AttackAreaDef;
  static constexpr auto value = dbg::record<R>("AttackAreaDef", KOBRANT_DEBUG_FIELD(area),
      KOBRANT_DEBUG_FIELD(self_buff));
};

template <>
struct dbg::Decl<FireworksDef> {
  using R = FireworksDef;
  static constexpr auto value = dbg::record<R>("FireworksDef", KOBRANT_DEBUG_FIELD(big), KOBRANT_DEBUG_FIELD(small));
};

template <>
struct dbg::Decl<WitchWaves> {
  using R = WitchWaves;
  static constexpr auto value = dbg::record<R>("WitchWaves", KOBRANT_DEBUG_FIELD(first_ms),
      KOBRANT_DEBUG_FIELD(every_ms), KOBRANT_DEBUG_FIELD(count));
};

template <>
struct dbg::Decl<SoulDrainDef> {
  using R = SoulDrainDef;
  static constexpr auto value = dbg::record<R>("SoulDrainDef", KOBRANT_DEBUG_FIELD(flight_ms),
      KOBRANT_DEBUG_FIELD(heal), KOBRANT_DEBUG_FIELD(waves));
};

template <>
struct dbg::Decl<CageDef> {
  using R = CageDef;
  static constexpr auto value = dbg::record<R>("CageDef", KOBRANT_DEBUG_FIELD(reach),
      KOBRANT_DEBUG_FIELD(grab_delay_ms), KOBRANT_DEBUG_FIELD(pause_ms), KOBRANT_DEBUG_FIELD(damage),
      KOBRANT_DEBUG_FIELD(hit_ms), KOBRANT_DEBUG_FIELD(cooldown_ms), KOBRANT_DEBUG_FIELD(hide));
};

template <>
struct dbg::Decl<AxeDef> {
  using R = AxeDef;
  static constexpr auto value = dbg::record<R>("AxeDef", KOBRANT_DEBUG_FIELD(strong_damage),
      KOBRANT_DEBUG_FIELD(strong_range), KOBRANT_DEBUG_FIELD(push));
};

template <>
struct dbg::Decl<FreezeVolleyDef> {
  using R = FreezeVolleyDef;
  static constexpr auto value = dbg::record<R>("FreezeVolleyDef", KOBRANT_DEBUG_FIELD(every),
      KOBRANT_DEBUG_FIELD(freeze), KOBRANT_DEBUG_FIELD(buff), KOBRANT_DEBUG_FIELD(area));
};

template <>
struct dbg::Decl<NetDef> {
  using R = NetDef;
  static constexpr auto value = dbg::record<R>("NetDef", KOBRANT_DEBUG_FIELD(range),
      KOBRANT_DEBUG_FIELD(cooldown_ms), KOBRANT_DEBUG_FIELD(initial_ms), KOBRANT_DEBUG_FIELD(cast_ms),
      KOBRANT_DEBUG_FIELD(start_extra), KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(snare));
};

template <>
struct dbg::Decl<DartPoisonDef> {
  using R = DartPoisonDef;
  static constexpr auto value = dbg::record<R>("DartPoisonDef", KOBRANT_DEBUG_FIELD(checks),
      KOBRANT_DEBUG_FIELD(interval_ms), KOBRANT_DEBUG_FIELD(tower_ms), KOBRANT_DEBUG_FIELD(radius),
      KOBRANT_DEBUG_FIELD(first_ms), KOBRANT_DEBUG_FIELD(hits_air), KOBRANT_DEBUG_FIELD(hits_ground),
      KOBRANT_DEBUG_FIELD(delay_ms), KOBRANT_DEBUG_FIELD(damages), KOBRANT_DEBUG_FIELD(crown_pct));
};

template <>
struct dbg::Decl<FurnaceDef> {
  using R = FurnaceDef;
  static constexpr auto value = dbg::record<R>("FurnaceDef", KOBRANT_DEBUG_FIELD(spirit),
      KOBRANT_DEBUG_FIELD(move_ms), KOBRANT_DEBUG_FIELD(delay_ms), KOBRANT_DEBUG_FIELD(quick_after_ms),
      KOBRANT_DEBUG_FIELD(quick_ms), KOBRANT_DEBUG_FIELD(launch_ms), KOBRANT_DEBUG_FIELD(side_x),
      KOBRANT_DEBUG_FIELD(back_y));
};

template <>
struct dbg::Decl<EvoChainDef> {
  using R = EvoChainDef;
  static constexpr auto value = dbg::record<R>("EvoChainDef", KOBRANT_DEBUG_FIELD(remember),
      KOBRANT_DEBUG_FIELD(range), KOBRANT_DEBUG_FIELD(strong), KOBRANT_DEBUG_FIELD(towers_until),
      KOBRANT_DEBUG_FIELD(weak_damage), KOBRANT_DEBUG_FIELD(weak_speed), KOBRANT_DEBUG_FIELD(invisible));
};

template <>
struct dbg::Decl<DrillDef> {
  using R = DrillDef;
  static constexpr auto value = dbg::record<R>("DrillDef", KOBRANT_DEBUG_FIELD(thresholds),
      KOBRANT_DEBUG_FIELD(waves), KOBRANT_DEBUG_FIELD(hide_ms), KOBRANT_DEBUG_FIELD(goblin),
      KOBRANT_DEBUG_FIELD(goblin_deploy_ms), KOBRANT_DEBUG_FIELD(spawn_ms));
};

template <>
struct dbg::Decl<RageGhostDef> {
  using R = RageGhostDef;
  static constexpr auto value = dbg::record<R>("RageGhostDef", KOBRANT_DEBUG_FIELD(ghost), KOBRANT_DEBUG_FIELD(buff),
      KOBRANT_DEBUG_FIELD(life_ms), KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(pulse_ms),
      KOBRANT_DEBUG_FIELD(area_ms), KOBRANT_DEBUG_FIELD(buff_time_ms));
};

template <>
struct dbg::Decl<FarShotDef> {
  using R = FarShotDef;
  static constexpr auto value = dbg::record<R>("FarShotDef", KOBRANT_DEBUG_FIELD(range), KOBRANT_DEBUG_FIELD(damage));
};

template <>
struct dbg::Decl<UppercutDef> {
  using R = UppercutDef;
  static constexpr auto value = dbg::record<R>("UppercutDef", KOBRANT_DEBUG_FIELD(every), KOBRANT_DEBUG_FIELD(push),
      KOBRANT_DEBUG_FIELD(root_delay_ms), KOBRANT_DEBUG_FIELD(root_ms));
};

template <>
struct dbg::Decl<KillHealDef> {
  using R = KillHealDef;
  static constexpr auto value = dbg::record<R>("KillHealDef", KOBRANT_DEBUG_FIELD(level), KOBRANT_DEBUG_FIELD(below),
      KOBRANT_DEBUG_FIELD(buffs));
};

template <>
struct dbg::Decl<EvoDef> {
  using R = EvoDef;
  // Lists all EvoDef fields in declaration order, nested records included through their own
  // specializations above.
  static constexpr auto value = dbg::record<R>("EvoDef", KOBRANT_DEBUG_FIELD(base), KOBRANT_DEBUG_FIELD(cycles),
      KOBRANT_DEBUG_FIELD(barrage), KOBRANT_DEBUG_FIELD(duplication), KOBRANT_DEBUG_FIELD(snipe),
      KOBRANT_DEBUG_FIELD(spear), KOBRANT_DEBUG_FIELD(ram), KOBRANT_DEBUG_FIELD(hit_rage),
      KOBRANT_DEBUG_FIELD(stages), KOBRANT_DEBUG_FIELD(wind), KOBRANT_DEBUG_FIELD(ghost), KOBRANT_DEBUG_FIELD(army),
      KOBRANT_DEBUG_FIELD(barrel), KOBRANT_DEBUG_FIELD(shot_spawn), KOBRANT_DEBUG_FIELD(fall),
      KOBRANT_DEBUG_FIELD(first_hit), KOBRANT_DEBUG_FIELD(ring), KOBRANT_DEBUG_FIELD(shield_blast),
      KOBRANT_DEBUG_FIELD(bounce), KOBRANT_DEBUG_FIELD(attack_area), KOBRANT_DEBUG_FIELD(impact_area),
      KOBRANT_DEBUG_FIELD(fireworks), KOBRANT_DEBUG_FIELD(soul_drain), KOBRANT_DEBUG_FIELD(death_on_kill_only),
      KOBRANT_DEBUG_FIELD(cage), KOBRANT_DEBUG_FIELD(axe), KOBRANT_DEBUG_FIELD(freeze_volley),
      KOBRANT_DEBUG_FIELD(net), KOBRANT_DEBUG_FIELD(dart_poison), KOBRANT_DEBUG_FIELD(furnace),
      KOBRANT_DEBUG_FIELD(chain), KOBRANT_DEBUG_FIELD(drill), KOBRANT_DEBUG_FIELD(rage_ghost),
      KOBRANT_DEBUG_FIELD(mirror), KOBRANT_DEBUG_FIELD(far_shot), KOBRANT_DEBUG_FIELD(uppercut),
      KOBRANT_DEBUG_FIELD(kill_heal), KOBRANT_DEBUG_FIELD(charge_after_shield), KOBRANT_DEBUG_FIELD(cloned_as));
};

}  // namespace kobrant
