/*
 * Plain value structs hold each ability's state while it runs, and each struct's json_record lists
 * its fields in member order, with the key each is saved under and how it may be absent. Members
 * are required, optional (every std::optional member uses optional or optional_may_end) or, in
 * WarpBoard, defaulted. Every field holding a card row, whether named card or form, carries the
 * row_mark::kCard mark. WarpBoard gathers the fifteen ability lists, while SlapBoard and
 * TauntBoard hold the slap and taunt state, nesting their runs' records. Each struct defaults
 * operator== to memberwise comparison, so element order inside every list counts.
 */
#pragma once
// The hero boards: the run state of the hero forms' abilities (the warp board's fifteen lists)
// and of the slap and taunt mechanics. The abilities own what the fields mean; these
// declarations fix their saved form.
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "state/records_shared.hpp"

namespace kobrant {

// All six fields are required, so a saved WarpRun always carries both unit handles and its arrived
// flag.
struct WarpRun {
  EntityId id;
  EntityId target;
  std::uint32_t made = 0;
  // Signed, unlike the unsigned made and moves counters beside it.
  std::int32_t step = 0;  // millitiles per tick toward the target
  std::uint32_t moves = 0;
  bool arrived = false;
  static constexpr auto json_record() {
    using R = WarpRun;
    return json::record<R>("WarpRun", json::required("id", &R::id), json::required("target", &R::target),
                           json::required("made", &R::made), json::required("step", &R::step),
                           json::required("moves", &R::moves), json::required("arrived", &R::arrived));
  }
  friend bool operator==(const WarpRun&, const WarpRun&) = default;
};

struct StrikeRun {
  EntityId id;
  std::uint32_t until = 0;
  // The only member allowed to be unset; id and until must always appear.
  std::optional<std::uint32_t> crown_from;
  static constexpr auto json_record() {
    using R = StrikeRun;
    return json::record<R>("StrikeRun", json::required("id", &R::id), json::required("until", &R::until),
                           json::optional("crown_from", &R::crown_from));
  }
  friend bool operator==(const StrikeRun&, const StrikeRun&) = default;
};

struct MagicRun {
  EntityId id;
  Team team = Team::Blue;
  // Marked as a card row, like every card field in these records.
  std::uint16_t card = 0;
  std::uint32_t made = 0;
  static constexpr auto json_record() {
    using R = MagicRun;
    return json::record<R>("MagicRun", json::required("id", &R::id), json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("made", &R::made));
  }
  friend bool operator==(const MagicRun&, const MagicRun&) = default;
};

struct SiegeRun {
  EntityId id;
  std::uint16_t form = 0;  // the row the hero turns back into
  std::uint32_t made = 0;
  static constexpr auto json_record() {
    using R = SiegeRun;
    // form holds a card row, so it takes the same kCard mark as the card fields, although its name
    // differs.
    return json::record<R>("SiegeRun", json::required("id", &R::id), json::required("form", &R::form).marked(row_mark::kCard),
                           json::required("made", &R::made));
  }
  friend bool operator==(const SiegeRun&, const SiegeRun&) = default;
};

struct RerollRun {
  EntityId id;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint32_t made = 0;
  // Left as std::nullopt before that and saved through json::optional, so a run saved early has no
  // start value.
  std::optional<Vec2> start;  // set when the first stretch ends
  static constexpr auto json_record() {
    using R = RerollRun;
    return json::record<R>("RerollRun", json::required("id", &R::id), json::required("card", &R::card).marked(row_mark::kCard),
                           json::required("level", &R::level), json::required("made", &R::made),
                           json::optional("start", &R::start));
  }
  friend bool operator==(const RerollRun&, const RerollRun&) = default;
};

struct TetherRun {
  // Two unit handles, both required, so a tether is always saved with both of its ends.
  EntityId doctor;
  EntityId monster;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint32_t first = 0;  // the tick of the first pulse
  static constexpr auto json_record() {
    using R = TetherRun;
    return json::record<R>("TetherRun", json::required("doctor", &R::doctor), json::required("monster", &R::monster),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("level", &R::level),
                           json::required("first", &R::first));
  }
  friend bool operator==(const TetherRun&, const TetherRun&) = default;
};

struct RampRun {
  EntityId id;
  // One byte, so the saved count ranges from 0 to 255.
  std::uint8_t count = 0;
  std::int32_t grace_ms = 0;
  Vec2 at;
  static constexpr auto json_record() {
    using R = RampRun;
    return json::record<R>("RampRun", json::required("id", &R::id), json::required("count", &R::count),
                           json::required("grace_ms", &R::grace_ms), json::required("at", &R::at));
  }
  friend bool operator==(const RampRun&, const RampRun&) = default;
};

// No unit handle is required here: the run is saved with its team and card row, and guard may be
// unset, so a GuardRun can be saved with no guard unit at all.
struct GuardRun {
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint32_t made = 0;
  Vec2 from;
  std::optional<EntityId> guard;
  std::uint32_t born = 0;
  std::optional<std::uint32_t> arrived;
  // Kept in its stored order; two runs whose hit lists hold the same handles in a different order
  // compare unequal.
  std::vector<EntityId> hit;
  static constexpr auto json_record() {
    using R = GuardRun;
    return json::record<R>("GuardRun", json::required("team", &R::team), json::required("card", &R::card).marked(row_mark::kCard),
                           json::required("level", &R::level), json::required("made", &R::made),
                           json::required("from", &R::from), json::optional("guard", &R::guard),
                           json::required("born", &R::born), json::optional("arrived", &R::arrived),
                           json::required("hit", &R::hit));
  }
  friend bool operator==(const GuardRun&, const GuardRun&) = default;
};

struct FlagRun {
  EntityId id;
  std::uint16_t form = 0;
  std::uint32_t made = 0;
  // trigger is the one optional member; form and made are always written.
  std::optional<std::uint32_t> trigger;
  static constexpr auto json_record() {
    using R = FlagRun;
    return json::record<R>("FlagRun", json::required("id", &R::id), json::required("form", &R::form).marked(row_mark::kCard),
                           json::required("made", &R::made), json::optional("trigger", &R::trigger));
  }
  friend bool operator==(const FlagRun&, const FlagRun&) = default;
};

// When a side last played a card row: side, card row, tick.
using FlagPlay = std::tuple<Team, std::uint16_t, std::uint32_t>;

struct DismountRun {
  EntityId id;
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::uint32_t made = 0;
  Vec2 at;
  std::optional<EntityId> mount;
  // An optional bool has three saved states: unset, false or true. It is read through
  // optional_may_end, the form BuffSlot uses for its source, so it may also be absent from the end
  // of the array form.
  std::optional<bool> mount_due;
  static constexpr auto json_record() {
    using R = DismountRun;
    return json::record<R>("DismountRun", json::required("id", &R::id), json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("made", &R::made),
                           json::required("at", &R::at), json::optional("mount", &R::mount),
                           json::optional_may_end("mount_due", &R::mount_due));
  }
  friend bool operator==(const DismountRun&, const DismountRun&) = default;
};

// tomb and monster are both required handles, while the two optional ticks, pressed and tomb_gone,
// may each be set or unset on their own.
struct TombRun {
  Team team = Team::Blue;
  std::uint16_t form = 0;
  EntityId tomb;
  EntityId monster;
  std::uint32_t made = 0;
  std::optional<std::uint32_t> pressed;
  std::optional<std::uint32_t> tomb_gone;
  bool reset = false;
  static constexpr auto json_record() {
    using R = TombRun;
    return json::record<R>("TombRun", json::required("team", &R::team), json::required("form", &R::form).marked(row_mark::kCard),
                           json::required("tomb", &R::tomb), json::required("monster", &R::monster),
                           json::required("made", &R::made), json::optional("pressed", &R::pressed),
                           json::optional("tomb_gone", &R::tomb_gone), json::required("reset", &R::reset));
  }
  friend bool operator==(const TombRun&, const TombRun&) = default;
};

struct LaneRun {
  EntityId id;
  std::uint32_t made = 0;
  static constexpr auto json_record() {
    // The smallest run: a unit handle and one counter, both required.
    return json::record<LaneRun>("LaneRun", json::required("id", &LaneRun::id), json::required("made", &LaneRun::made));
  }
  friend bool operator==(const LaneRun&, const LaneRun&) = default;
};

// The souls a unit has collected before its ability fires.
struct SoulKing {
  EntityId id;
  std::int32_t souls = 0;
  static constexpr auto json_record() {
    return json::record<SoulKing>("SoulKing", json::required("id", &SoulKing::id),
                                  json::required("souls", &SoulKing::souls));
  }
  friend bool operator==(const SoulKing&, const SoulKing&) = default;
};

struct SoulRun {
  EntityId id;
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint32_t made = 0;
  Vec2 at;
  std::int32_t count = 0;
  std::int32_t done = 0;
  // One byte per entry, so each value in order lies between 0 and 255.
  std::vector<std::uint8_t> order;
  static constexpr auto json_record() {
    using R = SoulRun;
    return json::record<R>("SoulRun", json::required("id", &R::id), json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("level", &R::level),
                           json::required("made", &R::made), json::required("at", &R::at),
                           json::required("count", &R::count), json::required("done", &R::done),
                           json::required("order", &R::order));
  }
  friend bool operator==(const SoulRun&, const SoulRun&) = default;
};

// Each list is a separate std::vector of one run type. Adding a list here also needs an entry in
// json_record below, or the list is never saved.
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
  // FlagPlay is a bare tuple with no record of its own, so its card-row mark is placed on this
  // whole list in json_record. The middle element is the card row.
  std::vector<FlagPlay> flag_plays;
  std::vector<DismountRun> dismounts;
  std::vector<TombRun> tombs;
  std::vector<LaneRun> lanes;
  std::vector<SoulKing> souls;
  std::vector<SoulRun> soul_runs;
  // The writer leaves out every list but runs and strikes while it is empty.
  static constexpr auto json_record() {
    using R = WarpBoard;
    // runs and strikes are required and so always written, even while empty. The others are
    // defaulted, so a key left out on writing can be absent when read and the list keeps its empty
    // default. A board holding just one magic run is therefore saved with the keys runs, strikes
    // and magic only.
    return json::record<R>("WarpBoard", json::required("runs", &R::runs), json::required("strikes", &R::strikes),
                           json::defaulted("magic", &R::magic).omitted_when_empty(),
                           json::defaulted("sieges", &R::sieges).omitted_when_empty(),
                           json::defaulted("rerolls", &R::rerolls).omitted_when_empty(),
                           json::defaulted("tethers", &R::tethers).omitted_when_empty(),
                           json::defaulted("ramps", &R::ramps).omitted_when_empty(),
                           json::defaulted("guards", &R::guards).omitted_when_empty(),
                           json::defaulted("flags", &R::flags).omitted_when_empty(),
                           json::defaulted("flag_plays", &R::flag_plays).omitted_when_empty().marked(row_mark::kCard),
                           json::defaulted("dismounts", &R::dismounts).omitted_when_empty(),
                           json::defaulted("tombs", &R::tombs).omitted_when_empty(),
                           json::defaulted("lanes", &R::lanes).omitted_when_empty(),
                           json::defaulted("souls", &R::souls).omitted_when_empty(),
                           json::defaulted("soul_runs", &R::soul_runs).omitted_when_empty());
  }
  friend bool operator==(const WarpBoard&, const WarpBoard&) = default;
};

// phase is a plain byte rather than one of the enums saved by variant name, so it is saved as its
// number, and 0 to 3 is the range its comment gives.
struct SlapRun {
  EntityId id;
  std::uint8_t phase = 0;  // 0 looking, 1 the delay before the slap, 2 sliding, 3 a pause
  std::optional<EntityId> target;
  std::uint32_t mark = 0;
  // Signed so that -1 fits; it stays at its default 0 until the strike.
  std::int32_t dir = 0;  // -1 or +1 once the slap strikes
  // Kept in stored order and compared by operator== element by element.
  std::vector<EntityId> tried;
  static constexpr auto json_record() {
    using R = SlapRun;
    return json::record<R>("SlapRun", json::required("id", &R::id), json::required("phase", &R::phase),
                           json::optional("target", &R::target), json::required("mark", &R::mark),
                           json::required("dir", &R::dir), json::required("tried", &R::tried));
  }
  friend bool operator==(const SlapRun&, const SlapRun&) = default;
};

struct SlapBoard {
  std::vector<SlapRun> runs;
  // A single required list, written even while no slap is running.
  static constexpr auto json_record() { return json::record<SlapBoard>("SlapBoard", json::required("runs", &SlapBoard::runs)); }
  friend bool operator==(const SlapBoard&, const SlapBoard&) = default;
};

// One taunt area.
struct TauntRun {
  // The unit behind the area, held as a full EntityId with index and generation.
  EntityId by;
  std::uint32_t made = 0;
  std::vector<EntityId> taken;
  static constexpr auto json_record() {
    using R = TauntRun;
    return json::record<R>("TauntRun", json::required("by", &R::by), json::required("made", &R::made),
                           json::required("taken", &R::taken));
  }
  friend bool operator==(const TauntRun&, const TauntRun&) = default;
};

// One unit held by a taunt.
struct Taunted {
  EntityId victim;
  EntityId by;
  // Holds while the tick is below until: with until set to 300, the taunt still holds on tick 299
  // and no longer on tick 300.
  std::uint32_t until = 0;  // the first tick it no longer holds
  static constexpr auto json_record() {
    using R = Taunted;
    return json::record<R>("Taunted", json::required("victim", &R::victim), json::required("by", &R::by),
                           json::required("until", &R::until));
  }
  friend bool operator==(const Taunted&, const Taunted&) = default;
};

struct TauntBoard {
  std::vector<TauntRun> areas;
  std::vector<Taunted> taunted;
  static constexpr auto json_record() {
    // Both lists are required, so each key is written even while its list is empty, unlike most
    // WarpBoard lists.
    return json::record<TauntBoard>("TauntBoard", json::required("areas", &TauntBoard::areas),
                                    json::required("taunted", &TauntBoard::taunted));
  }
  friend bool operator==(const TauntBoard&, const TauntBoard&) = default;
};

}  // namespace kobrant

// One line for each of the twenty structs declared above. FlagPlay, a tuple alias with no record
// of its own, has none.
KOBRANT_JSON_RECORD_EXTERN(kobrant::WarpRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::StrikeRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::MagicRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::SiegeRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::RerollRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::TetherRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::RampRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::GuardRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::FlagRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::DismountRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::TombRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::LaneRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::SoulKing);
KOBRANT_JSON_RECORD_EXTERN(kobrant::SoulRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::WarpBoard);
KOBRANT_JSON_RECORD_EXTERN(kobrant::SlapRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::SlapBoard);
KOBRANT_JSON_RECORD_EXTERN(kobrant::TauntRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Taunted);
KOBRANT_JSON_RECORD_EXTERN(kobrant::TauntBoard);
