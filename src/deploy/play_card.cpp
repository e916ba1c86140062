// Playing a card: the play is judged again, then parked behind the side's command delay or
// carried out (pay, cycle, records, units into the spawn queue or onto an area that lets them
// down). Also the deploy countdown the tick runs and the list of a side's waiting commands.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "state/battle_state.hpp"
#include "deploy/deploy_rules.hpp"
#include "spell/cast.hpp"

namespace kobrant {

std::expected<Vec2, DeployError> BattleState::deploy_slot(Team team, std::size_t slot, Vec2 tap) {
  if (auto ok = check_deploy_slot(team, slot, tap); !ok) return std::unexpected(std::move(ok.error()));
  const std::size_t t = side_index(team);
  auto res = resolve_play(team, slot);
  if (!res) return std::unexpected(std::move(res.error()));

  // Parked before anything else happens: no snap, no payment, the hand as it is.
  if (command_delay_ticks[t] != 0 && !running_delayed) {
    commands.push_back(PendingCommand{team, tick, checked_add(tick, command_delay_ticks[t]), res->cost,
                                      DeployCommand{res->hand_card, tap}});
    return tap;
  }

  const Vec2 point = resolve_point_with(team, res->card, tap, true);
  const CardDef& card = def_of(res->card);
  const CardDef& hand = def_of(res->hand_card);
  const bool evolved = res->card != res->hand_card && card.evo.has_value();
  const std::size_t rate = rate_index();

  PlayerState& p = players[t];
  p.mana = checked_sub(p.mana, checked_mul(std::int64_t{res->cost}, mana_unit));
  for (EvoCounter& e : p.evo) {
    if (e.card != res->hand_card) continue;
    e.plays = evolved ? 0 : (e.plays == 255 ? std::uint8_t{255} : static_cast<std::uint8_t>(e.plays + 1));
    break;
  }
  p.queue.push_back(res->hand_card);
  p.hand[slot] = kEmptyHandSlot;
  if (p.refill_ms == 0 && !p.queue.empty()) {
    const auto empty = std::find(p.hand.begin(), p.hand.end(), kEmptyHandSlot);
    *empty = p.queue.front();
    p.queue.erase(p.queue.begin());
    p.refill_ms = checked_add(calib.hand_refill_ms[rate], calib.tick_ms);
  }
  if (spell_shape<shape::Mirror>(hand) == nullptr) p.last_played = evolved ? res->hand_card : res->card;

  // A tomb waiting for its monster's press is reset by a new play of its form.
  for (TombRun& tomb : warps.tombs) {
    if (tomb.team != team || tomb.pressed || tomb.made >= tick) continue;
    const CardDef& form = def_of(tomb.form);
    const auto* monster = form.ability ? std::get_if<effect::TombMonster>(&form.ability->effect) : nullptr;
    if (monster == nullptr) continue;
    if (res->card == tomb.form || res->card == monster->passive || res->card == monster->active) tomb.reset = true;
  }

  if (card.kind == CardKind::Spell) {
    if (const auto* summon = spell_shape<shape::Summon>(card)) {
      auto level = summon_level(db(), res->card, res->level);
      if (!level) internal_failure("validated at check_levels");
      for (PendingSpawn& e : formation_members(team, summon->unit, *level, point)) spawn_queue.push_back(std::move(e));
    } else {
      PendingSpawn e;
      e.team = team;
      e.card = res->card;
      e.level = res->level;
      e.pos = point;
      spawn_queue.push_back(e);
    }
  } else if (card.deploy_spawn_area) {
    // The card's own unit and its companions come down from the area while it lives.
    if (!spell::cast(db(), calib, arena, team, res->card, res->level, point, tick, spells))
      internal_failure("level validated at enqueue");
  } else if (card.spawn_pathfind) {
    // One traveller, made at its king block in the Spawn phase, bound for the point.
    PendingSpawn e;
    e.team = team;
    e.card = res->card;
    e.level = res->level;
    e.pos = point;
    if (calib.spawn_pathfind_destination == SpawnPathfindDestination::OrdinaryGroundDeployPoint) {
      const auto members = formation_members(team, res->card, res->level, point);
      if (!members.empty()) e.pos = members.front().pos;
    }
    spawn_queue.push_back(e);
  } else {
    for (PendingSpawn& e : formation_members(team, res->card, res->level, point)) spawn_queue.push_back(std::move(e));
    if (card.evo && card.evo->army) {
      // The army's general comes down behind the formation, offset in the placer's own frame.
      const ArmyDef& army = *card.evo->army;
      const bool red = team == Team::Red;
      const Vec2 own = Arena::own_frame(arena.width, arena.height, red, point);
      const Vec2 at{checked_sub(own.x, checked_mul(army.general_offset_x, 18)),
                    checked_sub(own.y, checked_mul(army.general_offset_y, 18))};
      const auto level = unit_level(db(), res->card, army.general.unit, std::nullopt, res->level);
      if (!level) internal_failure("the General's level is validated at try_new");
      PendingSpawn general;
      general.team = team;
      general.card = army.general.unit;
      general.level = *level;
      general.pos = Arena::own_frame(arena.width, arena.height, red, at);
      general.source = res->card;
      spawn_queue.push_back(general);
    }
  }
  return point;
}

std::expected<Vec2, std::uint8_t> BattleState::play_card(Team side, std::size_t slot, Vec2 pos) {
  auto r = deploy_slot(side, slot, pos);
  if (!r) return std::unexpected(reason_code(r.error()));
  return *r;
}

std::vector<PendingCommand> BattleState::pending_of_team(Team team) const {
  std::vector<PendingCommand> out;
  for (const PendingCommand& c : commands)
    if (c.team == team) out.push_back(c);
  return out;
}

void BattleState::deploy_countdown() {
  const bool lockstep = calib.rider_deploy == RiderDeploy::MirrorMount;
  // Read through views: a deploy's end creates no unit.
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto deploy_ms = ents.deploy_ms.view(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!alive[s] || deploy_ms[s] <= 0) continue;
    if (lockstep && ents.mount_is_live(s)) continue;
    if (calib.stun_pauses_deploy && ents.stun_ms[s] > 0) continue;
    if (ents.tunnel_dest[s]) continue;
    ents.deploy_ms[s] = std::max(checked_sub(ents.deploy_ms[s], calib.tick_ms), 0);
    ents.stagger_ms[s] = std::max(checked_sub(ents.stagger_ms[s], calib.tick_ms), 0);
    if (ents.deploy_ms[s] == 0) on_deployed(s);
  }
  if (lockstep) rider_deploy_lockstep();
}

}  // namespace kobrant
