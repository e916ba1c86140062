// The command phase and the ticks of a step.
#include <algorithm>
#include <string>
#include <utility>

#include "fixed/error.hpp"
#include "battle/battle_object.hpp"
#include "battle/battle_object_deploy.hpp"

namespace kobrant {

namespace {

// Maps a command to a catalogue id, or -1. Slots 0 to 3 read the hand card and slots 4 to 6 read
// the ability button's card. For example, slot 5 is button 1, which gives -1 when the side has
// only one ability row. A bad team or a negative slot also gives -1.
std::int32_t command_card_id(const BattleObject& obj, const BattleState& st, const StepCommand& c) {
  if ((c.team != 0 && c.team != 1) || c.slot < 0) return -1;
  const Team team = static_cast<Team>(c.team);
  if (c.slot >= 4 && c.slot <= 6) {
    const auto rows = ability_rows(st, team);
    const auto button = static_cast<std::size_t>(c.slot - 4);
    return button < rows.size() ? obj.catalogue_id(rows[button].card) : -1;
  }
  if (c.slot <= 3) {
    const auto& hand = st.players[static_cast<std::size_t>(c.team)].hand;
    const auto k = static_cast<std::size_t>(c.slot);
    // A slot past the hand's end, or one holding kEmptyHandSlot, has no card to report.
    if (k >= hand.size() || hand[k] == kEmptyHandSlot) return -1;
    return obj.catalogue_id(hand[k]);
  }
  return -1;
}

}  // namespace

// Works in three passes. First every command gets its card id, reason code, the current tick and
// its requested point. Then at most one zero-reason command is kept per side. Finally the kept
// commands are applied in team order. Results stay in input order whatever order the commands are
// applied in.
std::expected<std::vector<StepResult>, std::string> BattleObject::step_commands(
    const std::vector<StepCommand>& commands) {
  if (!state) internal_failure("step without a battle");
  BattleState& st = *state;
  // No battle is left past the step limit; one that were would answer but create no more.
  if (auto past = counter_past_limit())
    return std::unexpected(*past + ": a battle creates no more units past that count");
  std::vector<StepResult> out;
  out.reserve(commands.size());
  // Each result starts with the requested point; only applied commands have it replaced below.
  for (const StepCommand& c : commands)
    out.push_back(StepResult{command_card_id(*this, st, c), command_reason(st, c.team, c.slot, c.x, c.y), st.tick,
                             c.x, c.y});
  // At most one command per side; later acceptable ones of the same side are duplicates.
  std::array<bool, 2> taken{};
  std::vector<std::size_t> accepted;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Only zero-reason commands compete. For example, with two acceptable commands from team 0,
    // the first keeps reason 0 and the second becomes 11.
    if (out[i].reason != 0) continue;
    // Indexing the two-entry array relies on a zero reason meaning the team is 0 or 1.
    const auto t = static_cast<std::size_t>(commands[i].team);
    if (taken[t]) {
      out[i].reason = 11;
      continue;
    }
    taken[t] = true;
    accepted.push_back(i);
  }
  // Each side has at most one accepted command, so this ordering runs team 0's command before team
  // 1's.
  std::stable_sort(accepted.begin(), accepted.end(), [&](std::size_t a, std::size_t b) {
    if (commands[a].team != commands[b].team) return commands[a].team < commands[b].team;
    return commands[a].slot < commands[b].slot;
  });
  for (std::size_t i : accepted) {
    const StepCommand& c = commands[i];
    const Team team = static_cast<Team>(c.team);
    if (c.slot <= 3) {
      auto at = apply_play(st, team, static_cast<std::size_t>(c.slot), Vec2{c.x, c.y});
      // A command that was given reason 0 but is then refused ends the whole step with an error
      // instead of results.
      if (!at) return std::unexpected("deploy validated OK was then refused: " + at.error());
      // Reports where the card actually went down, which can differ from the tap.
      out[i].x = at->x;
      out[i].y = at->y;
    } else {
      auto unit = apply_press(st, team, static_cast<std::uint64_t>(c.slot - 4));
      if (!unit) return std::unexpected("press validated OK was then refused: " + unit.error());
      const auto s = unit->index;
      // The returned id is read only if its slot is in range, live and of the same generation;
      // otherwise the result keeps the requested point.
      if (s < st.ents.slot_count() && st.ents.alive[s] && st.ents.generation[s] == unit->generation) {
        out[i].x = st.ents.pos[s].x;
        out[i].y = st.ents.pos[s].y;
      }
    }
  }
  return out;
}

namespace {

// The largest of both team counters and the creation counter, compared against both limits.
std::uint32_t most_created(const Entities& e) {
  return std::max({e.team_counter[0], e.team_counter[1], e.creation_counter});
}

}  // namespace

// Copies the whole state before a step when any counter is past kKeepCounterLimit, so step_refused
// can restore it. Returns null when there is no battle or no counter is that high.
std::unique_ptr<BattleState> BattleObject::keep_near_counter_limit() const {
  if (!state || most_created(state->ents) <= kKeepCounterLimit) return nullptr;
  return std::make_unique<BattleState>(*state);
}

std::optional<std::string> BattleObject::counter_past_limit() const {
  if (!state) return std::nullopt;
  const Entities& e = state->ents;
  // Checks team 0, then team 1, then the creation counter; the message names the first one past
  // kStepCounterLimit.
  for (const auto& [name, count] : {std::pair{"ents.team_counter[0]", e.team_counter[0]},
                                    std::pair{"ents.team_counter[1]", e.team_counter[1]},
                                    std::pair{"ents.creation_counter", e.creation_counter}})
    if (count > kStepCounterLimit)
      return std::string(name) + " " + std::to_string(count) + " is beyond " + std::to_string(kStepCounterLimit);
  return std::nullopt;
}

// Moves the kept copy back into place, leaving kept null, and returns the refusal text with the
// reason passed in.
std::string BattleObject::step_refused(std::unique_ptr<BattleState>& kept, const std::string& past) {
  // The limit lies a billion creations past where a copy is first kept: one step making them all
  // is beyond any battle, and would be an engine fault.
  if (!kept) internal_failure("a step passed the creation limit with no copy kept");
  state = std::move(kept);
  return past + ": a battle creates no more units past that count; the battle is as it was before the step";
}

namespace {

// Bundles the fields that fits_to_end and ticks_to_end read.
EndCountOf end_count_of(const BattleState& st) {
  return {st.calib, st.tick, st.overtime, decided(st.outcome), st.towers, st.ents};
}

// The larger of the two sides' command delays, added to every end-of-clock bound.
std::uint64_t longest_delay(const BattleState& st) {
  return std::max(st.command_delay_ticks[0], st.command_delay_ticks[1]);
}

}  // namespace

// Takes the later of the current tick plus the step's ticks and the exact draw tick, adds
// kLargestCount and the longest delay, and compares the sum with kLastTick. For example, at tick
// 100 with 10 ticks and a draw tick of 300, the furthest tick is 300.
bool BattleObject::near_clock_end(std::uint32_t ticks) const {
  if (!state) return false;
  const std::uint64_t furthest = std::max(std::uint64_t{state->tick} + ticks, exact_draw_tick(state->calib));
  return furthest + kLargestCount + longest_delay(*state) > kLastTick;
}

// Copies the state only when near_clock_end holds, so clock_refused has something to restore.
std::unique_ptr<BattleState> BattleObject::keep_near_clock_end(std::uint32_t ticks) const {
  if (!near_clock_end(ticks)) return nullptr;
  return std::make_unique<BattleState>(*state);
}

// Null when the battle still fits its end. Otherwise names the tick and the bound, which is
// ticks_to_end plus the longest delay.
std::optional<std::string> BattleObject::clock_past_end() const {
  if (!state || fits_to_end(end_count_of(*state), longest_delay(*state))) return std::nullopt;
  return beyond_its_end("tick", state->tick, ticks_to_end(end_count_of(*state)) + longest_delay(*state));
}

// Restores the copy kept before the step, as step_refused does.
std::string BattleObject::clock_refused(std::unique_ptr<BattleState>& kept, const std::string& past) {
  // A copy is kept whenever a heal could take the battle there: one missing is an engine fault.
  if (!kept) internal_failure("a step took the battle past its end with no copy kept");
  state = std::move(kept);
  return past + ": heals of crown towers kept the battle going past its room; the battle is as it was before the step";
}

// Runs up to the given number of ticks. It stops early when the battle is decided, when a counter
// passes the step limit, or, with judge_clock set, when the battle no longer fits its end. Each
// tick's run_log is appended to log.
void BattleObject::run_ticks(std::uint32_t ticks, std::vector<StepCommandRun>& log, bool judge_clock) {
  if (!state) internal_failure("step without a battle");
  BattleState& st = *state;
  for (std::uint32_t i = 0; i < ticks; ++i) {
    if (decided(st.outcome)) break;
    if (most_created(st.ents) > kStepCounterLimit) break;
    if (judge_clock && !fits_to_end(end_count_of(st), longest_delay(st))) break;
    // The tick is read before tick_once, so each row carries the tick value from before that call.
    const std::uint32_t t = st.tick;
    st.tick_once();
    for (const CommandRun& run : st.run_log) {
      StepCommandRun row;
      row.tick = t;
      row.team = static_cast<std::uint8_t>(run.command.team);
      // A run that succeeded reports reason 0 whatever its stored reason.
      row.reason = run.ok ? 0 : run.reason;
      if (const auto* press = std::get_if<AbilityCommand>(&run.command.kind)) {
        row.ability = true;
        // Ability rows use 4 plus the button, the same numbering as command slots 4 to 6; deploy
        // rows carry the card's catalogue id.
        row.what = 4 + static_cast<std::int64_t>(press->button);
      } else {
        row.what = catalogue_id(std::get<DeployCommand>(run.command.kind).card);
      }
      log.push_back(row);
    }
  }
}

}  // namespace kobrant
