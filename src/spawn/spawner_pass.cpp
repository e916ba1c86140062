// The periodic spawners: a timer in milliseconds per spawner unit runs down once it has deployed;
// at zero the unit emits the next unit of its wave (or the whole wave) and reloads.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/row_marks.hpp"
#include "formation/formation_grid.hpp"
#include "spawn/emission_points.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"

namespace kobrant {

void BattleState::spawner_passes(SpawnerEmissionTiming here) {
  if (calib.spawner_emission_timing != here || !combat_db()) return;
  // Each pass hands over its own batch before the next looks at the board.
  if (!evo.furnaces.empty()) furnace_pass();
  // Without a live unit of a spawning row the two passes find no unit: only a spawner's gates
  // are kept up, and the first looks noted this tick are dropped.
  const bool spawns = live_row_marks(*this) & row_marks::kSpawns;
  if (spawns || !evo.spawn_gates.empty()) spawner_pass();
  if (spawns) {
    life_state_pass();
  } else {
    scratch.first_looks.clear();
  }
  evo_spawner_pass();
}

std::int32_t BattleState::spawn_speed_step(std::uint32_t slot, bool buffed) const {
  if (!buffed) return calib.tick_ms;
  const auto& table = db().buffs;
  std::int64_t boost = 100;
  std::int64_t slow = 0;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const BuffSlot& b = ents.buff(slot, k);
    if (b.id == 0 || std::size_t{b.id} - 1 >= table.size()) continue;
    const std::int32_t p = table[std::size_t{b.id} - 1].spawn_speed_pct;
    if (p > 0) boost = std::max<std::int64_t>(boost, p);
    if (p < 0) slow = std::max<std::int64_t>(slow, checked_neg(std::int64_t{p}));
  }
  const std::int64_t m = checked_mul(boost, std::clamp<std::int64_t>(100 - slow, 0, 100)) / 100;
  return checked_cast<std::int32_t>(checked_mul(m, std::int64_t{calib.tick_ms}) / 100);
}

namespace {

// The unit's point of its place in the wave: a list shorter than the wave repeats its last point.
Vec2 wave_point(const std::vector<Vec2>& points, std::int32_t place) {
  if (points.empty()) internal_failure("a spawner's wave has no point");
  const std::size_t i = std::min(static_cast<std::size_t>(std::max(place, 0)), points.size() - 1);
  return points[i];
}

// The live, deployed units with a spawner, in slot order.
void deployed_spawners(const Entities& ents, const CoreCards& cards, std::vector<std::uint32_t>& out) {
  out.clear();
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto deploy_ms = ents.deploy_ms.view(n);
  const auto rows = ents.card.view(n);
  const CoreCards::Rows core = cards.rows();
  for (std::uint32_t k = 0; k < n; ++k)
    if (alive[k] && deploy_ms[k] <= 0 && core[rows[k]].spawner) out.push_back(k);
}

}  // namespace

void BattleState::spawner_pass() {
  std::erase_if(evo.spawn_gates, [&](const IdU32& g) { return !ents.is_live(g.first); });
  std::vector<Emission>& batch = emissions;
  batch.clear();
  const std::size_t gates_before = evo.spawn_gates.size();
  // Few units spawn: they are picked out first. A step changes no unit's life, deploy time or
  // card, nor creates one (the batch is created after the steps).
  auto& spawners = scratch.spawn_units;
  deployed_spawners(ents, *cards, spawners);
  for (const std::uint32_t k : spawners) {
    const CardDef& card = def_of(ents.card[k]);
    if (!card.spawner) continue;
    const SpawnerDef& sp = *card.spawner;
    const EntityId id = ents.id_of(k);

    if (sp.below_hp_pct) {
      const auto gate = std::find_if(evo.spawn_gates.begin(), evo.spawn_gates.begin() + gates_before,
                                     [&](const IdU32& g) { return g.first == id; });
      if (gate == evo.spawn_gates.begin() + gates_before) {
        const bool opens = checked_mul(std::int64_t{ents.hp[k]}, std::int64_t{100}) <=
                           checked_mul(std::int64_t{ents.max_hp[k]}, std::int64_t{*sp.below_hp_pct});
        // The gate's row is only looked up for slots before the scan's appends, so appending now
        // is the same as after the scan.
        if (opens) {
          evo.spawn_gates.emplace_back(id, checked_add(tick, 1u));
          ents.spawn_ms[k] = sp.start_time_ms.value_or(0);
          ents.spawn_wave_left[k] = 0;
        }
        continue;
      }
      if (tick < gate->second) continue;
    }

    const bool drill_held = std::any_of(evo.drills.begin(), evo.drills.end(), [&](const DrillRun& d) {
      return d.id == id && d.under_at > 0 && d.under_at < tick && tick <= checked_add(d.under_at, 37u);
    });
    if (drill_held) continue;

    std::int32_t step = 0;
    if (sp.source == SpawnSource::Columns) {
      if (calib.spawner_stun_pauses && ents.stun_ms[k] > 0) continue;
      step = spawn_speed_step(k, calib.spawn_spawner_spawn_speed == SpawnSpawnerSpawnSpeed::Buffed);
    } else {
      const bool furnace_holds = std::any_of(evo.furnaces.begin(), evo.furnaces.end(), [&](const FurnaceRun& f) {
        return f.id == id && (f.quick || tick <= f.hold_until);
      });
      if (furnace_holds) continue;
      step = spawn_speed_step(k, calib.action_spawner_spawn_speed == ActionSpawnerSpawnSpeed::Buffed);
    }

    std::int32_t t = checked_sub(ents.spawn_ms[k], step);
    std::int32_t w = ents.spawn_wave_left[k];
    if (t < 1) {
      const auto level = unit_level(db(), ents.card[k], sp.unit, std::nullopt, ents.level[k]);
      if (!level) internal_failure(fmt("spawner level validated at deploy: {}", level.error()));
      const CardDef& unit = def_of(sp.unit);
      const Team team = ents.team[k];
      std::vector<Vec2> points;
      const bool measured = calib.spawner_spawn_point == SpawnPoint::ClientRoundedFacingDegree ||
                            calib.spawner_spawn_point == SpawnPoint::Client16402Measured;
      if (measured && sp.radius) {
        points = *measured_ring_points(*this, k, sp.radius, sp.number);
        if (calib.ring_creation_order == RingCreationOrder::ClientDescendingAngle)
          std::reverse(points.begin(), points.end());
      } else {
        Vec2 q;
        if (sp.to_location) {
          const std::int32_t s = team == Team::Blue ? 1 : -1;
          const Vec2 at = ents.pos[k];
          q = Vec2{checked_add(at.x, checked_mul(checked_mul(s, sp.to_location->first), arena.cell)),
                   checked_add(at.y, checked_mul(checked_mul(s, sp.to_location->second), arena.cell))};
        } else {
          q = spawn_point(k, sp);
        }
        const std::int32_t n = sp.interval_ms == 0 ? sp.number : 1;
        points = grid_points_on_land(arena, static_cast<int>(team), n, unit.collision_radius,
                                     unit.flying_height > 0, q);
      }
      std::optional<std::int32_t> room;
      if (sp.limit) {
        std::int32_t owned = 0;
        for (std::uint32_t j = 0; j < ents.slot_count(); ++j)
          if (ents.alive[j] && ents.spawned_by[j] == id) ++owned;
        room = checked_sub(*sp.limit, owned);
      }
      const bool interval_kind = sp.source == SpawnSource::ActionInterval;
      std::uint32_t e = 0;
      bool started = false;
      do {
        if (w == 0) {
          if (started) break;
          w = sp.number;
          started = true;
        }
        const std::int32_t place = std::max(checked_sub(sp.number, w), 0);
        if (room && *room <= 0) {
          // A full spawner skips the unit but keeps its cadence.
        } else {
          if (room) --*room;
          PendingSpawn p;
          p.team = team;
          p.card = sp.unit;
          p.level = *level;
          p.pos = wave_point(points, place);
          if (interval_kind) {
            p.deploy_ms = sp.emit_deploy_ms;
          } else if (calib.spawner_spawned_deploy_time == SpawnerSpawnedDeployTime::Zero) {
            p.deploy_ms = 0;
          }
          p.owner = id;
          p.source = ents.source[k] != kNoCard ? ents.source[k] : ents.card[k];
          p.acquire_delay = interval_kind;
          batch.push_back(Emission{ents.team_seq[k], e, team, std::move(p)});
          ++e;
        }
        w = checked_sub(w, 1);
        std::int32_t r = sp.interval_ms;
        if (w <= 0) {
          r = calib.spawner_pause_anchor == SpawnerPauseAnchor::AfterLastUnit
                  ? sp.pause_time_ms
                  : std::max(checked_sub(sp.pause_time_ms,
                                         checked_mul(checked_sub(sp.number, 1), sp.interval_ms)),
                             0);
        }
        t = calib.spawner_timer_leftover == SpawnerTimerLeftover::Carried ? checked_add(t, r) : r;
      } while (t < 1);
    }
    // Each unit's timer is its own: writing it now reads the same as writing it after the scan.
    ents.spawn_ms[k] = t;
    ents.spawn_wave_left[k] = w;
  }
  create_emissions(batch, true);
}

}  // namespace kobrant
