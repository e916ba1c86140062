#pragma once
// Per-unit runs the battle state holds directly (hero entries, dash chains, throws, spins,
// lifts, quests, falls), the knock-ladder requests and the saved short form of the 16.402 path
// grid. The mechanics own what the fields mean; these declarations fix their saved form.
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "state/records_shared.hpp"

namespace kobrant {

// One entry per hero unit made, both sides in one list, in the order made.
struct HeroUnit {
  EntityId id;
  bool spent = false;
  bool casting = false;
  std::uint32_t recharge_at = 0;
  std::uint8_t uses = 0;  // held at 255
  bool superseded = false;
  static constexpr auto json_record() {
    using R = HeroUnit;
    return json::record<R>("HeroUnit", json::required("id", &R::id), json::required("spent", &R::spent),
                           json::defaulted("casting", &R::casting), json::defaulted("recharge_at", &R::recharge_at),
                           json::defaulted("uses", &R::uses), json::defaulted("superseded", &R::superseded));
  }
  friend bool operator==(const HeroUnit&, const HeroUnit&) = default;
};

enum class ChainPhase : std::uint8_t { Seek = 0, Aim = 1, Dash = 2, Landed = 3, Poise = 4 };
constexpr json::UnitVariants<5> json_variants(ChainPhase) { return {{"Seek", "Aim", "Dash", "Landed", "Poise"}}; }

// A champion's dash chain from target to target.
struct ChainRun {
  EntityId id;
  ChainPhase phase = ChainPhase::Seek;
  std::uint32_t mark = 0;  // the tick the run entered its phase
  std::optional<EntityId> target;
  std::vector<EntityId> hit;  // in landing order
  std::int32_t left = 0;
  std::optional<Vec2> aim;
  static constexpr auto json_record() {
    using R = ChainRun;
    return json::record<R>("ChainRun", json::required("id", &R::id), json::required("phase", &R::phase),
                           json::required("mark", &R::mark), json::optional("target", &R::target),
                           json::required("hit", &R::hit), json::required("left", &R::left),
                           json::optional_may_end("aim", &R::aim));
  }
  friend bool operator==(const ChainRun&, const ChainRun&) = default;
};

// A unit thrown by a hero's ability, from the seek tick until it is put down.
struct ThrowRun {
  EntityId hero;
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint32_t seek_at = 0;
  std::optional<EntityId> target;
  std::uint32_t appear_at = 0;
  bool flying = false;
  Vec2 pos;
  Vec2 aim;
  Vec2 frac;
  std::uint32_t moves = 0;
  static constexpr auto json_record() {
    using R = ThrowRun;
    return json::record<R>("ThrowRun", json::required("hero", &R::hero), json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard), json::required("level", &R::level),
                           json::required("seek_at", &R::seek_at), json::optional("target", &R::target),
                           json::required("appear_at", &R::appear_at), json::required("flying", &R::flying),
                           json::required("pos", &R::pos), json::required("aim", &R::aim),
                           json::required("frac", &R::frac), json::required("moves", &R::moves));
  }
  friend bool operator==(const ThrowRun&, const ThrowRun&) = default;
};

struct SpinRun {
  EntityId id;
  std::uint32_t fired = 0;
  bool pending = false;
  std::optional<std::uint32_t> began;
  bool chaining = false;
  std::optional<EntityId> target;
  std::vector<EntityId> reached;
  std::int32_t left = 0;
  std::uint32_t blows = 0;
  static constexpr auto json_record() {
    using R = SpinRun;
    return json::record<R>("SpinRun", json::required("id", &R::id), json::required("fired", &R::fired),
                           json::required("pending", &R::pending), json::optional("began", &R::began),
                           json::required("chaining", &R::chaining), json::optional("target", &R::target),
                           json::required("reached", &R::reached), json::required("left", &R::left),
                           json::required("blows", &R::blows));
  }
  friend bool operator==(const SpinRun&, const SpinRun&) = default;
};

struct LiftRun {
  EntityId id;
  std::uint32_t fired = 0;
  std::uint16_t ground = 0;  // the card row of the unit's ground form
  static constexpr auto json_record() {
    using R = LiftRun;
    return json::record<R>("LiftRun", json::required("id", &R::id), json::required("fired", &R::fired),
                           json::required("ground", &R::ground).marked(row_mark::kCard));
  }
  friend bool operator==(const LiftRun&, const LiftRun&) = default;
};

struct QuestRun {
  EntityId id;
  std::uint32_t born = 0;
  std::int32_t filled_ms = 0;
  std::int32_t stack = 0;
  std::int32_t resets = 0;
  bool stopped = false;
  static constexpr auto json_record() {
    using R = QuestRun;
    return json::record<R>("QuestRun", json::required("id", &R::id), json::required("born", &R::born),
                           json::required("filled_ms", &R::filled_ms), json::required("stack", &R::stack),
                           json::required("resets", &R::resets), json::required("stopped", &R::stopped));
  }
  friend bool operator==(const QuestRun&, const QuestRun&) = default;
};

struct FallRun {
  EntityId id;
  std::uint16_t card = 0;
  std::optional<std::uint32_t> land_at;  // null until the fall is triggered
  static constexpr auto json_record() {
    using R = FallRun;
    return json::record<R>("FallRun", json::required("id", &R::id),
                           json::required("card", &R::card).marked(row_mark::kCard),
                           json::optional("land_at", &R::land_at));
  }
  friend bool operator==(const FallRun&, const FallRun&) = default;
};

// A knock-ladder path request: unit, flag, the building to ignore.
using LadderAsk = std::tuple<EntityId, bool, std::optional<EntityId>>;

// A building's occlusion box on the path grid, in native units (millitiles).
struct Occluder {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t r = 0;  // half-width
  static constexpr auto json_record() {
    using R = Occluder;
    return json::record<R>("Occluder", json::required("x", &R::x), json::required("y", &R::y), json::required("r", &R::r));
  }
  friend bool operator==(const Occluder&, const Occluder&) = default;
};

// The saved short form of the 16.402 path grid: what the arena and the calibration cannot give back.
struct GridSaved {
  // The building-set digests, Blue's first, the current occlusion was stamped for.
  std::array<std::uint32_t, 2> epochs{0xFFFFFFFFu, 0xFFFFFFFFu};
  std::optional<std::vector<Occluder>> cur;
  std::optional<std::vector<Occluder>> prev;
  static constexpr auto json_record() {
    using R = GridSaved;
    return json::record<R>("GridSaved", json::required("epochs", &R::epochs), json::optional("cur", &R::cur),
                           json::optional("prev", &R::prev));
  }
  friend bool operator==(const GridSaved&, const GridSaved&) = default;
};

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::HeroUnit);
KOBRANT_JSON_RECORD_EXTERN(kobrant::ChainRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::ThrowRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::SpinRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::LiftRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::QuestRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::FallRun);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Occluder);
KOBRANT_JSON_RECORD_EXTERN(kobrant::GridSaved);
