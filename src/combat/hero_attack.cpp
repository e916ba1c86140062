// The Attack phase's share of hero abilities: the runs that hold a unit out of its attack cycle,
// the casting hero whose hold keeps its target, a swing's start (a siege form's entry, a ramp's
// stage buff) and the books a hit keeps (a levelling quest, a warp strike, a ramp stage).
#include "combat/hero_attack.hpp"

#include <algorithm>
#include <variant>

#include "fixed/checked.hpp"
#include "status/hero_runs.hpp"
#include "status/status_cards.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

template <class E>
const E* hero_effect_of(const CardDef& def) {
  return def.ability ? std::get_if<E>(&def.ability->effect) : nullptr;
}

}  // namespace

std::uint32_t first_hero_form_row(const CardDb& db) {
  std::uint32_t first = CardDb::kMaxCards;
  for (const auto& [base, form] : db.hero_form_index) first = std::min<std::uint32_t>(first, form);
  return first;
}

const SiegeDef* siege_of_unit(const CardDb& db, std::uint16_t unit) {
  for (const auto& [base, form] : db.hero_form_index)
    if (const auto* siege = hero_effect_of<effect::Siege>(db.card(form)); siege && siege->unit == unit) return siege;
  return nullptr;
}

const PowerShotDef* power_shot_taken(const CardDef& def, std::uint8_t attack_seq) {
  if (attack_seq != 1) return nullptr;
  const auto* decoy = hero_effect_of<effect::DecoyWarp>(def);
  // The definition keeps a power shot in every decoy warp; one the form never gave is empty.
  if (!decoy || decoy->power == PowerShotDef{}) return nullptr;
  return &decoy->power;
}

bool BattleState::run_holds_attack(std::uint32_t slot) const {
  const EntityId me = ents.id_of(slot);
  // A chain that waits for a ground victim lets its champion strike meanwhile. One that runs to
  // its current target holds the attack only while it would dash at it: with no such target the
  // champion's cycle runs out as any unit's, so that it walks to its next target; held for good,
  // a cycle stopped short of its end kept it standing.
  const bool waits = calib.dash_chain_pending == DashChainPending::WaitForGroundCharacter;
  for (const ChainRun& r : chains) {
    if (r.id != me) continue;
    if (r.phase != ChainPhase::Seek) return true;
    if (waits) continue;
    if (const auto* chain = run_effect<effect::DashChain>(me); !chain || chain_dash_at(slot, *chain)) return true;
  }
  for (const SpinRun& r : spins)
    if (r.id == me && r.began) return true;
  if (!lifts.empty()) {
    const CardDb& cdb = db();
    for (const LiftRun& r : lifts) {
      if (r.id != me) continue;
      const auto* lift = hero_effect_of<effect::GroundToAir>(cdb.card(r.ground));
      if (!lift) continue;
      // The unit stops attacking for the descent, the last transition of its flight.
      const std::int64_t turn = (std::int64_t{lift->total_ms} - lift->transition_ms) / std::max(calib.tick_ms, 1);
      if (std::int64_t{r.fired} + turn <= std::int64_t{tick}) return true;
    }
  }
  for (const WarpRun& r : warps.runs)
    if (r.id == me && !r.arrived) return true;
  return false;
}

bool BattleState::casting_keeps_target(std::uint32_t slot, const CardDef& def) const {
  if (!def.ability || !def.ability->keep_target) return false;
  const EntityId me = ents.id_of(slot);
  return std::any_of(hero_units.begin(), hero_units.end(), [&](const HeroUnit& h) { return h.id == me && h.casting; });
}

void BattleState::on_attack_start(std::uint32_t slot) {
  const CardDb& cdb = db();
  const std::uint16_t row = ents.card[slot];
  const CardDef& def = cdb.card(row);
  if (row >= first_hero_form_row(cdb)) [[unlikely]] {
    if (const SiegeDef* siege = siege_of_unit(cdb, row)) {
      const auto& target = ents.target[slot];
      const bool near = target && ents.is_live(*target) &&
                        in_reach(calib, ents.pos[slot], siege->near_range, ents.radius[slot],
                                 ents.pos[target->index], ents.radius[target->index]);
      ents.attack_seq[slot] = near ? 2 : 1;
    }
  }
  if (!def.ramp) return;
  const EntityId me = ents.id_of(slot);
  const auto run = std::find_if(warps.ramps.begin(), warps.ramps.end(), [&](const RampRun& r) { return r.id == me; });
  if (run == warps.ramps.end()) return;
  run->grace_ms = ramp_grace_set(slot, def.ramp->grace_ms);
  const auto& levels = def.ramp->levels;
  const auto level = std::find_if(levels.begin(), levels.end(), [&](const RampLevel& l) { return l.at == run->count; });
  if (level == levels.end()) return;
  drop_buffs(ents, slot, levels);
  hero_runs::self_buff(*this, slot, level->buff);
}

void BattleState::quest_hit(std::uint32_t slot, const CardDef& def) {
  const auto* level_up = hero_effect_of<effect::LevelUp>(def);
  if (!level_up) return;
  const EntityId me = ents.id_of(slot);
  const auto run = std::find_if(quests.begin(), quests.end(), [&](const QuestRun& q) { return q.id == me && !q.stopped; });
  if (run != quests.end()) run->filled_ms = checked_add(run->filled_ms, level_up->quest.per_hit_ms);
}

void BattleState::strike_and_ramp_hit(std::uint32_t slot, const CardDef& def, std::size_t first_shot) {
  const EntityId me = ents.id_of(slot);
  const auto* warp = hero_effect_of<effect::Warp>(def);
  const auto strike = warp ? std::find_if(warps.strikes.begin(), warps.strikes.end(),
                                          [&](const StrikeRun& r) { return r.id == me; })
                           : warps.strikes.end();
  if (strike != warps.strikes.end()) {
    const std::int64_t w = warp->after_delay_ms / std::max(calib.tick_ms, 1);
    const auto after = [&](std::uint32_t t) { return checked_cast<std::uint32_t>(std::int64_t{t} + w); };
    const auto own_shots = [&](auto&& change) {
      for (std::size_t i = first_shot; i < projectiles.size(); ++i)
        if (projectiles[i].firer == me) change(projectiles[i]);
    };
    if (tick < strike->until && !strike->crown_from) {
      // The first hit of the warp carries the strike, and spends the strike's buff.
      const std::int32_t damage = scaled_by_level(db(), ents.card[slot], ents.level[slot], warp->strike_damage);
      own_shots([&](Projectile& p) {
        p.damage = damage;
        p.crown_pct = warp->strike_crown_pct;
      });
      const auto id = checked_cast<std::uint16_t>(std::uint32_t{warp->strike.buff} + 1);
      for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
        if (ents.buff(slot, k).id == id) ents.buff(slot, k) = BuffSlot{};
      strike->crown_from = after(tick);
    } else {
      std::uint32_t from = after(strike->until);
      if (!strike->crown_from) {
        strike->crown_from = from;
      } else {
        from = *strike->crown_from;
      }
      if (from <= tick) own_shots([&](Projectile& p) { p.crown_pct = warp->after_crown_pct; });
    }
  }
  if (!def.ramp) return;
  const auto run = std::find_if(warps.ramps.begin(), warps.ramps.end(), [&](const RampRun& r) { return r.id == me; });
  if (run == warps.ramps.end()) return;
  run->count = static_cast<std::uint8_t>(std::min(run->count + 1, 99));
  run->grace_ms = ramp_grace_set(slot, def.ramp->grace_ms);
}

}  // namespace kobrant
