#pragma once
// One configured engine as the Python class sees it: the card database, the catalogue and the
// tables derived from it, the object's own calibration and options, the levels, the tower-slot
// mapping, the command delay and the running battle. Pure C++; the binding layer wraps it.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "card/card_db.hpp"
#include "json/value.hpp"
#include "state/battle_state.hpp"
#include "calib/calib_shipped.hpp"
#include "state/reset.hpp"

namespace kobrant {

using SlotOfK = std::array<std::array<std::int32_t, 3>, 2>;

// A refusal of construction, with the exception kind the caller raises.
struct BattleBuildError {
  enum Kind : std::uint8_t { Value, Runtime };
  Kind kind = Value;
  std::string message;
};

struct BattleBuildArgs {
  std::optional<std::vector<std::string>> card_names;
  SlotOfK slot_of_k{};
  std::optional<std::string> path_search;
  std::optional<std::string> ground_y_clamp;
  std::optional<std::string> ground_deploy_point;
  std::optional<std::map<std::string, std::string>> calibration_overrides;
  std::optional<std::string> death_spawn_pushback;
  std::optional<std::int32_t> level;
  std::optional<std::int32_t> tower_level;
  std::optional<std::string> tap_snap;
};

// One delayed command that ran (or was dropped) during the last step.
struct StepCommandRun {
  std::uint32_t tick = 0;
  std::uint8_t team = 0;
  bool ability = false;
  std::int64_t what = 0;
  std::uint8_t reason = 0;
};

// A command as step receives it, and its result.
struct StepCommand {
  std::int64_t team = 0;
  std::int64_t slot = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct StepResult {
  std::int32_t card_id = -1;
  std::uint8_t reason = 0;
  std::uint32_t tick = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The unit type names of the card table in sorted order, and each card row's index among them
// (-1 for a spell).
struct UnitTypes {
  std::vector<std::string> names;
  std::vector<std::int32_t> of_row;
};

class BattleObject {
 public:
  std::shared_ptr<const CardDb> db;
  std::shared_ptr<const CoreCards> cards;  // the battle core's view of db
  std::vector<CardRow> catalogue;
  std::vector<std::int32_t> catalogue_id_of_row;
  std::shared_ptr<const UnitTypes> unit_types;  // shared by every object of the process
  std::vector<StepCommandRun> step_log;
  std::optional<Calib> own_calib;
  std::unique_ptr<BattleState> state;
  std::optional<std::int32_t> level;
  std::optional<std::int32_t> tower_level;
  SlotOfK slot_of_k{};
  std::vector<std::pair<std::string, json::Value>> overrides;
  std::array<std::uint32_t, 2> command_delay_ticks{};
  CalibOptions options;

  static std::expected<BattleObject, BattleBuildError> build(const BattleBuildArgs& args);

  std::int32_t card_level() const;
  std::int32_t tower_level_value() const;

  // The catalogue id of a card row, -1 for none or a row beyond the table.
  std::int32_t catalogue_id(std::uint16_t row) const {
    return row < catalogue_id_of_row.size() ? catalogue_id_of_row[row] : -1;
  }

  // Stores the command delay per side, or refuses one a battle of this object could not count
  // to the end of (the delay is copied into the battles that later resets start).
  std::expected<void, std::string> set_command_delay(std::uint32_t blue, std::uint32_t red);

  // Reset: installs the new battle and empties the step log, or returns the refusal.
  std::expected<void, std::string> reset(const ResetArgs& args);

  // The command phase of a step (results in input order); an accepted command refused when
  // applied is the message of the RuntimeError. Runs no tick.
  std::expected<std::vector<StepResult>, std::string> step_commands(const std::vector<StepCommand>& commands);
  // Up to `ticks` ticks, stopping once the outcome is decided, a creation counter passes the
  // step limit or the battle no longer counts to its end; fills `log` with the delayed commands
  // the ticks ran. Touches nothing but the battle state and `log`. `judge_clock`: whether the step
  // is near the clock's end (`near_clock_end`), when each tick is judged against it.
  void run_ticks(std::uint32_t ticks, std::vector<StepCommandRun>& log, bool judge_clock);
  void run_ticks(std::uint32_t ticks, std::vector<StepCommandRun>& log) {
    run_ticks(ticks, log, near_clock_end(ticks));
  }

  // A copy of the battle, kept through a step that starts with a creation counter past
  // kKeepCounterLimit, so that the step that would carry one past the step limit is refused
  // whole; none otherwise.
  std::unique_ptr<BattleState> keep_near_counter_limit() const;
  // "{column} {count} is beyond {limit}" for the first creation counter past the step limit.
  std::optional<std::string> counter_past_limit() const;
  // Puts the kept battle back after a step that passed the limit, and gives the refusal.
  std::string step_refused(std::unique_ptr<BattleState>& kept, const std::string& past);

  // Whether a step of `ticks` ticks could take the battle to a tick from which it no longer
  // counts to its end: only heals of crown towers can, with the clock near its end.
  bool near_clock_end(std::uint32_t ticks) const;
  // A copy of the battle, kept through such a step so that it is refused whole; none otherwise.
  std::unique_ptr<BattleState> keep_near_clock_end(std::uint32_t ticks) const;
  // "tick {tick} is beyond {bound}, ..." when the battle no longer counts to its end.
  std::optional<std::string> clock_past_end() const;
  // Puts the kept battle back after a step that took the battle past its end, and gives the refusal.
  std::string clock_refused(std::unique_ptr<BattleState>& kept, const std::string& past);
};


// The 136 names that open the default catalogue, in order.
extern const std::array<const char*, 136> kCanonicalCardOrder;

}  // namespace kobrant
