// The Battle object's calls into the deploy path.
#include "battle/battle_object_deploy.hpp"

#include <algorithm>
#include <array>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "deploy/deploy_error.hpp"
#include "battle/state_json.hpp"
#include "snapshot/unit_place.hpp"

namespace kobrant {

// Returns check_deploy's reason code as it stands; step_commands treats 0 as acceptable, and the
// slot then picks a hand play (0 to 3) or a button press (4 to 6).
std::uint8_t command_reason(const BattleState& state, std::int64_t team, std::int64_t slot, std::int32_t x,
                            std::int32_t y) {
  // A negative team is no team: handed over as a value that is neither 0 nor 1.
  const std::uint64_t t = team < 0 ? 2 : static_cast<std::uint64_t>(team);
  return state.check_deploy(t, slot, x, y);
}

// The error becomes its debug text. On success the point may differ from the tap, which is why
// step_commands copies it into the result rather than keeping the requested point.
std::expected<Vec2, std::string> apply_play(BattleState& state, Team team, std::size_t slot, Vec2 tap) {
  auto at = state.deploy_slot(team, slot, tap);
  if (!at) return std::unexpected(debug_text(at.error()));
  return *at;
}

// The button number is narrowed to size_t before it reaches press_button.
std::expected<EntityId, std::string> apply_press(BattleState& state, Team team, std::uint64_t button) {
  auto unit = state.press_button(team, static_cast<std::size_t>(button));
  if (!unit) return std::unexpected(debug_text(unit.error()));
  return *unit;
}

// Passes hand_costs through: four entries, one per hand slot in hand order.
std::array<std::int32_t, 4> slot_costs(const BattleState& state, Team team) { return state.hand_costs(team); }

// Copies each button's fields in button order, so a row's index is the button number;
// command_card_id and the state view both index it that way.
std::vector<AbilityRow> ability_rows(const BattleState& state, Team team) {
  std::vector<AbilityRow> out;
  for (const AbilityButton& b : state.ability_buttons(team))
    out.push_back(AbilityRow{b.press_ok, b.used_up, b.cost, b.card, b.recharge_ticks});
  return out;
}

namespace {

struct Bounds {
  std::int64_t lo;
  std::int64_t hi;
  bool holds(std::int64_t v) const { return lo <= v && v <= hi; }
  std::string text() const { return std::to_string(lo) + " to " + std::to_string(hi); }
};

// Widened to int64 so 2 * size cannot overflow int32. For a size of 100 the span is -100 to 200:
// the arena plus one more arena's length on each side.
Bounds board_span(std::int32_t size) { return {-std::int64_t{size}, 2 * std::int64_t{size}}; }

}  // namespace

// Checks x against the width first, then y against the height, so only the first axis that fails
// is reported.
std::expected<void, std::string> judge_tap(const BattleState& state, Vec2 tap) {
  const Bounds xs = board_span(state.arena.width);
  const Bounds ys = board_span(state.arena.height);
  if (!xs.holds(tap.x)) return std::unexpected("x " + std::to_string(tap.x) + " is outside " + xs.text());
  if (!ys.holds(tap.y)) return std::unexpected("y " + std::to_string(tap.y) + " is outside " + ys.text());
  return {};
}

std::expected<void, std::string> judge_nudge(const BattleState& state, std::int64_t uid, std::int32_t dx,
                                             std::int32_t dy) {
  // Scans every slot for a live unit with this uid, and the first match decides. A uid that
  // matches no live unit returns success here.
  for (std::uint32_t s = 0; s < state.ents.slot_count(); ++s) {
    if (!state.ents.alive[s] || live_uid(state, state.ents.id_of(s)) != uid) continue;
    // Sums in int64 so a position plus a delta cannot overflow before the arena test.
    const std::int64_t x = std::int64_t{state.ents.pos[s].x} + dx;
    const std::int64_t y = std::int64_t{state.ents.pos[s].y} + dy;
    const auto off = off_the_arena(state.arena, x, y);
    // An empty result from off_the_arena means the new point is on the arena, so the nudge is
    // accepted.
    if (!off) return {};
    return std::unexpected("debug_nudge: uid " + std::to_string(uid) + " would move to (" + std::to_string(x) + ", " +
                           std::to_string(y) + "): " + off->text() + ", the arena a live unit (" +
                           state.db().card(state.ents.card[s]).name + ") stands on");
  }
  return {};
}

}  // namespace kobrant
