// The Status-phase runs of evolved forms: a wounded unit drops its barrel once, and a flyer
// brought low falls, turns into its grounded form, lands its area and walks a fresh route.
#include <algorithm>

#include "card/level.hpp"
#include "combat/row_marks.hpp"
#include "spell/cast.hpp"
#include "status/hero_runs.hpp"
#include "status/status_cards.hpp"

namespace kobrant {

namespace {
bool dropped_already(const std::vector<EntityId>& drops, EntityId id) {
  return std::find(drops.begin(), drops.end(), id) != drops.end();
}
}  // namespace

void BattleState::barrel_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  // Without a barrel carrier alive the walk has nothing to drop.
  const std::size_t n = live_row_marks(*this) & row_marks::kBarrel ? ents.slot_count() : 0;
  // Made during the walk, joined to the spells after it: slot order.
  std::vector<Spell> made;
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!ents.alive[s] || ents.hp[s] <= 0) continue;
    const CardDef& c = db->card(ents.card[s]);
    if (!c.evo || !c.evo->barrel) continue;
    const BarrelDef& barrel = *c.evo->barrel;
    if (std::int64_t{barrel.at_hp_pct} * ents.max_hp[s] < std::int64_t{ents.hp[s]} * 100) continue;
    if (ents.attack_phase[s] != AttackPhase::Idle) continue;
    const EntityId id = ents.id_of(s);
    if (dropped_already(evo.barrel_drops, id)) continue;
    const CardRow extra = barrel.extra.unit;
    const CardDef& bomb = db->card(extra);
    // Only a death bomb drops; anything else waits, and may become one after a rebind.
    if (!bomb.summon_only || !bomb.spell) continue;
    const auto level = unit_level(*db, ents.card[s], extra, std::nullopt, ents.level[s]);
    if (!level) internal_failure("the drop's level validated at deploy");
    const auto pct = level_multiplier(*db, extra, *level);
    if (!pct) internal_failure("the drop's level validated at deploy");
    const std::int32_t side = ents.team[s] == Team::Blue ? 1 : -1;
    const Vec2 at = arena.held_inside(Vec2{checked_add(ents.pos[s].x, checked_mul(side, barrel.extra_offset_x)),
                                           checked_add(ents.pos[s].y, checked_mul(side, barrel.extra_offset_y))});
    const auto damage = checked_cast<std::int32_t>(std::int64_t{bomb.death_damage} * *pct / 100);
    made.push_back(Spell{ents.team[s], extra, *level, damage, 0,
                         FlightMotion{at, at, Vec2{}, checked_add(calib.tick_ms, bomb.deploy_time_ms)}, 0, 0});
    evo.barrel_drops.push_back(id);
  }
  spells.insert(spells.end(), made.begin(), made.end());
  std::erase_if(evo.barrel_drops, [&](EntityId id) { return !ents.is_live(id); });
}

void BattleState::fall_pass() {
  if (falls.empty()) return;
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const std::int64_t now = tick;
  const bool late = calib.fall_grounding == FallGrounding::Client15535LateKeptWalk;
  std::erase_if(falls, [&](FallRun& run) {
    if (!ents.is_live(run.id)) return true;
    const CardDef& c = db->card(run.card);
    if (!c.evo || !c.evo->fall) return true;
    const FallDef& fall = *c.evo->fall;
    const std::uint32_t s = run.id.index;
    if (!run.land_at) {
      if (std::int64_t{ents.max_hp[s]} * fall.at_hp_pct < std::int64_t{ents.hp[s]} * 100) return false;
      run.land_at = checked_cast<std::uint32_t>(checked_add(checked_add(now, hero_runs::ticks_of(*this, fall.transition_ms)),
                                                            std::int64_t{1}));
    }
    const std::int64_t land = *run.land_at;
    if (now == land && !late) {
      rebind_unit(s, fall.grounded.unit, false);
      ents.flying[s] = false;
    }
    if (now == land + 1) {
      if (!spell::cast(*db, calib, arena, ents.team[s], run.card, ents.level[s], ents.pos[s], tick, spells))
        internal_failure("the landing area loads with its card");
    }
    if (now < land + std::max<std::int64_t>(hero_runs::ticks_of(*this, fall.reset_path_ms), 1)) return false;
    ents.route[s].clear();
    ents.route_goal[s].reset();
    ents.seg_dir[s] = Vec2{};
    return !(late && now <= land + 1);
  });
}

void BattleState::late_falls() {
  if (calib.fall_grounding != FallGrounding::Client15535LateKeptWalk || falls.empty()) return;
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  // Collected first, then rebound: a rebind may not disturb the walk over the runs.
  std::vector<std::pair<std::uint32_t, CardRow>> due;
  for (const FallRun& run : falls) {
    if (!ents.is_live(run.id) || !run.land_at) continue;
    const std::uint32_t at = *run.land_at == UINT32_MAX ? UINT32_MAX : *run.land_at + 1;
    if (at != tick) continue;
    const CardDef& c = db->card(run.card);
    if (c.evo && c.evo->fall) due.emplace_back(run.id.index, c.evo->fall->grounded.unit);
  }
  for (const auto& [slot, row] : due) rebind_unit(slot, row, false);
}

}  // namespace kobrant
