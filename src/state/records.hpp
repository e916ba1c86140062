#pragma once
// The records a battle holds besides its entity table: damage waiting for Resolve, projectiles and
// spells in flight, buffered effects, scheduled actions and the run lists of the evolution and
// hero mechanics. The phases that fill a record own its meaning; a record whose mechanic is not
// simulated yet is declared here in its place with no fields, so the state's layout is final.
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "entity/entity_id.hpp"
#include "entity/enums.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

// How a crown tower's sight is read against units.
enum class TowerSightReading : std::uint8_t { UnitsSeeTowersFarther = 0, TowersSeeUnitsFarther = 1 };

// Declares an empty record whose fields come with the mechanic that fills it.
#define KOBRANT_EMPTY_RECORD(Name) \
  struct Name {                    \
    friend bool operator==(const Name&, const Name&) = default; \
  }

// One buffered hit; lands in Resolve.
struct Hit {
  EntityId target;
  std::int32_t amount = 0;
  bool ignores_hide = false;
  bool own = false;
  friend bool operator==(const Hit&, const Hit&) = default;
};
struct DamageBuffer {
  std::vector<Hit> hits;
  friend bool operator==(const DamageBuffer&, const DamageBuffer&) = default;
};

KOBRANT_EMPTY_RECORD(Projectile);

// Spell motions the battle core writes: a flight to a point, a rolling strip, a fuse.
struct FlightMotion {
  Vec2 pos;
  Vec2 aim;
  Vec2 frac;
  std::int32_t delay_ms = 0;
  friend bool operator==(const FlightMotion&, const FlightMotion&) = default;
};
struct RollingMotion {
  Vec2 pos;
  std::int32_t travelled = 0;
  std::int32_t len = 0;
  std::vector<EntityId> hits;
  friend bool operator==(const RollingMotion&, const RollingMotion&) = default;
};
struct FuseMotion {
  Vec2 pos;
  std::int32_t ms = 0;
  friend bool operator==(const FuseMotion&, const FuseMotion&) = default;
};
using SpellMotion = std::variant<FlightMotion, RollingMotion, FuseMotion>;

struct Spell {
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::int32_t damage = 0;
  std::int32_t pulse = 0;
  SpellMotion motion;
  std::uint8_t depth = 0;
  std::uint32_t flown = 0;
  friend bool operator==(const Spell&, const Spell&) = default;
};

KOBRANT_EMPTY_RECORD(BuffHit);
KOBRANT_EMPTY_RECORD(Stun);
KOBRANT_EMPTY_RECORD(Knock);
KOBRANT_EMPTY_RECORD(Hook);
KOBRANT_EMPTY_RECORD(Enchant);
KOBRANT_EMPTY_RECORD(Grounding);

// Effects that reach other units, applied together.
struct EffectBuffer {
  std::vector<BuffHit> buffs;
  std::vector<Stun> stuns;
  std::vector<Knock> knocks;
  std::vector<Hook> hooks;
  std::vector<Enchant> enchants;
  std::vector<Grounding> grounds;
  bool empty() const {
    return buffs.empty() && stuns.empty() && knocks.empty() && hooks.empty() && enchants.empty() && grounds.empty();
  }
  void clear() {
    buffs.clear();
    stuns.clear();
    knocks.clear();
    hooks.clear();
    enchants.clear();
    grounds.clear();
  }
  friend bool operator==(const EffectBuffer&, const EffectBuffer&) = default;
};

KOBRANT_EMPTY_RECORD(ScheduledAction);
struct Scheduled {
  std::int32_t ms = 0;
  ScheduledAction action;
  friend bool operator==(const Scheduled&, const Scheduled&) = default;
};

// The saved short form of the 16.402 path grid.
struct GridSaved {
  std::vector<std::uint32_t> epochs;
  std::vector<std::uint32_t> cur;
  std::vector<std::uint32_t> prev;
  friend bool operator==(const GridSaved&, const GridSaved&) = default;
};

// --- evolution board -------------------------------------------------------------------------
using IdU32 = std::pair<EntityId, std::uint32_t>;
using IdI32 = std::pair<EntityId, std::int32_t>;
KOBRANT_EMPTY_RECORD(EvoHit);
KOBRANT_EMPTY_RECORD(SniperRun);
KOBRANT_EMPTY_RECORD(RamState);
KOBRANT_EMPTY_RECORD(WindState);
KOBRANT_EMPTY_RECORD(UppercutCount);
KOBRANT_EMPTY_RECORD(UppercutRun);
KOBRANT_EMPTY_RECORD(NetRun);
KOBRANT_EMPTY_RECORD(PoisonRun);
KOBRANT_EMPTY_RECORD(FurnaceRun);
KOBRANT_EMPTY_RECORD(RageGhostRun);
KOBRANT_EMPTY_RECORD(SnipeLast);

struct CageRun {
  std::optional<EntityId> captive;
  EntityId cage;
  friend bool operator==(const CageRun&, const CageRun&) = default;
};

enum class ArmyRole : std::uint8_t { Soldier = 0, General = 1, Spectral = 2 };
struct ArmyMember {
  EntityId id;
  std::uint32_t group = 0;
  ArmyRole role = ArmyRole::Soldier;
  friend bool operator==(const ArmyMember&, const ArmyMember&) = default;
};

struct DrillRun {
  EntityId id;
  std::uint32_t next = 0;
  std::optional<std::uint32_t> under_at;
  std::optional<std::uint32_t> wave_at;
  std::uint8_t wave = 0;
  friend bool operator==(const DrillRun&, const DrillRun&) = default;
};

struct RingRun {
  EntityId id;
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  Vec2 at;
  std::uint32_t made = 0;
  std::vector<EntityId> taken;
  friend bool operator==(const RingRun&, const RingRun&) = default;
};

struct EvoBoard {
  std::vector<IdU32> members;
  std::vector<EvoHit> hits;
  std::uint32_t next_group = 0;
  std::vector<SniperRun> snipers;
  std::vector<IdI32> spears;
  std::vector<RamState> rams;
  std::vector<IdU32> rages;
  std::vector<IdU32> stages;
  std::vector<WindState> winds;
  std::vector<EntityId> attack_areas;
  std::vector<UppercutCount> uppercut_counts;
  std::vector<UppercutRun> uppercuts;
  std::vector<IdU32> souls;  // soul-drain gates: spawner, arrival tick
  std::vector<IdU32> witch_waves;
  std::vector<CageRun> cages;
  std::vector<IdU32> freed;  // released captives and the end of their hold
  std::vector<IdU32> spawn_gates;
  std::vector<IdU32> volleys;
  std::vector<NetRun> nets;
  std::vector<PoisonRun> poisons;
  std::vector<FurnaceRun> furnaces;
  std::vector<DrillRun> drills;
  std::vector<ArmyMember> armies;
  std::vector<EntityId> barrel_drops;
  std::vector<EntityId> first_hits;
  std::vector<RingRun> rings;
  std::vector<RageGhostRun> rage_ghosts;
  std::vector<SnipeLast> snipe_last;
  friend bool operator==(const EvoBoard&, const EvoBoard&) = default;
};

// --- hero board and hero runs ----------------------------------------------------------------
KOBRANT_EMPTY_RECORD(WarpRun);
KOBRANT_EMPTY_RECORD(StrikeRun);
KOBRANT_EMPTY_RECORD(MagicRun);
KOBRANT_EMPTY_RECORD(SiegeRun);
KOBRANT_EMPTY_RECORD(RerollRun);
KOBRANT_EMPTY_RECORD(TetherRun);
KOBRANT_EMPTY_RECORD(GuardRun);
KOBRANT_EMPTY_RECORD(FlagPlay);
KOBRANT_EMPTY_RECORD(DismountRun);
KOBRANT_EMPTY_RECORD(SoulRun);

struct RampRun {
  EntityId id;
  std::uint8_t count = 0;
  std::int32_t grace_ms = 0;
  Vec2 at;
  friend bool operator==(const RampRun&, const RampRun&) = default;
};
struct FlagRun {
  EntityId id;
  std::uint16_t form = 0;
  std::uint32_t made = 0;
  std::optional<std::uint32_t> trigger;
  friend bool operator==(const FlagRun&, const FlagRun&) = default;
};
struct TombRun {
  Team team = Team::Blue;
  std::uint16_t form = 0;
  EntityId tomb;
  EntityId monster;
  std::uint32_t made = 0;
  std::optional<std::uint32_t> pressed;
  std::optional<std::uint32_t> tomb_gone;
  bool reset = false;
  friend bool operator==(const TombRun&, const TombRun&) = default;
};
struct LaneRun {
  EntityId id;
  std::uint32_t made = 0;
  friend bool operator==(const LaneRun&, const LaneRun&) = default;
};
struct SoulKing {
  EntityId id;
  std::int32_t souls = 0;
  friend bool operator==(const SoulKing&, const SoulKing&) = default;
};

struct WarpBoard {
  std::vector<WarpRun> runs;
  std::vector<StrikeRun> strikes;
  std::vector<MagicRun> magic;
  std::vector<SiegeRun> sieges;
  std::vector<RerollRun> rerolls;
  std::vector<TetherRun> tethers;
  std::vector<RampRun> ramps;
  std::vector<GuardRun> guards;
  std::vector<FlagRun> flags;
  std::vector<FlagPlay> flag_plays;
  std::vector<DismountRun> dismounts;
  std::vector<TombRun> tombs;
  std::vector<LaneRun> lanes;
  std::vector<SoulKing> souls;
  std::vector<SoulRun> soul_runs;
  friend bool operator==(const WarpBoard&, const WarpBoard&) = default;
};

struct HeroUnit {
  EntityId id;
  bool spent = false;
  bool casting = false;
  std::uint32_t recharge_at = 0;
  std::uint8_t uses = 0;
  bool superseded = false;
  friend bool operator==(const HeroUnit&, const HeroUnit&) = default;
};

KOBRANT_EMPTY_RECORD(ChainRun);
KOBRANT_EMPTY_RECORD(ThrowRun);
KOBRANT_EMPTY_RECORD(SpinRun);
KOBRANT_EMPTY_RECORD(SlapRun);
KOBRANT_EMPTY_RECORD(TauntRun);
KOBRANT_EMPTY_RECORD(Taunted);

struct LiftRun {
  EntityId id;
  std::uint32_t fired = 0;
  std::uint16_t ground = 0;
  friend bool operator==(const LiftRun&, const LiftRun&) = default;
};
struct QuestRun {
  EntityId id;
  std::uint32_t born = 0;
  std::int32_t filled_ms = 0;
  std::uint32_t stack = 0;
  std::int32_t resets = 0;
  bool stopped = false;
  friend bool operator==(const QuestRun&, const QuestRun&) = default;
};
struct FallRun {
  EntityId id;
  std::uint16_t card = 0;
  std::optional<std::uint32_t> land_at;
  friend bool operator==(const FallRun&, const FallRun&) = default;
};
struct TauntBoard {
  std::vector<TauntRun> areas;
  std::vector<Taunted> taunted;
  friend bool operator==(const TauntBoard&, const TauntBoard&) = default;
};
struct SlapBoard {
  std::vector<SlapRun> runs;
  friend bool operator==(const SlapBoard&, const SlapBoard&) = default;
};
// A knock-ladder path request: unit, flag, the building to ignore.
using LadderAsk = std::tuple<EntityId, bool, std::optional<EntityId>>;

#undef KOBRANT_EMPTY_RECORD

}  // namespace kobrant
