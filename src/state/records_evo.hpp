/*
 * Declares the saved form of the evolution board, EvoBoard, and of the run records its lists hold.
 * There is one record type per mechanic (rams, winds, uppercuts, cages, nets, poisons, furnaces,
 * drills, rings, rage ghosts), plus lists of pairs and tuples keyed by EntityId. Each record's
 * json_record lists its fields under their saved names and marks them required or optional, and
 * EvoBoard requires only its first four fields. EvoBoard::is_empty reads that same field list, so
 * a list added to the struct but not to json_record is neither saved nor counted by is_empty.
 * EvoCopy has no saved form here.
 */
#pragma once
// The evolution board: the run state of the evolved cards' mechanics, 27 lists and a group
// counter. The mechanics own what the entries mean; these declarations fix their saved form.
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "state/records_shared.hpp"

namespace kobrant {

// Only armed_at is optional; id, struck and recoil must all appear in a snapshot.
struct RamState {
  EntityId id;
  // Saved with json::optional, so a snapshot may carry it as absent.
  std::optional<std::uint32_t> armed_at;
  std::vector<EntityId> struck;  // the current charge's, in the order struck
  bool recoil = false;
  static constexpr auto json_record() {
    using R = RamState;
    return json::record<R>("RamState", json::required("id", &R::id), json::optional("armed_at", &R::armed_at),
                           json::required("struck", &R::struck), json::required("recoil", &R::recoil));
  }
  // Compares struck element by element, so the same units struck in another order make two states
  // unequal.
  friend bool operator==(const RamState&, const RamState&) = default;
};

// Holds its own team, card row and point rather than reading them from the unit, which stay_ms
// shows can be gone while this record still lives.
struct WindState {
  EntityId id;
  Team team = Team::Blue;
  std::uint16_t card = 0;
  Vec2 at;
  std::int32_t life_ms = 0;
  std::int32_t next_ms = 0;
  std::optional<std::int32_t> stay_ms;  // set once the unit is gone
  static constexpr auto json_record() {
    using R = WindState;
    return json::record<R>("WindState", json::required("id", &R::id), json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("at", &R::at),
                           json::required("life_ms", &R::life_ms), json::required("next_ms", &R::next_ms),
                           json::optional("stay_ms", &R::stay_ms));
  }
  friend bool operator==(const WindState&, const WindState&) = default;
};

// pin is the only optional field; id, mark, push, root_from and root_until must all appear in a
// snapshot.
struct UppercutRun {
  EntityId id;
  std::uint32_t mark = 0;
  std::int32_t push = 0;
  std::uint32_t root_from = 0;
  std::uint32_t root_until = 0;
  std::optional<Vec2> pin;
  static constexpr auto json_record() {
    using R = UppercutRun;
    return json::record<R>("UppercutRun", json::required("id", &R::id), json::required("mark", &R::mark),
                           json::required("push", &R::push), json::required("root_from", &R::root_from),
                           json::required("root_until", &R::root_until), json::optional("pin", &R::pin));
  }
  friend bool operator==(const UppercutRun&, const UppercutRun&) = default;
};

// An evolved unit that grabs and holds an enemy.
struct CageRun {
  // Keyed by the cage unit, not by the captive, which is optional: a run can exist with nothing
  // held.
  EntityId cage;
  std::optional<EntityId> captive;
  std::uint32_t grab = 0;
  std::int32_t d0 = 0;
  Vec2 from;  // the cage's point when the run was made
  std::uint32_t free_at = 0;
  static constexpr auto json_record() {
    using R = CageRun;
    // captive is the only optional field; cage, grab, d0, from and free_at are required.
    return json::record<R>("CageRun", json::required("cage", &R::cage), json::optional("captive", &R::captive),
                           json::required("grab", &R::grab), json::required("d0", &R::d0),
                           json::required("from", &R::from), json::required("free_at", &R::free_at));
  }
  friend bool operator==(const CageRun&, const CageRun&) = default;
};

// target and throw_at are optional in the saved form; ready_at and since are required.
struct NetRun {
  EntityId id;
  std::uint32_t ready_at = 0;
  std::optional<EntityId> target;
  std::uint32_t since = 0;
  std::optional<std::uint32_t> throw_at;
  static constexpr auto json_record() {
    using R = NetRun;
    return json::record<R>("NetRun", json::required("id", &R::id), json::required("ready_at", &R::ready_at),
                           json::optional("target", &R::target), json::required("since", &R::since),
                           json::optional("throw_at", &R::throw_at));
  }
  friend bool operator==(const NetRun&, const NetRun&) = default;
};

// A hit a poison run has made and not yet landed.
struct PoisonHit {
  std::uint32_t pick_at = 0;
  std::uint32_t due = 0;
  std::int32_t damage = 0;
  Vec2 pos;
  // Each PoisonHit carries its own victim list, so victims are stored per hit rather than per run.
  std::vector<EntityId> victims;
  static constexpr auto json_record() {
    using R = PoisonHit;
    return json::record<R>("PoisonHit", json::required("pick_at", &R::pick_at), json::required("due", &R::due),
                           json::required("damage", &R::damage), json::required("pos", &R::pos),
                           json::required("victims", &R::victims));
  }
  friend bool operator==(const PoisonHit&, const PoisonHit&) = default;
};

// One poisoned target.
struct PoisonRun {
  // A run owns its PoisonHit list by value, so erasing a run drops every hit it has not yet
  // landed.
  EntityId target;
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint32_t stacks = 0;
  std::uint32_t next_spawn = 0;
  std::optional<std::uint32_t> until;  // crown towers only
  std::vector<PoisonHit> hits;
  static constexpr auto json_record() {
    using R = PoisonRun;
    return json::record<R>("PoisonRun", json::required("target", &R::target), json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("level", &R::level),
                           json::required("stacks", &R::stacks), json::required("next_spawn", &R::next_spawn),
                           json::optional("until", &R::until), json::required("hits", &R::hits));
  }
  friend bool operator==(const PoisonRun&, const PoisonRun&) = default;
};

using TickFlag = std::pair<std::uint32_t, bool>;
using TickPoint = std::pair<std::uint32_t, Vec2>;

// Every field is required, the two due lists included, so a snapshot must carry all fifteen.
struct FurnaceRun {
  EntityId id;
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint32_t seq = 0;
  Vec2 at;
  bool attacking = false;
  std::uint32_t moving = 0;
  bool quick = false;
  std::uint32_t next = 0;
  bool first = false;
  bool right = false;
  std::uint32_t hold_until = 0;
  std::vector<TickFlag> launches;   // due tick, side
  std::vector<TickPoint> landings;  // due tick, where
  static constexpr auto json_record() {
    using R = FurnaceRun;
    return json::record<R>("FurnaceRun", json::required("id", &R::id), json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("level", &R::level),
                           json::required("seq", &R::seq), json::required("at", &R::at),
                           json::required("attacking", &R::attacking), json::required("moving", &R::moving),
                           json::required("quick", &R::quick), json::required("next", &R::next),
                           json::required("first", &R::first), json::required("right", &R::right),
                           json::required("hold_until", &R::hold_until), json::required("launches", &R::launches),
                           json::required("landings", &R::landings));
  }
  friend bool operator==(const FurnaceRun&, const FurnaceRun&) = default;
};

// Every field is required; next and wave are unsigned 8-bit, so each ranges 0 to 255.
struct DrillRun {
  EntityId id;
  std::uint8_t next = 0;  // the next threshold to cross
  std::uint32_t under_at = 0;
  std::uint32_t wave_at = 0;  // 0: no wave pending
  std::uint8_t wave = 0;
  static constexpr auto json_record() {
    using R = DrillRun;
    return json::record<R>("DrillRun", json::required("id", &R::id), json::required("next", &R::next),
                           json::required("under_at", &R::under_at), json::required("wave_at", &R::wave_at),
                           json::required("wave", &R::wave));
  }
  friend bool operator==(const DrillRun&, const DrillRun&) = default;
};

enum class ArmyRole : std::uint8_t { Soldier = 0, General = 1, Spectral = 2 };
// The names are listed in enumerator order, Soldier for 0 through Spectral for 2; a new role needs
// its name at the matching position and a larger UnitVariants count.
constexpr json::UnitVariants<3> json_variants(ArmyRole) { return {{"Soldier", "General", "Spectral"}}; }

struct ArmyMember {
  EntityId id;
  std::uint32_t group = 0;
  ArmyRole role = ArmyRole::Soldier;
  static constexpr auto json_record() {
    using R = ArmyMember;
    return json::record<R>("ArmyMember", json::required("id", &R::id), json::required("group", &R::group),
                           json::required("role", &R::role));
  }
  friend bool operator==(const ArmyMember&, const ArmyMember&) = default;
};

// taken is required and compared in order by operator==, so the same units taken in another order
// give an unequal run.
struct RingRun {
  EntityId id;
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  Vec2 at;
  std::uint32_t made = 0;
  std::vector<EntityId> taken;
  static constexpr auto json_record() {
    using R = RingRun;
    return json::record<R>("RingRun", json::required("id", &R::id), json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("level", &R::level),
                           json::required("at", &R::at), json::required("made", &R::made),
                           json::required("taken", &R::taken));
  }
  friend bool operator==(const RingRun&, const RingRun&) = default;
};

// Made where a unit that carries the rage ghost died.
struct RageGhostRun {
  // Unlike the other runs it holds no unit id, only the team, card, level and pos of the death;
  // ghost is optional, so a run can exist with no ghost entity.
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  Vec2 pos;
  std::uint32_t made = 0;
  std::optional<EntityId> ghost;
  std::uint32_t last_in = 0;
  static constexpr auto json_record() {
    using R = RageGhostRun;
    return json::record<R>("RageGhostRun", json::required("team", &R::team), json::required("card", &R::card).marked(row_mark::kCard),
                           json::required("level", &R::level), json::required("pos", &R::pos),
                           json::required("made", &R::made), json::optional("ghost", &R::ghost),
                           json::required("last_in", &R::last_in));
  }
  friend bool operator==(const RageGhostRun&, const RageGhostRun&) = default;
};

// A copy an evolved unit's hit earned, made at the end of the tick's Reap. `room` is whether
// the group had room for it at the hit.
struct EvoCopy {
  EntityId hitter;
  Vec2 pos;
  std::uint32_t group = 0;
  std::int32_t level = 0;
  std::uint16_t card = 0;
  Team team = Team::Blue;
  bool room = false;
};

using IdU32 = std::pair<EntityId, std::uint32_t>;
using IdI32 = std::pair<EntityId, std::int32_t>;
using IdU8 = std::pair<EntityId, std::uint8_t>;
using GroupHits = std::pair<std::uint32_t, std::uint32_t>;                       // group, hits landed
using SniperAmmo = std::tuple<EntityId, std::uint8_t, std::optional<EntityId>>;  // unit, shots left, lock
using SnipeLast = std::pair<EntityId, EntityId>;                                 // unit, its last aim

struct EvoBoard {
  std::vector<IdU32> members;
  std::vector<GroupHits> hits;
  // The one field is_empty ignores: a board with next_group at 7 and every list empty still
  // reports empty, yet it does not equal a default board, whose next_group is 0.
  std::uint32_t next_group = 0;
  std::vector<SniperAmmo> snipers;
  std::vector<IdI32> spears;
  std::vector<RamState> rams;
  std::vector<IdU32> rages;
  std::vector<IdU32> stages;
  std::vector<WindState> winds;
  std::vector<EntityId> attack_areas;
  // Counts are 8-bit per id, so each ranges 0 to 255.
  std::vector<IdU8> uppercut_counts;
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
  // Every list of the record empty (the group counter is no list).
  bool is_empty() const;
  // The writer leaves out rage_ghosts and snipe_last while they are empty.
  static constexpr auto json_record() {
    using R = EvoBoard;
    // A snapshot must carry members, hits, next_group and snipers; the other 24 fields are
    // declared defaulted.
    return json::record<R>(
        "EvoBoard", json::required("members", &R::members), json::required("hits", &R::hits),
        json::required("next_group", &R::next_group), json::required("snipers", &R::snipers),
        json::defaulted("spears", &R::spears), json::defaulted("rams", &R::rams), json::defaulted("rages", &R::rages),
        json::defaulted("stages", &R::stages), json::defaulted("winds", &R::winds),
        json::defaulted("attack_areas", &R::attack_areas), json::defaulted("uppercut_counts", &R::uppercut_counts),
        json::defaulted("uppercuts", &R::uppercuts), json::defaulted("souls", &R::souls),
        json::defaulted("witch_waves", &R::witch_waves), json::defaulted("cages", &R::cages),
        json::defaulted("freed", &R::freed), json::defaulted("spawn_gates", &R::spawn_gates),
        json::defaulted("volleys", &R::volleys), json::defaulted("nets", &R::nets),
        json::defaulted("poisons", &R::poisons), json::defaulted("furnaces", &R::furnaces),
        json::defaulted("drills", &R::drills), json::defaulted("armies", &R::armies),
        json::defaulted("barrel_drops", &R::barrel_drops), json::defaulted("first_hits", &R::first_hits),
        json::defaulted("rings", &R::rings), json::defaulted("rage_ghosts", &R::rage_ghosts).omitted_when_empty(),
        json::defaulted("snipe_last", &R::snipe_last).omitted_when_empty());
  }
  // Compares all 28 members in declaration order, each list element by element, so two boards
  // holding the same entries in another order are unequal.
  friend bool operator==(const EvoBoard&, const EvoBoard&) = default;
};

// Reads its fields from json_record instead of naming the lists, so it covers exactly the fields
// the record lists and no others.
inline bool EvoBoard::is_empty() const {
  // Made once, at compile time: the record is walked every tick.
  static constexpr auto record = json_record();
  bool empty = true;
  // fields.each calls the lambda once per field of the record, in the order the record lists them.
  record.fields.each([&](const auto& f) {
    // The requires-expression is decided at compile time for each field: every list takes part,
    // while next_group, a std::uint32_t, has no empty() and adds no code. Once empty turns false,
    // && skips the empty() calls of the fields still to be visited.
    if constexpr (requires { (this->*f.member).empty(); }) empty = empty && (this->*f.member).empty();
  });
  return empty;
}

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::RamState);
KOBRANT_JSON_RECORD_EXTERN(kobrant::WindState);
KOBRANT_JSON_RECORD_EXTERN(kobrant::UppercutRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::CageRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::NetRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::PoisonHit);
KOBRANT_JSON_RECORD_EXTERN(kobrant::PoisonRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::FurnaceRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::DrillRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::ArmyMember);
KOBRANT_JSON_RECORD_EXTERN(kobrant::RingRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::RageGhostRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::EvoBoard);
