// An evolved unit made by the Spawn phase opens the run record of each mechanic its evolution has,
// and an evolved cannon lays its barrage. The records start as the mechanics' passes expect them.
#include <limits>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// ms in whole ticks; a tick shorter than 2 ms counts every millisecond as a tick.
std::int32_t whole_ticks(std::int32_t ms, std::int32_t tick_ms) { return ms / (tick_ms >= 2 ? tick_ms : 1); }

}  // namespace

std::uint32_t BattleState::spawn_group(Team team, SpawnGroups& groups) {
  std::optional<std::uint32_t>& taken = groups[team_index(team)];
  if (!taken) {
    if (evo.next_group == std::numeric_limits<std::uint32_t>::max()) internal_failure("evolution groups exhausted");
    taken = ++evo.next_group;
  }
  return *taken;
}

void BattleState::evo_created(const PendingSpawn& e, std::uint32_t s, SpawnGroups& groups) {
  const CardDb* cdb = combat_db();
  if (cdb == nullptr) return;
  const CardDef& card = cdb->card(e.card);
  if (!card.evo) return;
  const EvoDef& evo_def = *card.evo;
  const EntityId id = ents.id_of(s);
  if (evo_def.duplication) evo.members.emplace_back(id, spawn_group(e.team, groups));
  if (evo_def.snipe) evo.snipers.emplace_back(id, evo_def.snipe->ammo, std::nullopt);
  if (evo_def.spear) evo.spears.emplace_back(id, 0);
  if (evo_def.ram) evo.rams.push_back(RamState{id, std::nullopt, {}, false});
  if (evo_def.stages) evo.stages.emplace_back(id, tick);
  if (evo_def.soul_drain) {
    const std::int32_t q = whole_ticks(evo_def.soul_drain->waves.first_ms, calib.tick_ms);
    evo.witch_waves.emplace_back(id, checked_add(tick, static_cast<std::uint32_t>(std::max(q - 1, 0))));
  }
  // The cage run opens with the unit itself (spawn_now), wherever the unit is made.
  if (evo_def.net) {
    std::int32_t ms = evo_def.net->initial_ms;
    if (calib.net_initial_cooldown == NetInitialCooldown::AfterDeploy) ms = checked_add(ms, card.deploy_time_ms);
    const std::int32_t wait = std::max(whole_ticks(ms, calib.tick_ms), 0);
    evo.nets.push_back(NetRun{id, checked_add(tick, static_cast<std::uint32_t>(wait)), std::nullopt, 0, std::nullopt});
  }
  if (evo_def.furnace) {
    FurnaceRun run;
    run.id = id;
    run.team = e.team;
    run.card = e.card;
    run.level = ents.level[s];
    run.seq = ents.team_seq[s];
    run.at = ents.pos[s];
    run.right = true;
    evo.furnaces.push_back(std::move(run));
  }
  if (evo_def.army) {
    const ArmyRole role = evo_def.army->general.unit == e.card ? ArmyRole::General : ArmyRole::Soldier;
    evo.armies.push_back(ArmyMember{id, spawn_group(e.team, groups), role});
  }
  if (evo_def.barrage) lay_barrage(e, s, *evo_def.barrage);
}

// One flight per bomb: the bomb's column, its distance ahead of the cannon toward the enemy, and
// a fall of its life rounded down to whole ticks plus three.
void BattleState::lay_barrage(const PendingSpawn& e, std::uint32_t s, const BarrageDef& barrage) {
  const auto pct = level_multiplier(db(), e.card, e.level);
  if (!pct) internal_failure("the cannon's level is validated at the play");
  const auto* shot = barrage.shot.shape.get<shape::Projectile>();
  const std::int64_t base = shot != nullptr && shot->hit ? shot->hit->damage : 0;
  const auto damage = checked_cast<std::int32_t>(checked_mul(base, std::int64_t{*pct}) / 100);
  const std::int32_t ahead_sign = e.team == Team::Red ? -1 : 1;
  const std::int32_t step = std::max(calib.tick_ms, 1);
  for (const BarrageBomb& bomb : barrage.bombs) {
    const Vec2 at = arena.held_inside(Vec2{bomb.x, checked_add(checked_mul(bomb.ahead, ahead_sign), ents.pos[s].y)});
    const std::int32_t delay = checked_mul(checked_add(bomb.life_ms / step, 3), calib.tick_ms);
    spells.push_back(Spell{e.team, e.card, e.level, damage, 0, FlightMotion{at, at, Vec2{}, delay}, 0, 0});
  }
}

}  // namespace kobrant
