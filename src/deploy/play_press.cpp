// A side's ability buttons: which card and which hero stand behind each, whether a press may go
// now, what a press pays and schedules, and what starting the ability does to its hero.
#include <algorithm>
#include <type_traits>

#include "card/card_db.hpp"
#include "spawn/hero_register.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// True when the ability's effect variant holds any one of the listed types; the fold over || stops
// at the first match.
template <class... E>
bool effect_is(const AbilityDef& a) {
  return (std::holds_alternative<E>(a.effect) || ...);
}

// Milliseconds floored to whole ticks of t.
std::int32_t floor_to_ticks(std::int32_t ms, std::int32_t t) {
  // The remainder is moved into [0, t) so negative times floor downward too: 250 at t 33 gives
  // 231, and -10 gives -33. t must be positive, which every caller here ensures by clamping it to
  // at least 1.
  std::int32_t rem = ms % t;
  if (rem < 0) rem += t;
  return checked_sub(ms, rem);
}

// A tick plus a time in ticks; the sum must stay a tick.
std::uint32_t tick_after(std::uint32_t tick, std::int32_t ms, std::int32_t t) {
  // ms / t truncates toward zero: tick 100 plus 1000 ms at t 33 gives tick 130. The sum is formed
  // in 64 bits, and the checked cast fails rather than wrapping below zero or past 32 bits.
  return checked_cast<std::uint32_t>(checked_add(std::int64_t{tick}, std::int64_t{ms / t}));
}

}  // namespace

// Heroes come first, each as (card, form) from its first entry in the hero form index, then each
// champion as (card, card). A hero card with no entry gets no button, so every later button number
// moves up by one.
std::vector<std::pair<std::uint16_t, std::uint16_t>> BattleState::button_list(Team team) const {
  const PlayerState& p = players[side_index(team)];
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  if (p.heroes.empty() && p.champions.empty()) return out;
  const auto& pairs = db().hero_form_index;
  for (const std::uint16_t h : p.heroes) {
    const auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& f) { return f.first == h; });
    if (it != pairs.end()) out.emplace_back(h, it->second);
  }
  for (const std::uint16_t c : p.champions) out.emplace_back(c, c);
  return out;
}

std::optional<std::uint16_t> BattleState::button_form(Team team, std::size_t button) const {
  const auto list = button_list(team);
  if (button >= list.size()) return std::nullopt;
  return list[button].second;
}

// The hand takes the first slots and the buttons follow, so slot hand size plus b is button b. A
// hand card maps to a form only when the hero form index lists it.
std::optional<std::uint16_t> BattleState::button_card(Team team, std::size_t slot) const {
  const PlayerState& p = players[side_index(team)];
  if (slot >= p.hand.size()) return button_form(team, slot - p.hand.size());
  const std::uint16_t card = p.hand[slot];
  for (const auto& [base, form] : db().hero_form_index)
    if (base == card) return form;
  return std::nullopt;
}

std::optional<std::size_t> BattleState::hero_for_button(Team team, std::uint16_t form) const {
  const CardDb& table = db();
  // Walks from the back, so among several matching heroes the one latest in hero_units answers the
  // button; superseded, dead and enemy units are skipped.
  for (std::size_t i = hero_units.size(); i-- > 0;) {
    const HeroUnit& h = hero_units[i];
    if (h.superseded || !ents.is_live(h.id) || ents.team[h.id.index] != team) continue;
    if (hero_card_covers(table, form, ents.card[h.id.index])) return i;
  }
  return std::nullopt;
}

// Success carries the hero unit's index. Only the hero and its ability windows are checked here;
// lockout, game over, mana and queued presses are check_press's.
std::expected<std::size_t, DeployError> BattleState::press_ready(Team team, std::uint16_t form) const {
  const auto no_hero = std::unexpected(DeployError::of(DeployErrorKind::NoHero));
  const auto not_ready = std::unexpected(DeployError::of(DeployErrorKind::AbilityNotReady));
  const auto& ability = def_of(form).ability;
  if (!ability) return no_hero;
  const auto hero = hero_for_button(team, form);
  if (!hero) return no_hero;
  const HeroUnit& h = hero_units[*hero];
  // A spent hero whose ability can come back is refused as not ready: a DashChain always, a
  // WarpBack while its uses stay below its charges. Any other spent ability is AbilitySpent.
  if (h.spent) {
    bool recharging = effect_is<effect::DashChain>(*ability);
    if (const auto* warp = std::get_if<effect::WarpBack>(&ability->effect)) recharging = h.uses < warp->charges;
    return std::unexpected(DeployError::of(recharging ? DeployErrorKind::AbilityNotReady : DeployErrorKind::AbilitySpent));
  }
  // The windows of the abilities that may be pressed only for a while, or only with a target.
  const std::int32_t t = std::max(calib.tick_ms, 1);
  const std::uint32_t s = h.id.index;
  if (const auto* warp = std::get_if<effect::Warp>(&ability->effect)) {
    // A Warp opens available_after_ms after its hero spawned, in whole ticks, and only while
    // warp_target finds a target: spawned at tick 100 with 1000 ms at t 33, ready from tick 130.
    if (tick < tick_after(ents.spawn_tick[s], warp->available_after_ms, t)) return not_ready;
    if (!warp_target(s)) return not_ready;
  } else if (const auto* flag = std::get_if<effect::FlagSpawns>(&ability->effect)) {
    // A closed FlagSpawns window is reported as NoHero, as for a hero that is gone.
    if (tick >= tick_after(ents.spawn_tick[s], flag->window_ms, t)) return no_hero;
  } else if (const auto* tomb = std::get_if<effect::TombMonster>(&ability->effect)) {
    // The window runs from the tick this monster's tomb went; with no run or no tomb gone yet the
    // press stays open.
    const auto run = std::find_if(warps.tombs.begin(), warps.tombs.end(), [&](const TombRun& r) { return r.monster == h.id; });
    if (run != warps.tombs.end() && run->tomb_gone && tick >= tick_after(*run->tomb_gone, tomb->window_ms, t))
      return no_hero;
  }
  return *hero;
}

std::expected<void, DeployError> BattleState::check_press(Team team, std::size_t button) const {
  const std::uint32_t lockout = static_cast<std::uint32_t>(std::max(calib.deploy_lockout_ticks, 0));
  if (tick < lockout) return std::unexpected(DeployError::too_early(tick, lockout));
  if (play_game_over()) return std::unexpected(DeployError::of(DeployErrorKind::GameOver));
  const auto form = button_card(team, checked_add(players[side_index(team)].hand.size(), button));
  if (!form || !def_of(*form).ability) return std::unexpected(DeployError::of(DeployErrorKind::NoHero));
  std::int32_t pending = 0;
  // While delayed commands are being run again, the CardPending test is skipped and no queued cost
  // is added.
  if (!running_delayed) {
    for (const PendingCommand& c : commands) {
      if (c.team != team) continue;
      if (const auto* a = std::get_if<AbilityCommand>(&c.kind); a && a->button == button)
        return std::unexpected(DeployError::of(DeployErrorKind::CardPending));
    }
    // Mana promised to every queued command of this side counts against this press.
    for (const PendingCommand& c : commands)
      if (c.team == team) pending = checked_add(pending, c.cost);
  }
  const std::int32_t need = checked_add(def_of(*form).ability->cost, pending);
  const std::int64_t mana = players[side_index(team)].mana;
  // Mana is held in mana_unit parts: with mana_unit 1000, mana 3500, cost 2 and 2 pending, need 4
  // means 4000 against 3500, reported as 3 whole units against 4.
  if (mana < checked_mul(std::int64_t{need}, mana_unit))
    return std::unexpected(DeployError::not_enough_elixir(checked_cast<std::int32_t>(mana / mana_unit), need));
  // The hero and window checks run last, so lockout, game over, a missing ability, CardPending and
  // mana are reported before them.
  if (auto ready = press_ready(team, *form); !ready) return std::unexpected(std::move(ready.error()));
  return {};
}

namespace {

// The milliseconds from a press to its fire.
std::int32_t press_delay_ms(const AbilityDef& ability, std::int32_t tick_ms) {
  const std::int32_t t = std::max(tick_ms, 1);
  // Trigger 500 ms at 33 ms ticks floors to 495, so d is 528, or 495 for the listed effects below.
  std::int32_t d = checked_add(floor_to_ticks(ability.trigger_ms, t), tick_ms);
  // These fire after the floored trigger time; every other ability one tick later.
  if (effect_is<effect::LevelUp, effect::DecoyWarp, effect::Siege, effect::WarpBack, effect::LaneSwitch,
                effect::SoulSummon, effect::FlagSpawns, effect::Guard, effect::Tether, effect::ReRoll,
                effect::Dismount>(ability))
    d = checked_sub(d, tick_ms);
  return d;
}

}  // namespace

std::expected<EntityId, DeployError> BattleState::press_button(Team team, std::size_t button) {
  if (auto ok = check_press(team, button); !ok) return std::unexpected(std::move(ok.error()));
  const std::size_t t = side_index(team);
  const auto form = button_card(team, checked_add(players[t].hand.size(), button));
  if (!form || !def_of(*form).ability) internal_failure("a press that passed its check has no ability");
  const AbilityDef& ability = *def_of(*form).ability;
  const auto entry = hero_for_button(team, *form);
  if (!entry) internal_failure("a press that passed its check has no hero");
  const EntityId hero = hero_units[*entry].id;

  // Behind a command delay the press waits its turn and runs every check again when it comes due.
  if (command_delay_ticks[t] != 0 && !running_delayed) {
    // A queued press takes no mana and leaves the hero unspent; its stored cost counts as pending
    // against later presses while it stays in commands, due at the current tick plus the side's
    // delay.
    commands.push_back(PendingCommand{team, tick, checked_add(tick, command_delay_ticks[t]), ability.cost,
                                      AbilityCommand{button}});
    return hero;
  }

  PlayerState& p = players[t];
  p.mana = checked_sub(p.mana, checked_mul(std::int64_t{ability.cost}, mana_unit));
  HeroUnit& h = hero_units[*entry];
  h.spent = true;
  if (effect_is<effect::WarpBack>(ability) && h.uses < 255) ++h.uses;
  if (effect_is<effect::LevelUp>(ability)) {
    // A LevelUp press stops this hero's quest run, if one exists.
    const auto quest = std::find_if(quests.begin(), quests.end(), [&](const QuestRun& q) { return q.id == hero; });
    if (quest != quests.end()) quest->stopped = true;
  }
  // Nothing starts here: an AbilityAction for the hero is scheduled press_delay_ms later.
  scheduled.push_back(Scheduled{press_delay_ms(ability, calib.tick_ms), AbilityAction{hero, team, ability.cost, false, false}});
  return hero;
}

std::expected<std::pair<std::int32_t, std::int32_t>, std::uint8_t> BattleState::press(Team side, std::uint64_t button) {
  // Buttons above 2 are refused as NoHero before anything else is read. Success returns the hero
  // entity's index and generation; errors come back as their reason code.
  if (button > 2) return std::unexpected(reason_code(DeployError::of(DeployErrorKind::NoHero)));
  auto r = press_button(side, static_cast<std::size_t>(button));
  if (!r) return std::unexpected(reason_code(r.error()));
  return std::pair{checked_cast<std::int32_t>(r->index), checked_cast<std::int32_t>(r->generation)};
}

namespace {

// Whether starting the ability empties the hero's route, so that the next Path phase plans afresh.
bool press_empties_route(PressRoute press, HeldPressRoute held, std::int32_t cast_ms) {
  // Both routes replanned empty the route for any cast_ms of 0 or more, the press route alone only
  // at exactly 0, the held route alone only above 0, and neither never.
  const bool replanned = press != PressRoute::Kept;
  const bool held_replanned = held == HeldPressRoute::Client15535Replanned;
  if (replanned && held_replanned) return cast_ms >= 0;
  if (replanned) return cast_ms == 0;
  if (held_replanned) return cast_ms > 0;
  return false;
}

}  // namespace

void BattleState::start_ability(std::uint32_t slot, std::uint32_t generation) {
  const EntityId id{slot, generation};
  if (!ents.is_live(id)) return;
  const auto& held = def_of(ents.card[slot]).ability;
  if (!held) return;
  const AbilityDef& ability = *held;
  const std::int32_t t = std::max(calib.tick_ms, 1);
  const auto entry = std::find_if(hero_units.begin(), hero_units.end(), [&](const HeroUnit& h) { return h.id == id; });

  if (const auto* warp = std::get_if<effect::WarpBack>(&ability.effect)) {
    // The cooldown is set only while charges remain: 2000 ms at t 33 sets recharge_at to tick plus
    // 60.
    if (entry != hero_units.end() && entry->uses < warp->charges)
      entry->recharge_at = tick_after(tick, warp->cooldown_ms, t);
  }

  // A DashChain keeps its route unless the press route is the one that replans with a dash; a unit
  // in the air never has its route emptied here.
  const bool dash_kept = effect_is<effect::DashChain>(ability) && calib.press_route != PressRoute::Client15535ReplannedWithDash;
  if (!ents.in_air(slot) && !dash_kept && press_empties_route(calib.press_route, calib.held_press_route, ability.cast_ms))
    ents.route[slot].clear();

  // The hold is the cast time floored to ticks; a Deflect adds its floored active time less one
  // tick: cast 0 and active 2000 at t 33 give 0 + 1980 - 33 = 1947 ms.
  std::int32_t hold = floor_to_ticks(ability.cast_ms, t);
  if (const auto* deflect = std::get_if<effect::Deflect>(&ability.effect))
    hold = checked_sub(checked_add(hold, floor_to_ticks(deflect->active_ms, t)), t);
  // With no hold the hero is not stunned, not marked casting, and keeps its target and attack.
  if (hold <= 0) return;
  ents.stun_ms[slot] = std::max(ents.stun_ms[slot], hold);
  if (entry != hero_units.end()) entry->casting = true;
  if (!ability.keep_target) {
    ents.target_locked[slot] = false;
    ents.attack_phase[slot] = AttackPhase::Idle;
    ents.attack_ms[slot] = 0;
    ents.attack_load_ms[slot] = 0;
  }
}

void BattleState::start_late_casts() {
  // Started in list order; a hero gone since the Status phase starts nothing.
  for (std::size_t i = 0; i < scratch.late_casts.size(); ++i) {
    const EntityId hero = scratch.late_casts[i];
    if (ents.is_live(hero)) start_ability(hero.index, hero.generation);
  }
  // Emptied after every entry was tried, so no cast carries over to the next call.
  scratch.late_casts.clear();
}

std::vector<AbilityButton> BattleState::ability_buttons(Team team) const {
  std::vector<AbilityButton> out;
  const auto list = button_list(team);
  for (std::size_t b = 0; b < list.size(); ++b) {
    const std::uint16_t form = list[b].second;
    AbilityButton row;
    row.form = form;
    row.card = list[b].first;
    const CardDef& f = def_of(form);
    row.cost = f.ability ? f.ability->cost : 0;
    if (const auto hero = hero_for_button(team, form)) {
      const HeroUnit& h = hero_units[*hero];
      row.live = true;
      row.unit = h.id;
      row.recharge_ticks = h.recharge_at > tick ? h.recharge_at - tick : 0;
      row.used_up = h.spent;
      if (f.ability) {
        // used_up follows spent, except that a DashChain never shows used up and a WarpBack shows
        // it only once its uses reach its charges.
        if (effect_is<effect::DashChain>(*f.ability)) row.used_up = false;
        if (const auto* warp = std::get_if<effect::WarpBack>(&f.ability->effect)) row.used_up = h.uses >= warp->charges;
      }
    }
    if (f.ability && effect_is<effect::DashChain, effect::Deflect, effect::SelfBuff, effect::WarpBack,
                               effect::LaneSwitch, effect::SoulSummon, effect::Guard, effect::Tether>(*f.ability))
      row.repeat = 1;
    // press_ok reflects press_ready alone, so a row can show pressable while mana, lockout or a
    // queued press would still refuse it.
    row.press_ok = press_ready(team, form).has_value();
    out.push_back(row);
  }
  return out;
}

}  // namespace kobrant
