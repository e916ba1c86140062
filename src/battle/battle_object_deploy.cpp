// The Battle object's calls into the deploy path.
#include "battle/battle_object_deploy.hpp"

#include <algorithm>
#include <array>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "card/level.hpp"
#include "deploy/deploy_error.hpp"
#include "battle/state_json.hpp"
#include "snapshot/unit_place.hpp"

namespace kobrant {

std::uint8_t command_reason(const BattleState& state, std::int64_t team, std::int64_t slot, std::int32_t x,
                            std::int32_t y) {
  // A negative team is no team: handed over as a value that is neither 0 nor 1.
  const std::uint64_t t = team < 0 ? 2 : static_cast<std::uint64_t>(team);
  return state.check_deploy(t, slot, x, y);
}

std::expected<Vec2, std::string> apply_play(BattleState& state, Team team, std::size_t slot, Vec2 tap) {
  auto at = state.deploy_slot(team, slot, tap);
  if (!at) return std::unexpected(debug_text(at.error()));
  return *at;
}

std::expected<EntityId, std::string> apply_press(BattleState& state, Team team, std::uint64_t button) {
  auto unit = state.press_button(team, static_cast<std::size_t>(button));
  if (!unit) return std::unexpected(debug_text(unit.error()));
  return *unit;
}

std::array<std::int32_t, 4> slot_costs(const BattleState& state, Team team) { return state.hand_costs(team); }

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

Bounds board_span(std::int32_t size) { return {-std::int64_t{size}, 2 * std::int64_t{size}}; }

// The longest a roll of the card table runs from where it is played, and the card that rolls it.
struct LongestRoll {
  std::int64_t length = 0;
  std::string_view card;
};

LongestRoll longest_roll(const CardDb& db) {
  LongestRoll out;
  for (const CardDef& c : db.cards) {
    const SpellDef* first = first_effect_block(c);
    for (const SpellShape* at = first ? &first->shape : nullptr; at != nullptr; at = chain_child(*at)) {
      std::int64_t length = 0;
      if (const auto* r = at->get<shape::Rolling>()) length = r->range;
      if (const auto* r = at->get<shape::CaptureRoll>()) length = r->def->roll_len;
      if (length > out.length) out = LongestRoll{length, c.name};
    }
  }
  return out;
}

// A crown tower never moves in play. Its king's no-deploy box keeps the other side off the ground
// behind the princess towers, and a roll played there runs past the arena by as much again as a
// save holds a point: a nudge that leaves a deployable cell of that ground the box covered
// uncovered is refused, so that every save its battle makes still loads.
std::expected<void, std::string> king_keeps_its_ground(const BattleState& state, std::uint32_t s, Vec2 to) {
  const std::size_t side = side_index(state.ents.team[s]);
  const auto& king = state.towers[side][0];
  if (!king || *king != state.ents.id_of(s)) return {};
  const auto& size = state.card_of(state.ents.card[s]).no_deploy_size;
  const LongestRoll roll = longest_roll(state.db());
  const std::int64_t reach = roll.length - kPointMarginSubtiles;
  if (!size || reach <= 0) return {};
  const Arena& a = state.arena;
  // The rolls of the other side run toward this side's back edge: y 0 for Blue, the height for Red.
  const bool red = state.ents.team[s] == Team::Red;
  const std::int64_t lo = red ? std::max<std::int64_t>(a.height - reach + 1, 0) : 0;
  const std::int64_t hi = red ? a.height : std::min<std::int64_t>(reach - 1, a.height);
  const auto box_at = [&](Vec2 at) {
    return std::array<std::int64_t, 4>{std::int64_t{at.x} - size->x / 2, std::int64_t{at.y} - size->y / 2,
                                       std::int64_t{at.x} + size->x / 2, std::int64_t{at.y} + size->y / 2};
  };
  const auto covers = [](const std::array<std::int64_t, 4>& box, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                         std::int64_t y1) { return box[0] <= x0 && box[1] <= y0 && x1 <= box[2] && y1 <= box[3]; };
  const auto before = box_at(state.ents.pos[s]);
  const auto after = box_at(to);
  const std::uint8_t closed = a.bit_water | a.bit_no_deploy;
  for (std::int32_t r = 0; r < a.rows; ++r) {
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{r} * a.cell, lo);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{r + 1} * a.cell, hi);
    if (y0 > y1) continue;
    for (std::int32_t c = 0; c < a.cols; ++c) {
      if ((a.cell_at(c, r) & closed) != 0) continue;
      const std::int64_t x0 = std::int64_t{c} * a.cell, x1 = std::int64_t{c + 1} * a.cell;
      if (!covers(before, x0, y0, x1, y1) || covers(after, x0, y0, x1, y1)) continue;
      const std::int64_t past = red ? a.height + kPointMarginSubtiles : -kPointMarginSubtiles;
      return std::unexpected("debug_nudge: uid " + std::to_string(live_uid(state, state.ents.id_of(s))) +
                             " would move the " + std::string(state.db().card(state.ents.card[s]).name) + " to (" +
                             std::to_string(to.x) + ", " + std::to_string(to.y) +
                             "), where its no-deploy box leaves open ground at y " + std::to_string(lo) + " to " +
                             std::to_string(hi) + ": a " + std::string(roll.card) + (red ? " Blue" : " Red") +
                             " played there would roll past y " + std::to_string(past) +
                             ", as far as a save holds a roll");
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> judge_tap(const BattleState& state, Vec2 tap) {
  const Bounds xs = board_span(state.arena.width);
  const Bounds ys = board_span(state.arena.height);
  if (!xs.holds(tap.x)) return std::unexpected("x " + std::to_string(tap.x) + " is outside " + xs.text());
  if (!ys.holds(tap.y)) return std::unexpected("y " + std::to_string(tap.y) + " is outside " + ys.text());
  return {};
}

std::expected<void, std::string> judge_nudge(const BattleState& state, std::int64_t uid, std::int32_t dx,
                                             std::int32_t dy) {
  for (std::uint32_t s = 0; s < state.ents.slot_count(); ++s) {
    if (!state.ents.alive[s] || live_uid(state, state.ents.id_of(s)) != uid) continue;
    const std::int64_t x = std::int64_t{state.ents.pos[s].x} + dx;
    const std::int64_t y = std::int64_t{state.ents.pos[s].y} + dy;
    const auto off = off_the_arena(state.arena, x, y);
    if (!off) return king_keeps_its_ground(state, s, Vec2{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    return std::unexpected("debug_nudge: uid " + std::to_string(uid) + " would move to (" + std::to_string(x) + ", " +
                           std::to_string(y) + "): " + off->text() + ", the arena a live unit (" +
                           state.db().card(state.ents.card[s]).name + ") stands on");
  }
  return {};
}

}  // namespace kobrant
