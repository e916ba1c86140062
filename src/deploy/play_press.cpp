// A side's ability buttons and the check of a press. The abilities themselves are not simulated
// yet: a press that passes every check is refused as unsupported, so it never runs half done.
#include <algorithm>
#include <type_traits>

#include "card/card_db.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

template <class... E>
bool effect_is(const AbilityDef& a) {
  return (std::holds_alternative<E>(a.effect) || ...);
}

}  // namespace

namespace {

// The side's buttons in order as (card, form): heroes with a hero form, then champions.
std::vector<std::pair<std::uint16_t, std::uint16_t>> button_list(const BattleState& st, Team team) {
  const PlayerState& p = st.players[side_index(team)];
  const auto& forms = st.db().hero_form_index;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  for (const std::uint16_t h : p.heroes) {
    const auto it = std::find_if(forms.begin(), forms.end(), [&](const auto& f) { return f.first == h; });
    if (it != forms.end()) out.emplace_back(h, it->second);
  }
  for (const std::uint16_t c : p.champions) out.emplace_back(c, c);
  return out;
}

}  // namespace

std::optional<std::uint16_t> BattleState::button_form(Team team, std::size_t button) const {
  if (players[side_index(team)].heroes.empty() && players[side_index(team)].champions.empty()) return std::nullopt;
  const auto list = button_list(*this, team);
  if (button >= list.size()) return std::nullopt;
  return list[button].second;
}

std::optional<std::size_t> BattleState::hero_for_button(Team team, std::uint16_t form) const {
  const CardDef& f = def_of(form);
  std::vector<std::uint16_t> rows{form};
  if (f.ability) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, effect::FlagSpawns>) rows.push_back(e.flag);
          if constexpr (std::is_same_v<E, effect::Tether> || std::is_same_v<E, effect::ReRoll>) rows.push_back(e.unit);
          if constexpr (std::is_same_v<E, effect::Dismount>) rows.push_back(e.walker);
          if constexpr (std::is_same_v<E, effect::TombMonster>) {
            rows.push_back(e.passive);
            rows.push_back(e.active);
          }
        },
        f.ability->effect);
  }
  for (std::size_t i = hero_units.size(); i-- > 0;) {
    const HeroUnit& h = hero_units[i];
    if (h.superseded || !ents.is_live(h.id) || ents.team[h.id.index] != team) continue;
    if (std::find(rows.begin(), rows.end(), ents.card[h.id.index]) != rows.end()) return i;
  }
  return std::nullopt;
}

std::expected<void, DeployError> BattleState::button_card(Team team, std::size_t button) const {
  const auto no_hero = std::unexpected(DeployError::of(DeployErrorKind::NoHero));
  const auto form = button_form(team, button);
  if (!form) return no_hero;
  const auto& ability = def_of(*form).ability;
  if (!ability) return no_hero;
  const auto hero = hero_for_button(team, *form);
  if (!hero) return no_hero;
  const HeroUnit& h = hero_units[*hero];
  if (h.spent) {
    bool recharging = effect_is<effect::DashChain>(*ability);
    if (const auto* warp = std::get_if<effect::WarpBack>(&ability->effect)) recharging = h.uses < warp->charges;
    return std::unexpected(DeployError::of(recharging ? DeployErrorKind::AbilityNotReady : DeployErrorKind::AbilitySpent));
  }
  return {};
}

std::expected<void, DeployError> BattleState::check_press(Team team, std::size_t button) const {
  const std::uint32_t lockout = static_cast<std::uint32_t>(std::max(calib.deploy_lockout_ticks, 0));
  if (tick < lockout) return std::unexpected(DeployError::too_early(tick, lockout));
  if (play_game_over()) return std::unexpected(DeployError::of(DeployErrorKind::GameOver));
  const auto form = button_form(team, button);
  if (!form || !def_of(*form).ability) return std::unexpected(DeployError::of(DeployErrorKind::NoHero));
  std::int32_t pending = 0;
  if (!running_delayed) {
    for (const PendingCommand& c : commands) {
      if (c.team != team) continue;
      if (const auto* a = std::get_if<AbilityCommand>(&c.kind); a && a->button == button)
        return std::unexpected(DeployError::of(DeployErrorKind::CardPending));
    }
    for (const PendingCommand& c : commands)
      if (c.team == team) pending = checked_add(pending, c.cost);
  }
  const std::int32_t need = checked_add(def_of(*form).ability->cost, pending);
  const std::int64_t mana = players[side_index(team)].mana;
  if (mana < checked_mul(std::int64_t{need}, mana_unit))
    return std::unexpected(DeployError::not_enough_elixir(checked_cast<std::int32_t>(mana / mana_unit), need));
  if (auto state = button_card(team, button); !state) return state;
  return std::unexpected(DeployError::unsupported_card(def_of(*form).name, "its ability is not simulated yet"));
}

std::expected<EntityId, DeployError> BattleState::press_button(Team team, std::size_t button) {
  if (auto ok = check_press(team, button); !ok) return std::unexpected(std::move(ok.error()));
  internal_failure("a press passed its check before abilities are simulated");
}

std::expected<std::pair<std::int32_t, std::int32_t>, std::uint8_t> BattleState::press(Team side, std::uint64_t button) {
  if (button > 2) return std::unexpected(reason_code(DeployError::of(DeployErrorKind::NoHero)));
  auto r = press_button(side, static_cast<std::size_t>(button));
  if (!r) return std::unexpected(reason_code(r.error()));
  return std::pair{checked_cast<std::int32_t>(r->index), checked_cast<std::int32_t>(r->generation)};
}

std::vector<AbilityButton> BattleState::ability_buttons(Team team) const {
  std::vector<AbilityButton> out;
  if (players[side_index(team)].heroes.empty() && players[side_index(team)].champions.empty()) return out;
  const auto list = button_list(*this, team);
  for (std::size_t b = 0; b < list.size(); ++b) {
    const std::optional<std::uint16_t> form = list[b].second;
    AbilityButton row;
    row.form = *form;
    row.card = list[b].first;
    const CardDef& f = def_of(*form);
    row.cost = f.ability ? f.ability->cost : 0;
    if (const auto hero = hero_for_button(team, *form)) {
      const HeroUnit& h = hero_units[*hero];
      row.live = true;
      row.unit = h.id;
      row.recharge_ticks = h.recharge_at > tick ? h.recharge_at - tick : 0;
      row.used_up = h.spent;
      if (f.ability) {
        if (effect_is<effect::DashChain>(*f.ability)) row.used_up = false;
        if (const auto* warp = std::get_if<effect::WarpBack>(&f.ability->effect)) row.used_up = h.uses >= warp->charges;
      }
    }
    if (f.ability && effect_is<effect::DashChain, effect::Deflect, effect::SelfBuff, effect::WarpBack,
                               effect::LaneSwitch, effect::SoulSummon, effect::Guard, effect::Tether>(*f.ability))
      row.repeat = 1;
    row.press_ok = button_card(team, b).has_value();
    out.push_back(row);
  }
  return out;
}

}  // namespace kobrant
