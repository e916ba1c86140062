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

namespace kobrant {

struct KnockbackDef {
  std::int32_t distance = 0;  // subtiles
  bool all = false;
  friend bool operator==(const KnockbackDef&, const KnockbackDef&) = default;
};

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

struct SpawnDef {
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

struct SelectorDef {
  SelectorFilter filter;
  std::vector<BuffApply> buffs;
  std::vector<std::int32_t> limits;
  std::optional<GroundDef> ground;
  friend bool operator==(const SelectorDef&, const SelectorDef&) = default;
};

struct CloneRules {
  std::int32_t distance_y = 0;
  bool preserve_shield = false;
  bool reset_target = false;
  bool reset_charge = false;
  bool death_spawns = false;
  friend bool operator==(const CloneRules&, const CloneRules&) = default;
};

struct VariantOption {
  std::int32_t trigger_milli = 0;
  std::int32_t precast_pending_ms = 0;
  CardRow card = kUnresolved;
  friend bool operator==(const VariantOption&, const VariantOption&) = default;
};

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

struct ScheduledSpawn {
  std::int32_t delay_ms = 0;
  CardRow unit = kUnresolved;
  std::optional<std::int32_t> deploy_time_ms;
  SpawnOffset offset;
  SpawnVia via = SpawnVia::Action;
  friend bool operator==(const ScheduledSpawn&, const ScheduledSpawn&) = default;
};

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

struct SpellShape;
struct StrikeDef;

namespace shape {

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
struct Echo {
  SpellHit hit;
  Box<SpellShape> then;
  friend bool operator==(const Echo&, const Echo&) = default;
};
struct PulsingAreaEffect {
  SpellHit hit;
  std::int32_t life_ms = 0;
  std::int32_t hit_speed_ms = 0;
  std::optional<Box<SpellShape>> child;
  friend bool operator==(const PulsingAreaEffect&, const PulsingAreaEffect&) = default;
};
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
struct Strikes {
  Box<StrikeDef> def;
  friend bool operator==(const Strikes&, const Strikes&) = default;
};
struct Summon {
  CardRow unit = kUnresolved;
  std::int32_t count = 1;
  friend bool operator==(const Summon&, const Summon&) = default;
};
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
  std::variant<shape::Projectile, shape::AreaEffect, shape::Echo, shape::PulsingAreaEffect,
               shape::Rolling, shape::CaptureRoll, shape::Fuse, shape::Strikes, shape::Summon,
               shape::Mirror, shape::Variant, shape::ScheduledArea, shape::Clone>
      v;

  SpellShape() = default;
  template <class S>
    requires(!std::is_same_v<std::remove_cvref_t<S>, SpellShape>)
  SpellShape(S&& s) : v(std::forward<S>(s)) {}  // NOLINT: a shape converts from any variant

  template <class S>
  S* get() { return std::get_if<S>(&v); }
  template <class S>
  const S* get() const { return std::get_if<S>(&v); }

  friend bool operator==(const SpellShape&, const SpellShape&) = default;
};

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
using Placement = std::variant<PlacementTroopTerritory, PlacementAnywhere, PlacementAnywhereButWater>;

struct SpellDef {
  SpellShape shape;
  Placement placement = PlacementAnywhere{};
  friend bool operator==(const SpellDef&, const SpellDef&) = default;
};

// The spawn a projectile or rolling shape releases, following a striking area's delivery.
const std::optional<SpawnDef>* released_spawn(const SpellShape& shape);
std::optional<SpawnDef>* released_spawn(SpellShape& shape);

}  // namespace kobrant
