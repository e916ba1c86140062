#pragma once
// The units a card can put down and the buffs it can hang, walked over a loaded definition.
#include <cstdint>
#include <optional>
#include <vector>

#include "card/card_def.hpp"
#include "card/card_row.hpp"
#include "card/spell_def.hpp"

namespace kobrant {

struct CardDb;

struct UnitLink {
  // Where in the card the unit comes from (the phrases of the refusal texts follow this order).
  enum Kind : std::uint8_t {
    SpellRelease,
    PeriodicSpawner,
    DeathSpawn,
    SecondSummon,
    DeathProjectile,
    SpellSummon,
    LifeState,
    UndergroundMorph,
    AttachedRider,
    SummonMember,
    VariantForm,
    BuffDeathSpawn,
    Transformation,
    ScheduledSpawn,
    HeroAbility,
    EvolvedForm,
    DeploySpawnArea,
  };
  Kind kind = SpellRelease;
  std::uint8_t index = 0;
  CardRow unit = kUnresolved;
  std::optional<std::int32_t> level_index;
  friend bool operator==(const UnitLink&, const UnitLink&) = default;
};

// "a spell release", "a periodic spawner", ...
const char* link_phrase(UnitLink::Kind kind);

std::vector<UnitLink> units_of(const CardDb& db, CardRow card);
// Every other row the card can put down through any chain of links, the units' own units too,
// each once, in the order a depth-first walk of the links meets them; cycles end at a row met.
std::vector<CardRow> rows_put_down(const CardDb& db, CardRow card);
std::vector<BuffRow> buffs_of(const CardDef& card);
// The schedule of the ScheduledArea at the end of a shape's chain, or null.
const std::vector<ScheduledSpawn>* scheduled_entries_of(const SpellShape& shape);
std::vector<ScheduledSpawn>* scheduled_entries_of(SpellShape& shape);

}  // namespace kobrant
