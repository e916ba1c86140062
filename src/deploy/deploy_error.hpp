#pragma once
// Why a play or a press is refused, and the records the deploy path answers with. A refusal is
// a value; the Python surface sees it as one reason code of DEPLOY_REASONS.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "arena/arena.hpp"
#include "entity/entity_id.hpp"
#include "fixed/debug_text.hpp"
#include "fixed/rect.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

// The variants in declaration order.
enum class DeployErrorKind : std::uint8_t {
  GameOver = 0,
  TooEarly,
  UnknownCard,
  UnsupportedCard,
  NotInHand,
  BadSlot,
  EmptySlot,
  NotEnoughElixir,
  OutOfArena,
  Water,
  NoDeploy,
  OutOfTerritory,
  Occupied,
  InvalidLevel,
  NothingToMirror,
  NoHero,
  AbilityNotReady,
  AbilitySpent,
  CardPending,
};

// The reason codes, index = code.
inline constexpr std::array<std::string_view, 19> kDeployReasons = {
    "OK",           "BAD_TEAM",      "BAD_SLOT",         "EMPTY_SLOT",        "NOT_ENOUGH_ELIXIR",
    "OUT_OF_ARENA", "WATER",         "NO_DEPLOY",        "OUT_OF_TERRITORY",  "OCCUPIED",
    "GAME_OVER",    "DUPLICATE_TEAM", "ENGINE_ERROR",    "TOO_EARLY",         "NOTHING_TO_MIRROR",
    "NO_HERO",      "ABILITY_NOT_READY", "ABILITY_SPENT", "CARD_PENDING"};

inline constexpr std::uint8_t kReasonOk = 0;
inline constexpr std::uint8_t kReasonBadTeam = 1;
inline constexpr std::uint8_t kReasonBadSlot = 2;
inline constexpr std::uint8_t kReasonGameOver = 10;
inline constexpr std::uint8_t kReasonDuplicateTeam = 11;

// One refusal: its variant and the payload that variant carries (the rest stays empty).
struct DeployError {
  DeployErrorKind kind = DeployErrorKind::GameOver;
  std::uint32_t tick = 0;   // TooEarly
  std::uint32_t until = 0;  // TooEarly
  std::int32_t have = 0;    // NotEnoughElixir
  std::int32_t need = 0;    // NotEnoughElixir
  std::string text;         // UnknownCard, UnsupportedCard (the name), InvalidLevel
  std::string reason;       // UnsupportedCard

  friend bool operator==(const DeployError&, const DeployError&) = default;

  static DeployError of(DeployErrorKind k) {
    DeployError e;
    e.kind = k;
    return e;
  }
  static DeployError too_early(std::uint32_t tick, std::uint32_t until);
  static DeployError not_enough_elixir(std::int32_t have, std::int32_t need);
  static DeployError unknown_card(std::string name);
  static DeployError unsupported_card(std::string name, std::string reason);
  static DeployError invalid_level(std::string message);
  // The zone refusals: OutOfArena, Water, NoDeploy, OutOfTerritory.
  static DeployError of_zone(Zone zone);
};

// Each variant prints its payload: Water, TooEarly { tick: 3, until: 9 }, UnknownCard("X").
template <>
struct dbg::Decl<DeployError> {
  using R = DeployError;
  static constexpr auto value = dbg::tagged(
      &R::kind, dbg::unit<R>("GameOver"),
      dbg::record<R>("TooEarly", KOBRANT_DEBUG_FIELD(tick), KOBRANT_DEBUG_FIELD(until)),
      dbg::tuple("UnknownCard", &R::text), dbg::tuple("UnsupportedCard", &R::text, &R::reason),
      dbg::unit<R>("NotInHand"), dbg::unit<R>("BadSlot"), dbg::unit<R>("EmptySlot"),
      dbg::record<R>("NotEnoughElixir", KOBRANT_DEBUG_FIELD(have), KOBRANT_DEBUG_FIELD(need)),
      dbg::unit<R>("OutOfArena"), dbg::unit<R>("Water"), dbg::unit<R>("NoDeploy"), dbg::unit<R>("OutOfTerritory"),
      dbg::unit<R>("Occupied"), dbg::tuple("InvalidLevel", &R::text), dbg::unit<R>("NothingToMirror"),
      dbg::unit<R>("NoHero"), dbg::unit<R>("AbilityNotReady"), dbg::unit<R>("AbilitySpent"),
      dbg::unit<R>("CardPending"));
};

// The DEPLOY_REASONS code of a refusal.
std::uint8_t reason_code(const DeployError& e);
// The debug text of the refusal, as the messages quote it.
std::string debug_text(const DeployError& e);

// What a hand slot plays now.
struct PlayResolution {
  std::int32_t level = 0;
  std::int32_t cost = 0;      // whole elixir debited
  std::uint16_t hand_card = 0;
  std::uint16_t card = 0;     // what goes down: a Mirror's copy, a variant's form, an evolved or hero form
  friend bool operator==(const PlayResolution&, const PlayResolution&) = default;
};

// How the card that goes down is judged.
struct DeployRule {
  Territory territory = Territory::EnemyTowerRects;
  bool blocked_by_buildings = false;  // a tap on a building's or crown tower's footprint is Occupied
  friend bool operator==(const DeployRule&, const DeployRule&) = default;
};

// Where a building stands and the tile box it takes.
struct BuildingPlacement {
  Vec2 centre;
  Rect box;
  friend bool operator==(const BuildingPlacement&, const BuildingPlacement&) = default;
};

// One of a side's ability buttons.
struct AbilityButton {
  bool live = false;
  EntityId unit;
  std::int32_t cost = 0;
  std::uint32_t recharge_ticks = 0;
  std::uint16_t card = 0;
  std::uint16_t form = 0;
  bool press_ok = false;
  bool used_up = false;
  std::uint8_t repeat = 0;
  friend bool operator==(const AbilityButton&, const AbilityButton&) = default;
};

}  // namespace kobrant
