/*
 * Answers which units a named card would lay for a team at a point, leaving the battle unchanged.
 * The name is resolved to a playable row, and Mirror and Variant cards are refused with an
 * explanation naming what to place instead. Levels are then checked from the team's deck level,
 * and a Summon spell is swapped for its unit at its summon level. formation_members supplies the
 * positions.
 */
#include "deploy/deploy_preview.hpp"

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "deploy/deploy_rules.hpp"
#include "deploy/setup_spawn.hpp"

namespace kobrant {

std::expected<std::vector<PreviewMember>, DeployError> formation_preview(const BattleState& st, Team team,
                                                                         std::string_view card_name, Vec2 at) {
  auto row = playable_card_row(st.calib.spawn_pathfind, *st.cards, card_name);
  if (!row) return std::unexpected(std::move(row.error()));
  const CardDef& card = st.def_of(*row);
  if (spell_shape<shape::Mirror>(card) != nullptr)
    return std::unexpected(DeployError::unsupported_card(
        card.name, "a Mirror replays its side's last play; play it from a hand, or place the copied card by name"));
  if (const auto* variant = spell_shape<shape::Variant>(card)) {
    std::string forms;
    for (const VariantOption& o : variant->options) {
      if (!forms.empty()) forms += ", ";
      forms += st.def_of(o.card).name;
    }
    return std::unexpected(DeployError::unsupported_card(
        card.name, "its form is chosen by the elixir at play; place a form by name (" + forms + ")"));
  }
  CardRow unit = *row;
  std::int32_t level = st.deck_level(team, *row);
  std::vector<std::pair<CardRow, std::int32_t>> visited;
  if (auto ok = check_levels_in(st.db(), *row, level, visited); !ok)
    return std::unexpected(DeployError::invalid_level(std::move(ok.error())));
  if (const auto* summon = spell_shape<shape::Summon>(card)) {
    auto l = summon_level(st.db(), *row, level);
    if (!l) return std::unexpected(DeployError::invalid_level(std::move(l.error())));
    unit = summon->unit;
    level = *l;
  }
  std::vector<PreviewMember> out;
  // formation_members receives the caller's point unchanged, so nothing is snapped or relocated
  // here; a member with no deploy time of its own reports its unit's.
  for (const PendingSpawn& m : st.formation_members(team, unit, level, at)) {
    const CardDef& u = st.def_of(m.card);
    out.push_back(PreviewMember{u.name, m.pos.x, m.pos.y, m.deploy_ms.value_or(u.deploy_time_ms)});
  }
  return out;
}

}  // namespace kobrant
