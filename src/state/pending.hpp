#pragma once
// Work queued for a later moment of the battle: units waiting for the Spawn phase, and player
// commands waiting out their side's command delay, with the log of those the tick ran.
#include <cstdint>
#include <optional>
#include <variant>

#include "entity/entity_id.hpp"
#include "entity/enums.hpp"
#include "fixed/vec2.hpp"
#include "state/records_shared.hpp"

namespace kobrant {

inline constexpr std::uint16_t kNoCard = 0xFFFF;

// A unit waiting to be created; the field order is the saved order.
struct PendingSpawn {
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  Vec2 pos;
  std::optional<std::int32_t> deploy_ms;  // absent keeps the card's own deploy time
  std::optional<EntityId> owner;          // becomes spawned_by
  std::uint16_t source = kNoCard;
  std::int32_t stagger_ms = 0;
  Vec2 slide_centre;
  std::int32_t slide_radius = 0;
  std::uint8_t slide_ticks = 0;
  Vec2 slide_end;
  bool acquire_delay = false;
  bool first_update = false;
  std::optional<Vec2> facing;
  std::optional<std::int32_t> summon_x;
  bool morph_birth = false;
  bool cloned = false;
  bool action_made = false;
  // The first six must be given (deploy_ms and owner as null for none); the rest default.
  static constexpr auto json_record() {
    using R = PendingSpawn;
    return json::record<R>(
        "PendingSpawn", json::required("team", &R::team), json::required("card", &R::card).marked(row_mark::kCard),
        json::required("level", &R::level), json::required("pos", &R::pos), json::optional("deploy_ms", &R::deploy_ms),
        json::optional("owner", &R::owner), json::defaulted("source", &R::source).marked(row_mark::kCardOrNone),
        json::defaulted("stagger_ms", &R::stagger_ms), json::defaulted("slide_centre", &R::slide_centre),
        json::defaulted("slide_radius", &R::slide_radius), json::defaulted("slide_ticks", &R::slide_ticks),
        json::defaulted("slide_end", &R::slide_end), json::defaulted("acquire_delay", &R::acquire_delay),
        json::defaulted("first_update", &R::first_update), json::optional_may_end("facing", &R::facing),
        json::optional_may_end("summon_x", &R::summon_x), json::defaulted("morph_birth", &R::morph_birth),
        json::defaulted("cloned", &R::cloned), json::defaulted("action_made", &R::action_made));
  }
  friend bool operator==(const PendingSpawn&, const PendingSpawn&) = default;
};

// A play of a hand card at a tapped point.
struct DeployCommand {
  std::uint16_t card = 0;
  Vec2 pos;
  static constexpr auto json_record() {
    return json::struct_variant<DeployCommand>("CommandKind::Deploy", json::required("card", &DeployCommand::card).marked(row_mark::kCard),
                                               json::required("pos", &DeployCommand::pos));
  }
  friend bool operator==(const DeployCommand&, const DeployCommand&) = default;
};
// A press of an ability button, 0-based.
struct AbilityCommand {
  std::uint64_t button = 0;
  static constexpr auto json_record() {
    return json::struct_variant<AbilityCommand>(
        "CommandKind::Ability", json::required("button", &AbilityCommand::button).with_type_name("usize"));
  }
  friend bool operator==(const AbilityCommand&, const AbilityCommand&) = default;
};
using CommandKind = std::variant<DeployCommand, AbilityCommand>;

// An accepted command waiting for its due tick.
struct PendingCommand {
  Team team = Team::Blue;
  std::uint32_t accepted = 0;
  std::uint32_t due = 0;
  std::int32_t cost = 0;
  CommandKind kind;
  static constexpr auto json_record() {
    using R = PendingCommand;
    return json::record<R>("PendingCommand", json::required("team", &R::team), json::required("accepted", &R::accepted),
                           json::required("due", &R::due), json::required("cost", &R::cost),
                           json::required("kind", &R::kind));
  }
  friend bool operator==(const PendingCommand&, const PendingCommand&) = default;
};

// Why a command did not run, as its reason code in the deploy reasons; NotInHand is reported
// as ENGINE_ERROR, the board clear of the hp-drain tie-break as GAME_OVER.
enum class RunRefusal : std::uint8_t { NotInHand = 12, GameOver = 10 };

// Which routine ran a delayed command.
enum class RunRoutine : std::uint8_t { Play = 0, Press = 1 };

struct CommandRun {
  bool ok = false;
  // On success: the two values the routine returns (for a play, where the card went down).
  std::int32_t a = 0;
  std::int32_t b = 0;
  RunRoutine routine = RunRoutine::Play;
  // On refusal: its reason code.
  std::uint8_t reason = 0;
  PendingCommand command;
  friend bool operator==(const CommandRun&, const CommandRun&) = default;
};

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::PendingSpawn);
KOBRANT_JSON_RECORD_EXTERN(kobrant::DeployCommand);
KOBRANT_JSON_RECORD_EXTERN(kobrant::AbilityCommand);
KOBRANT_JSON_RECORD_EXTERN(kobrant::PendingCommand);
