#pragma once
// Why a converted row needs another row of the card table, and the order in which the load
// works such needs off.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "card/card_row.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

struct UnitUse {
  // Declaration order; the fingerprint text prints the variant name.
  enum Kind : std::uint8_t {
    Spell,
    Spawner,
    DeathSpawn,
    DeathAreaEffect,
    SecondSummon,
    DeathProjectile,
    DeathProjectileRelease,
    DeployAreaEffect,
    SpawnAreaEffect,
    IdleArea,
    SpellSummon,
    ProjectileArea,
    LifeState,
    Morph,
    Attach,
    GuardUnit,
    LaneSwitchBomb,
    SoulUnit,
    SummonMember,     // carries the member index
    VariantForm,      // carries the option index
    BuffDeathSpawn,   // carries the buff row
    Transform,
    Scheduled,        // carries the entry index
    DeploySpawnArea,
    DeploySpawn,      // carries the entry index
  };

  Kind kind = Spell;
  // The member, option or entry index (8-bit) or the buff row (16-bit); 0 for the others.
  std::uint16_t value = 0;

  static constexpr UnitUse of(Kind k) { return UnitUse{k, 0}; }
  static constexpr UnitUse indexed(Kind k, std::uint16_t v) { return UnitUse{k, v}; }

  // Uses whose name is an area or projectile object rather than a unit.
  constexpr bool is_object() const {
    switch (kind) {
      case DeathAreaEffect:
      case DeathProjectile:
      case DeployAreaEffect:
      case SpawnAreaEffect:
      case IdleArea:
      case ProjectileArea:
      case DeploySpawnArea:
        return true;
      default:
        return false;
    }
  }

  std::string_view variant_name() const;

  friend constexpr bool operator==(UnitUse, UnitUse) = default;
};

// The variant name; the five indexed uses print their index or buff row, Name(n).
template <>
struct dbg::Decl<UnitUse> {
  using R = UnitUse;
  static constexpr auto value = dbg::tagged(
      &R::kind,
      dbg::unit<R>("Spell"), dbg::unit<R>("Spawner"), dbg::unit<R>("DeathSpawn"), dbg::unit<R>("DeathAreaEffect"),
      dbg::unit<R>("SecondSummon"), dbg::unit<R>("DeathProjectile"), dbg::unit<R>("DeathProjectileRelease"),
      dbg::unit<R>("DeployAreaEffect"), dbg::unit<R>("SpawnAreaEffect"), dbg::unit<R>("IdleArea"),
      dbg::unit<R>("SpellSummon"), dbg::unit<R>("ProjectileArea"), dbg::unit<R>("LifeState"),
      dbg::unit<R>("Morph"), dbg::unit<R>("Attach"), dbg::unit<R>("GuardUnit"), dbg::unit<R>("LaneSwitchBomb"),
      dbg::unit<R>("SoulUnit"), dbg::tuple("SummonMember", &R::value), dbg::tuple("VariantForm", &R::value),
      dbg::tuple("BuffDeathSpawn", &R::value), dbg::unit<R>("Transform"), dbg::tuple("Scheduled", &R::value),
      dbg::unit<R>("DeploySpawnArea"), dbg::tuple("DeploySpawn", &R::value));
};

using NamedUse = std::pair<UnitUse, std::string>;

// The object uses first, then the unit uses, each group in its own order.
std::vector<NamedUse> split_uses(std::vector<NamedUse> uses);

}  // namespace kobrant
