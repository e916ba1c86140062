#include "snapshot/king_ground.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "deploy/deploy_rules.hpp"
#include "snapshot/unit_place.hpp"

namespace kobrant {

namespace {

// The rows a side can play: its cycle, the card a Mirror copies, and the forms they play as
// (an evolution, a hero, a variant's options).
std::vector<std::uint16_t> playable_rows(const BattleState& st, Team team) {
  const PlayerState& p = st.players[side_index(team)];
  std::vector<std::uint16_t> rows;
  const auto add = [&](std::uint16_t r) {
    if (r < st.db().cards.size() && std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
  };
  for (const std::uint16_t r : p.hand) add(r);
  for (const std::uint16_t r : p.queue) add(r);
  if (p.last_played) add(*p.last_played);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::uint16_t c = rows[i];
    for (const EvoCounter& e : p.evo)
      if (e.card == c) add(e.form);
    if (std::find(p.heroes.begin(), p.heroes.end(), c) != p.heroes.end())
      for (const auto& [base, form] : st.db().hero_form_index)
        if (base == c) add(form);
    if (const auto* variant = spell_shape<shape::Variant>(st.def_of(c)))
      for (const VariantOption& o : variant->options) add(o.card);
  }
  return rows;
}

// How far ahead of where it lands a card's roll may end: a rolling object's length, or its
// airborne leg when that leads from the tap further forward; a capture roll's length.
std::int64_t roll_reach(const Calib& calib, const CardDef& card) {
  std::int64_t reach = 0;
  const SpellDef* first = first_effect_block(card);
  for (const SpellShape* at = first ? &first->shape : nullptr; at != nullptr; at = chain_child(*at)) {
    if (const auto* r = at->get<shape::Rolling>()) {
      reach = std::max<std::int64_t>(reach, r->range);
      if (calib.spell_as_deploy_launch == SpellAsDeployLaunch::AirborneFromTapForward)
        reach = std::max<std::int64_t>(reach, r->airborne_min_distance);
    }
    if (const auto* c = at->get<shape::CaptureRoll>()) reach = std::max<std::int64_t>(reach, c->def->roll_len);
  }
  return reach;
}

// The coordinates at which whether a tap may go down can change along one axis: the cell edges
// (a tap on one touches both cells), the rectangles' closed edges and the arena's open ones.
// Every stretch between two of them is judged alike, so each is tried at both its ends.
std::vector<std::int32_t> turning_points(std::int32_t size, std::int32_t cell, std::span<const std::int32_t> edges) {
  std::vector<std::int32_t> out{1, size - 1};
  const auto near = [&](std::int64_t v) {
    for (std::int64_t e = v - 1; e <= v + 1; ++e)
      if (e > 0 && e < size) out.push_back(static_cast<std::int32_t>(e));
  };
  for (std::int64_t v = 0; v <= size; v += cell) near(v);
  for (const std::int32_t e : edges) near(e);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string point_text(Vec2 p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

}  // namespace

std::string RollPast::text(const BattleState& st) const {
  return "a " + st.def_of(card).name + " of " + (player == Team::Blue ? "Blue" : "Red") + " tapped at " +
         point_text(tap) + " lands at y " + std::to_string(landing.y) + " and rolls to y " + std::to_string(end) +
         ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
}

std::optional<RollPast> roll_past_the_king(const BattleState& st, Team side, Vec2 at) {
  const auto& king = st.towers[side_index(side)][0];
  if (!king) return std::nullopt;
  const Arena& a = st.arena;
  std::vector<Rect> rects;
  if (const auto& size = st.def_of(st.ents.card[king->index]).no_deploy_size) rects.push_back(no_deploy_rect(*size, at));
  std::vector<std::int32_t> x_edges, y_edges;
  for (const Rect& r : rects) {
    x_edges.insert(x_edges.end(), {r.min.x, r.max.x});
    y_edges.insert(y_edges.end(), {r.min.y, r.max.y});
  }
  const std::vector<std::int32_t> xs = turning_points(a.width, a.cell, x_edges);
  std::vector<std::int32_t> ys = turning_points(a.height, a.cell, y_edges);
  const Team player = other_side(side);
  const bool red = player == Team::Red;
  // The other side's rolls run toward this side's back edge: the deepest taps first.
  if (!red) std::reverse(ys.begin(), ys.end());
  const std::int64_t f = red ? -1 : 1;
  const std::int64_t lo = -kPointMarginSubtiles, hi = std::int64_t{a.height} + kPointMarginSubtiles;
  for (const std::uint16_t row : playable_rows(st, player)) {
    const CardDef& card = st.def_of(row);
    const std::int64_t reach = roll_reach(st.calib, card);
    if (reach <= 0) continue;
    const DeployRule rule = st.deploy_rule(row);
    for (const std::int32_t y : ys) {
      // A tap clamped back to the legal edge lands on a tile centre it could have been tapped
      // on, so the taps the check takes as they are hold every landing but a relocation's.
      const std::int64_t end = st.tap_snapped(Vec2{1, y}).y + f * reach;
      if (lo <= end && end <= hi) break;  // the snap keeps the order: every tap from here ends inside
      for (const std::int32_t x : xs) {
        const Vec2 tap{x, y};
        if (st.tap_zone(card, rule, rects, red, tap)) continue;
        return RollPast{row, player, tap, st.tap_snapped(tap), end, lo, hi};
      }
    }
  }
  return std::nullopt;
}

}  // namespace kobrant
