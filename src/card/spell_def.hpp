/*
 * Each spell is a SpellDef pairing one SpellShape with a Placement. The shape is a variant over
 * the structs in namespace shape, and SpellHit is the hit payload most of them carry. Nesting runs
 * through Box members: Echo and Fuse always continue into another shape, and PulsingAreaEffect
 * may. Strikes reaches a StrikeDef whose optional delivery is again a shape, which is the chain
 * released_spawn walks. Every struct has defaulted equality, so whole definitions compare member
 * by member. Every struct and enum has a dbg::Decl specialization describing it for debug text.
 */
#pragma once
// Spell effects as the card database holds them: a shape (what the effect is) and where a
// player may cast it. Shapes nest (an echo then an area, a fuse then an area, a strike delivered
// by a projectile); every nested shape is owned and copied with its parent.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "card/box.hpp"
#include "card/buff_apply.hpp"
#include "card/card_row.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

struct KnockbackDef {
  std::int32_t distance = 0;  // subtiles
  // Copied from the raw pushback_all flag when range_shot_of builds a knockback.
  bool all = false;
  friend bool operator==(const KnockbackDef&, const KnockbackDef&) = default;
};

// A default SpellHit deals no damage over no radius, and every flag is false, so it reaches
// neither air nor ground. Only crown_pct starts away from zero, at 100.
struct SpellHit {
  std::int32_t damage = 0;
  std::int32_t crown_pct = 100;
  std::int32_t radius = 0;  // subtiles
  bool hits_air = false;
  bool hits_ground = false;
  bool only_enemies = false;
  bool only_own_troops = false;
  bool ignore_buildings = false;
  bool no_effect_to_crown_towers = false;
  std::optional<KnockbackDef> knockback;
  std::optional<BuffApply> buff;
  std::optional<BuffApply> buff2;
  bool caps_buff_time = false;
  bool controls_buff = false;
  friend bool operator==(const SpellHit&, const SpellHit&) = default;
};

// The unit a projectile or rolling shape releases. released_spawn returns a pointer to this slot,
// so callers can read or change it in place.
struct SpawnDef {
  // Starts as kUnresolved, as every CardRow field in this header does.
  CardRow unit = kUnresolved;
  std::int32_t count = 1;
  std::optional<std::int32_t> deploy_time_ms;
  std::optional<std::int32_t> level_index;
  friend bool operator==(const SpawnDef&, const SpawnDef&) = default;
};

enum class StrikePick : std::uint8_t { HighestHp, AreaCentre, RankedCatches, CountTiers };

struct SelectorFilter {
  bool skip_hidden = false;
  bool skip_underground = false;
  bool skip_dash_immune = false;
  bool skip_untargetable = false;
  bool buildings = false;
  bool princess_towers = false;
  bool king_tower = false;
  friend bool operator==(const SelectorFilter&, const SelectorFilter&) = default;
};

struct GroundDef {
  std::int32_t transition_ms = 0;
  std::int32_t total_ms = 0;
  friend bool operator==(const GroundDef&, const GroundDef&) = default;
};

// Held through a Box by StrikeDef::selector. The buffs and limits may be empty and ground may be
// absent.
struct SelectorDef {
  SelectorFilter filter;
  std::vector<BuffApply> buffs;
  std::vector<std::int32_t> limits;
  std::optional<GroundDef> ground;
  friend bool operator==(const SelectorDef&, const SelectorDef&) = default;
};

// The rules a shape::Clone carries alongside its hit and its hold buff.
struct CloneRules {
  std::int32_t distance_y = 0;
  bool preserve_shield = false;
  bool reset_target = false;
  bool reset_charge = false;
  bool death_spawns = false;
  friend bool operator==(const CloneRules&, const CloneRules&) = default;
};

// One choice inside shape::Variant's options list.
struct VariantOption {
  std::int32_t trigger_milli = 0;
  std::int32_t precast_pending_ms = 0;
  CardRow card = kUnresolved;
  friend bool operator==(const VariantOption&, const VariantOption&) = default;
};

// The first of the two SpawnOffset forms. A default-built SpawnOffset holds this alternative with
// dx and dy at zero.
struct SpawnOffsetMirroredToWall {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  friend bool operator==(const SpawnOffsetMirroredToWall&, const SpawnOffsetMirroredToWall&) = default;
};
struct SpawnOffsetRelative {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const SpawnOffsetRelative&, const SpawnOffsetRelative&) = default;
};
using SpawnOffset = std::variant<SpawnOffsetMirroredToWall, SpawnOffsetRelative>;

enum class SpawnVia : std::uint8_t { Action, OwnSpawn, DeployArea };

// One timed entry of a ScheduledArea's schedule. A default entry has delay 0, no deploy time, a
// zero mirrored offset and via Action.
struct ScheduledSpawn {
  std::int32_t delay_ms = 0;
  CardRow unit = kUnresolved;
  std::optional<std::int32_t> deploy_time_ms;
  SpawnOffset offset;
  SpawnVia via = SpawnVia::Action;
  friend bool operator==(const ScheduledSpawn&, const ScheduledSpawn&) = default;
};

// Held through a Box by shape::CaptureRoll. hold is a bare BuffRow, 0 by default, while release is
// a full BuffApply, and max_units starts at 1.
struct CaptureRollDef {
  std::int32_t flight_speed = 0;
  std::int32_t roll_speed = 0;
  std::int32_t roll_len = 0;
  SpellHit hit;
  BuffRow hold = 0;
  BuffApply release;
  std::int32_t hide_distance = 0;
  std::int32_t max_units = 1;
  friend bool operator==(const CaptureRollDef&, const CaptureRollDef&) = default;
};

// Declared ahead so the shapes below can box SpellShape and StrikeDef before either is complete;
// both types need the shape structs defined first.
struct SpellShape;
struct StrikeDef;

namespace shape {

// waves starts at 1 and hit may be absent. spawn is one of the two slots released_spawn can
// return.
struct Projectile {
  std::int32_t speed = 0;
  std::optional<SpellHit> hit;
  std::int32_t waves = 1;
  std::int32_t wave_interval_ms = 0;
  std::optional<SpawnDef> spawn;
  friend bool operator==(const Projectile&, const Projectile&) = default;
};
struct AreaEffect {
  SpellHit hit;
  friend bool operator==(const AreaEffect&, const AreaEffect&) = default;
};
// Always owns one further shape in then, so a chain of echoes only ends at a shape of another
// kind.
struct Echo {
  SpellHit hit;
  Box<SpellShape> then;
  friend bool operator==(const Echo&, const Echo&) = default;
};
// Unlike Echo and Fuse, the nested child here is optional.
struct PulsingAreaEffect {
  SpellHit hit;
  std::int32_t life_ms = 0;
  std::int32_t hit_speed_ms = 0;
  std::optional<Box<SpellShape>> child;
  friend bool operator==(const PulsingAreaEffect&, const PulsingAreaEffect&) = default;
};
// The second shape whose spawn released_spawn can return.
struct Rolling {
  std::int32_t airborne_speed = 0;
  std::int32_t airborne_min_distance = 0;
  std::int32_t speed = 0;
  std::int32_t range = 0;
  std::int32_t half_width = 0;
  std::int32_t half_depth = 0;
  SpellHit hit;
  std::optional<SpawnDef> spawn;
  friend bool operator==(const Rolling&, const Rolling&) = default;
};
struct CaptureRoll {
  Box<CaptureRollDef> def;
  friend bool operator==(const CaptureRoll&, const CaptureRoll&) = default;
};
struct Fuse {
  std::int32_t fuse_ms = 0;
  Box<SpellShape> then;
  friend bool operator==(const Fuse&, const Fuse&) = default;
};
// Holds its StrikeDef through a Box because StrikeDef is only declared at this point and itself
// nests shapes.
struct Strikes {
  Box<StrikeDef> def;
  friend bool operator==(const Strikes&, const Strikes&) = default;
};
struct Summon {
  CardRow unit = kUnresolved;
  std::int32_t count = 1;
  friend bool operator==(const Summon&, const Summon&) = default;
};
// Carries no data; holding this alternative is the whole description.
struct Mirror {
  friend bool operator==(const Mirror&, const Mirror&) = default;
};
struct Variant {
  std::vector<VariantOption> options;
  friend bool operator==(const Variant&, const Variant&) = default;
};
struct ScheduledArea {
  std::int32_t life_ms = 0;
  std::vector<ScheduledSpawn> schedule;
  friend bool operator==(const ScheduledArea&, const ScheduledArea&) = default;
};
struct Clone {
  SpellHit hit;
  BuffApply hold;
  CloneRules rules;
  friend bool operator==(const Clone&, const Clone&) = default;
};

}  // namespace shape

// Alternatives in declaration order; the index is the shape's code.
struct SpellShape {
  // Since the index is the shape's code, inserting or reordering alternatives changes the code of
  // every later one.
  std::variant<shape::Projectile, shape::AreaEffect, shape::Echo, shape::PulsingAreaEffect,
               shape::Rolling, shape::CaptureRoll, shape::Fuse, shape::Strikes, shape::Summon,
               shape::Mirror, shape::Variant, shape::ScheduledArea, shape::Clone>
      v;

  // A default shape holds a default Projectile, the first alternative.
  SpellShape() = default;
  // The requires clause keeps this template out of copying and moving SpellShape itself. Without
  // it, a non-const SpellShape argument would bind here and try to store a SpellShape inside the
  // variant.
  template <class S>
    requires(!std::is_same_v<std::remove_cvref_t<S>, SpellShape>)
  SpellShape(S&& s) : v(std::forward<S>(s)) {}  // NOLINT: a shape converts from any variant

  // Returns null when the shape holds another alternative; released_spawn tests each candidate
  // this way.
  template <class S>
  S* get() { return std::get_if<S>(&v); }
  template <class S>
  const S* get() const { return std::get_if<S>(&v); }

  friend bool operator==(const SpellShape&, const SpellShape&) = default;
};

// Reached only through shape::Strikes. When delivery is present it is the nested shape
// released_spawn descends into, and a StrikeDef without one ends that walk with null.
struct StrikeDef {
  SpellHit hit;
  std::int32_t life_ms = 0;
  std::vector<std::int32_t> gaps_ms;
  std::int32_t speed = 0;
  StrikePick pick = StrikePick::HighestHp;
  std::optional<Box<SpellShape>> delivery;
  std::optional<Box<SelectorDef>> selector;
  friend bool operator==(const StrikeDef&, const StrikeDef&) = default;
};

// on_buildings starts false, and this is the only placement with a field.
struct PlacementTroopTerritory {
  bool on_buildings = false;
  friend bool operator==(const PlacementTroopTerritory&, const PlacementTroopTerritory&) = default;
};
struct PlacementAnywhere {
  friend bool operator==(const PlacementAnywhere&, const PlacementAnywhere&) = default;
};
struct PlacementAnywhereButWater {
  friend bool operator==(const PlacementAnywhereButWater&, const PlacementAnywhereButWater&) = default;
};
// Alternatives in declaration order.
using Placement = std::variant<PlacementAnywhere, PlacementAnywhereButWater, PlacementTroopTerritory>;

// A default SpellDef holds a default Projectile shape and PlacementAnywhere.
struct SpellDef {
  SpellShape shape;
  Placement placement = PlacementAnywhere{};
  friend bool operator==(const SpellDef&, const SpellDef&) = default;
};

// Each dbg::Decl specialization below gives a type's display name and the members shown in debug
// text, in the order listed.
template <>
struct dbg::Decl<KnockbackDef> {
  using R = KnockbackDef;
  static constexpr auto value = dbg::record<R>("KnockbackDef", KOBRANT_DEBUG_FIELD(distance),
      KOBRANT_DEBUG_FIELD(all));
};

template <>
struct dbg::Decl<SpellHit> {
  using R = SpellHit;
  static constexpr auto value = dbg::record<R>("SpellHit", KOBRANT_DEBUG_FIELD(damage),
      KOBRANT_DEBUG_FIELD(crown_pct), KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(hits_air),
      KOBRANT_DEBUG_FIELD(hits_ground), KOBRANT_DEBUG_FIELD(only_enemies), KOBRANT_DEBUG_FIELD(only_own_troops),
      KOBRANT_DEBUG_FIELD(ignore_buildings), KOBRANT_DEBUG_FIELD(no_effect_to_crown_towers),
      KOBRANT_DEBUG_FIELD(knockback), KOBRANT_DEBUG_FIELD(buff), KOBRANT_DEBUG_FIELD(buff2),
      KOBRANT_DEBUG_FIELD(caps_buff_time), KOBRANT_DEBUG_FIELD(controls_buff));
};

template <>
struct dbg::Decl<SpawnDef> {
  using R = SpawnDef;
  static constexpr auto value = dbg::record<R>("SpawnDef", KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(count),
      KOBRANT_DEBUG_FIELD(deploy_time_ms), KOBRANT_DEBUG_FIELD(level_index));
};

template <>
struct dbg::Decl<StrikePick> {
  // One name per enumerator, in the enumerators' declaration order.
  static constexpr auto value = dbg::names<StrikePick>("HighestHp", "AreaCentre", "RankedCatches", "CountTiers");
};

template <>
struct dbg::Decl<SelectorFilter> {
  using R = SelectorFilter;
  static constexpr auto value = dbg::record<R>("SelectorFilter", KOBRANT_DEBUG_FIELD(skip_hidden),
      KOBRANT_DEBUG_FIELD(skip_underground), KOBRANT_DEBUG_FIELD(skip_dash_immune),
      KOBRANT_DEBUG_FIELD(skip_untargetable), KOBRANT_DEBUG_FIELD(buildings), KOBRANT_DEBUG_FIELD(princess_towers),
      KOBRANT_DEBUG_FIELD(king_tower));
};

template <>
struct dbg::Decl<GroundDef> {
  using R = GroundDef;
  static constexpr auto value = dbg::record<R>("GroundDef", KOBRANT_DEBUG_FIELD(transition_ms),
      KOBRANT_DEBUG_FIELD(total_ms));
};

template <>
struct dbg::Decl<SelectorDef> {
  using R = SelectorDef;
  static constexpr auto value = dbg::record<R>("SelectorDef", KOBRANT_DEBUG_FIELD(filter),
      KOBRANT_DEBUG_FIELD(buffs), KOBRANT_DEBUG_FIELD(limits), KOBRANT_DEBUG_FIELD(ground));
};

template <>
struct dbg::Decl<CloneRules> {
  using R = CloneRules;
  static constexpr auto value = dbg::record<R>("CloneRules", KOBRANT_DEBUG_FIELD(distance_y),
      KOBRANT_DEBUG_FIELD(preserve_shield), KOBRANT_DEBUG_FIELD(reset_target), KOBRANT_DEBUG_FIELD(reset_charge),
      KOBRANT_DEBUG_FIELD(death_spawns));
};

template <>
struct dbg::Decl<VariantOption> {
  using R = VariantOption;
  static constexpr auto value = dbg::record<R>("VariantOption", KOBRANT_DEBUG_FIELD(trigger_milli),
      KOBRANT_DEBUG_FIELD(precast_pending_ms), KOBRANT_DEBUG_FIELD(card));
};

template <>
struct dbg::Decl<SpawnOffsetMirroredToWall> {
  using R = SpawnOffsetMirroredToWall;
  // Prints under the shorter name MirroredToWall, just as SpawnOffsetRelative prints as Relative.
  static constexpr auto value = dbg::record<R>("MirroredToWall", KOBRANT_DEBUG_FIELD(dx), KOBRANT_DEBUG_FIELD(dy));
};

template <>
struct dbg::Decl<SpawnOffsetRelative> {
  using R = SpawnOffsetRelative;
  static constexpr auto value = dbg::record<R>("Relative", KOBRANT_DEBUG_FIELD(x), KOBRANT_DEBUG_FIELD(y));
};

template <>
struct dbg::Decl<SpawnVia> {
  // One name per enumerator, in SpawnVia's declaration order.
  static constexpr auto value = dbg::names<SpawnVia>("Action", "OwnSpawn", "DeployArea");
};

template <>
struct dbg::Decl<ScheduledSpawn> {
  using R = ScheduledSpawn;
  static constexpr auto value = dbg::record<R>("ScheduledSpawn", KOBRANT_DEBUG_FIELD(delay_ms),
      KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(deploy_time_ms), KOBRANT_DEBUG_FIELD(offset),
      KOBRANT_DEBUG_FIELD(via));
};

template <>
struct dbg::Decl<CaptureRollDef> {
  using R = CaptureRollDef;
  static constexpr auto value = dbg::record<R>("CaptureRollDef", KOBRANT_DEBUG_FIELD(flight_speed),
      KOBRANT_DEBUG_FIELD(roll_speed), KOBRANT_DEBUG_FIELD(roll_len), KOBRANT_DEBUG_FIELD(hit),
      KOBRANT_DEBUG_FIELD(hold), KOBRANT_DEBUG_FIELD(release), KOBRANT_DEBUG_FIELD(hide_distance),
      KOBRANT_DEBUG_FIELD(max_units));
};

template <>
struct dbg::Decl<shape::Projectile> {
  using R = shape::Projectile;
  static constexpr auto value = dbg::record<R>("Projectile", KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(hit),
      KOBRANT_DEBUG_FIELD(waves), KOBRANT_DEBUG_FIELD(wave_interval_ms), KOBRANT_DEBUG_FIELD(spawn));
};

template <>
struct dbg::Decl<shape::AreaEffect> {
  using R = shape::AreaEffect;
  static constexpr auto value = dbg::record<R>("AreaEffect", KOBRANT_DEBUG_FIELD(hit));
};

template <>
struct dbg::Decl<shape::Echo> {
  using R = shape::Echo;
  static constexpr auto value = dbg::record<R>("Echo", KOBRANT_DEBUG_FIELD(hit), KOBRANT_DEBUG_FIELD(then));
};

template <>
struct dbg::Decl<shape::PulsingAreaEffect> {
  using R = shape::PulsingAreaEffect;
  static constexpr auto value = dbg::record<R>("PulsingAreaEffect", KOBRANT_DEBUG_FIELD(hit),
      KOBRANT_DEBUG_FIELD(life_ms), KOBRANT_DEBUG_FIELD(hit_speed_ms), KOBRANT_DEBUG_FIELD(child));
};

template <>
struct dbg::Decl<shape::Rolling> {
  using R = shape::Rolling;
  static constexpr auto value = dbg::record<R>("Rolling", KOBRANT_DEBUG_FIELD(airborne_speed),
      KOBRANT_DEBUG_FIELD(airborne_min_distance), KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(range),
      KOBRANT_DEBUG_FIELD(half_width), KOBRANT_DEBUG_FIELD(half_depth), KOBRANT_DEBUG_FIELD(hit),
      KOBRANT_DEBUG_FIELD(spawn));
};

template <>
struct dbg::Decl<shape::CaptureRoll> {
  // Uses dbg::tuple on the single boxed def rather than a named record.
  static constexpr auto value = dbg::tuple("CaptureRoll", &shape::CaptureRoll::def);
};

template <>
struct dbg::Decl<shape::Fuse> {
  using R = shape::Fuse;
  static constexpr auto value = dbg::record<R>("Fuse", KOBRANT_DEBUG_FIELD(fuse_ms), KOBRANT_DEBUG_FIELD(then));
};

template <>
struct dbg::Decl<shape::Strikes> {
  static constexpr auto value = dbg::tuple("Strikes", &shape::Strikes::def);
};

template <>
struct dbg::Decl<shape::Summon> {
  using R = shape::Summon;
  static constexpr auto value = dbg::record<R>("Summon", KOBRANT_DEBUG_FIELD(unit), KOBRANT_DEBUG_FIELD(count));
};

template <>
struct dbg::Decl<shape::Mirror> {
  // Mirror has no fields, so dbg::unit describes it by name alone.
  static constexpr auto value = dbg::unit<shape::Mirror>("Mirror");
};

template <>
struct dbg::Decl<shape::Variant> {
  using R = shape::Variant;
  static constexpr auto value = dbg::record<R>("Variant", KOBRANT_DEBUG_FIELD(options));
};

template <>
struct dbg::Decl<shape::ScheduledArea> {
  using R = shape::ScheduledArea;
  static constexpr auto value = dbg::record<R>("ScheduledArea", KOBRANT_DEBUG_FIELD(life_ms),
      KOBRANT_DEBUG_FIELD(schedule));
};

template <>
struct dbg::Decl<shape::Clone> {
  using R = shape::Clone;
  static constexpr auto value = dbg::record<R>("Clone", KOBRANT_DEBUG_FIELD(hit), KOBRANT_DEBUG_FIELD(hold),
      KOBRANT_DEBUG_FIELD(rules));
};

// A shape prints as its current alternative.
template <>
struct dbg::Decl<SpellShape> {
  static constexpr auto value = dbg::inner(&SpellShape::v);
};

template <>
struct dbg::Decl<StrikeDef> {
  using R = StrikeDef;
  static constexpr auto value = dbg::record<R>("StrikeDef", KOBRANT_DEBUG_FIELD(hit), KOBRANT_DEBUG_FIELD(life_ms),
      KOBRANT_DEBUG_FIELD(gaps_ms), KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(pick),
      KOBRANT_DEBUG_FIELD(delivery), KOBRANT_DEBUG_FIELD(selector));
};

template <>
struct dbg::Decl<PlacementAnywhere> {
  // Placement alternatives print without their Placement prefix.
  static constexpr auto value = dbg::unit<PlacementAnywhere>("Anywhere");
};

template <>
struct dbg::Decl<PlacementAnywhereButWater> {
  static constexpr auto value = dbg::unit<PlacementAnywhereButWater>("AnywhereButWater");
};

template <>
struct dbg::Decl<PlacementTroopTerritory> {
  using R = PlacementTroopTerritory;
  static constexpr auto value = dbg::record<R>("TroopTerritory", KOBRANT_DEBUG_FIELD(on_buildings));
};

template <>
struct dbg::Decl<SpellDef> {
  using R = SpellDef;
  static constexpr auto value = dbg::record<R>("SpellDef", KOBRANT_DEBUG_FIELD(shape),
      KOBRANT_DEBUG_FIELD(placement));
};

// The spawn a projectile or rolling shape releases, following a striking area's delivery.
const std::optional<SpawnDef>* released_spawn(const SpellShape& shape);
// This mutable form does the walk. The const overload calls it through const_cast and hands back
// the result as a pointer to const.
std::optional<SpawnDef>* released_spawn(SpellShape& shape);

}  // namespace kobrant
