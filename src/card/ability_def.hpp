#pragma once
// A champion's or hero's ability button and its effect. The champion button's eight effects
// carry their whole payload; the hero effects carry the unit rows the load binds and lists, and
// gain the rest of their payload with their builders.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "card/buff_apply.hpp"
#include "card/card_row.hpp"
#include "card/hero_defs.hpp"

namespace kobrant {

namespace effect {

struct DashChain {
  std::int32_t radius = 0;  // subtiles
  std::int32_t count = 0;
  std::int32_t speed = 0;
  std::int32_t damage = 0;
  std::int32_t second_range = 0;  // subtiles
  std::optional<std::int32_t> immune_ms;
  std::int32_t pending_speed_pct = 100;
  friend bool operator==(const DashChain&, const DashChain&) = default;
};
struct SpawnAhead {
  CardRow unit = kUnresolved;
  friend bool operator==(const SpawnAhead&, const SpawnAhead&) = default;
};
struct Areas {
  std::vector<AttachedArea> areas;
  std::vector<std::uint8_t> start;  // indexes into `areas`
  friend bool operator==(const Areas&, const Areas&) = default;
};
struct ActionGroup {
  std::vector<AbilityStep> steps;
  friend bool operator==(const ActionGroup&, const ActionGroup&) = default;
};
struct Throw {
  CardRow unit = kUnresolved;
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
  friend bool operator==(const SpinChain&, const SpinChain&) = default;
};
struct GroundToAir {
  CardRow unit = kUnresolved;
  friend bool operator==(const GroundToAir&, const GroundToAir&) = default;
};
struct LevelUp {
  friend bool operator==(const LevelUp&, const LevelUp&) = default;
};
struct Warp {
  friend bool operator==(const Warp&, const Warp&) = default;
};
struct Slap {
  friend bool operator==(const Slap&, const Slap&) = default;
};
struct DecoyWarp {
  CardRow decoy = kUnresolved;
  friend bool operator==(const DecoyWarp&, const DecoyWarp&) = default;
};
struct Siege {
  CardRow unit = kUnresolved;
  friend bool operator==(const Siege&, const Siege&) = default;
};
struct WarpBack {
  BuffApply buff;
  std::int32_t warp_delay_ms = 0;
  std::int32_t warp_y = 0;  // millitiles, as read
  std::uint8_t charges = 1;
  std::int32_t cooldown_ms = 0;
  friend bool operator==(const WarpBack&, const WarpBack&) = default;
};
struct LaneSwitch {
  CardRow bomb = kUnresolved;
  std::int32_t speed = 0;
  friend bool operator==(const LaneSwitch&, const LaneSwitch&) = default;
};
struct SoulSummon {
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
  friend bool operator==(const SoulSummon&, const SoulSummon&) = default;
};
struct FlagSpawn {
  CardRow unit = kUnresolved;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int32_t delay_ms = 0;
  friend bool operator==(const FlagSpawn&, const FlagSpawn&) = default;
};
struct FlagSpawns {
  CardRow flag = kUnresolved;
  std::vector<FlagSpawn> spawns;
  friend bool operator==(const FlagSpawns&, const FlagSpawns&) = default;
};
struct Guard {
  BuffApply hold;
  CardRow unit = kUnresolved;
  std::int32_t spawn_delay_ms = 0;
  std::int32_t push_radius = 0;  // subtiles
  std::int32_t push = 0;         // subtiles
  std::int32_t push_damage = 0;
  friend bool operator==(const Guard&, const Guard&) = default;
};
struct Tether {
  CardRow unit = kUnresolved;
  CardRow monster = kUnresolved;
  std::int32_t duration_ms = 0;
  std::int32_t width = 0;  // subtiles
  std::int32_t damage = 0;
  std::int32_t crown_damage = 0;
  std::int32_t every_ms = 0;
  friend bool operator==(const Tether&, const Tether&) = default;
};
struct ReRoll {
  CardRow unit = kUnresolved;
  friend bool operator==(const ReRoll&, const ReRoll&) = default;
};
struct Dismount {
  CardRow walker = kUnresolved;
  CardRow mount = kUnresolved;
  friend bool operator==(const Dismount&, const Dismount&) = default;
};
struct TombMonster {
  CardRow passive = kUnresolved;
  CardRow active = kUnresolved;
  friend bool operator==(const TombMonster&, const TombMonster&) = default;
};

}  // namespace effect

// Alternatives in declaration order.
using AbilityEffect =
    std::variant<effect::DashChain, effect::SpawnAhead, effect::Areas, effect::ActionGroup, effect::Throw,
                 effect::Deflect, effect::SelfBuff, effect::SpinChain, effect::GroundToAir, effect::LevelUp,
                 effect::Warp, effect::Slap, effect::DecoyWarp, effect::Siege, effect::WarpBack,
                 effect::LaneSwitch, effect::SoulSummon, effect::FlagSpawns, effect::Guard, effect::Tether,
                 effect::ReRoll, effect::Dismount, effect::TombMonster>;

struct AbilityDef {
  std::int32_t cost = 0;
  std::int32_t cast_ms = 0;
  std::int32_t trigger_ms = 0;
  bool keep_target = false;
  AbilityEffect effect;
  friend bool operator==(const AbilityDef&, const AbilityDef&) = default;
};

}  // namespace kobrant
