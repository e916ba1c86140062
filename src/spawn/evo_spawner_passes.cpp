// The evolved spawners' own clocks: the extra waves of a soul-draining spawner and the spirits a
// furnace launches while it attacks.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "formation/formation_grid.hpp"
#include "spawn/emission_points.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"

namespace kobrant {

namespace {

// A furnace spirit lands this many ticks after it leaves.
constexpr std::uint32_t kSpiritFlightTicks = 10;

// Converts milliseconds to whole ticks, rounding toward zero and turning a negative result into 0;
// with step 100, 250 ms gives 2 ticks. Both passes pass a step of at least 1.
std::uint32_t ticks_of(std::int32_t ms, std::int32_t step) { return static_cast<std::uint32_t>(std::max(ms / step, 0)); }

// The card credited as the source of a spawn: the unit's own source card when it has one, else its
// own card, so units made by spawned units still point back to the first card.
std::uint16_t source_of(const Entities& e, std::uint32_t s) { return e.source[s] != kNoCard ? e.source[s] : e.card[s]; }

}  // namespace

// Each row pairs a unit with the tick its next wave is due. Rows of dead units, or of units whose
// card has no evolution, spawner or soul drain, are dropped. Rows not yet due are kept unchanged.
// A due row emits up to waves.count units, moves its due tick on by one period and is kept.
void BattleState::evo_spawner_pass() {
  if (evo.witch_waves.empty()) return;
  const std::int32_t step = std::max(calib.tick_ms, 1);
  std::vector<Emission>& batch = emissions;
  batch.clear();
  std::vector<IdU32> rows;
  // The rows are taken out, and the list is rebuilt from `kept` once the loop ends.
  rows.swap(evo.witch_waves);
  std::vector<IdU32> kept;
  for (IdU32& row : rows) {
    const EntityId u = row.first;
    if (!ents.is_live(u)) continue;
    const std::uint32_t k = u.index;
    const CardDef& card = def_of(ents.card[k]);
    if (!card.evo || !card.spawner || !card.evo->soul_drain) continue;
    // With a due tick of 40, tick 39 keeps the row as it is and tick 40 fires the wave.
    if (tick < row.second) {
      kept.push_back(row);
      continue;
    }
    const SpawnerDef& sp = *card.spawner;
    const auto level = unit_level(db(), ents.card[k], sp.unit, std::nullopt, ents.level[k]);
    if (!level) internal_failure(fmt("spawner level validated at deploy: {}", level.error()));
    const std::int32_t n = card.evo->soul_drain->waves.count;
    auto points = measured_ring_points(*this, k, sp.radius, n);
    if (!points) {
      const CardDef& unit = def_of(sp.unit);
      points = grid_points_on_land(arena, static_cast<int>(ents.team[k]), n, unit.collision_radius,
                                   unit.flying_height > 0, spawn_point(k, sp));
    }
    // Bounded by the wave count and by the points found, so a wave with fewer points emits fewer
    // units rather than failing.
    for (std::int32_t i = 0; i < n && static_cast<std::size_t>(i) < points->size(); ++i) {
      PendingSpawn p;
      p.team = ents.team[k];
      p.card = sp.unit;
      p.level = *level;
      p.pos = (*points)[static_cast<std::size_t>(i)];
      p.deploy_ms = 0;
      p.owner = u;
      p.source = source_of(ents, k);
      batch.push_back(Emission{ents.team_seq[k], static_cast<std::uint32_t>(i), ents.team[k], std::move(p)});
    }
    // The wave clock counts from the previous due tick, not from this pass.
    row.second = checked_add(row.second, ticks_of(card.evo->soul_drain->waves.every_ms, step));
    kept.push_back(row);
  }
  evo.witch_waves = std::move(kept);
  create_emissions(batch, true);
}

// For each run whose unit is live and fully deployed, this tracks when attacking starts and stops,
// queues launches and turns due launches into landings. Due landings become spirit emissions
// whether or not the furnace is still alive. A run is dropped only when its unit is dead and
// nothing is left in flight.
void BattleState::furnace_pass() {
  const std::int32_t step = std::max(calib.tick_ms, 1);
  const std::uint32_t now = tick;
  std::vector<Emission>& batch = emissions;
  batch.clear();
  for (FurnaceRun& run : evo.furnaces) {
    const CardDef& card = def_of(run.card);
    if (!card.evo || !card.evo->furnace) continue;
    const FurnaceDef& f = *card.evo->furnace;
    // Blue counts as +1 and Red as -1, so back_y is applied against each team's forward direction.
    const std::int32_t s = run.team == Team::Blue ? 1 : -1;
    if (ents.is_live(run.id)) {
      const std::uint32_t k = run.id.index;
      const bool idle = ents.attack_phase[k] == AttackPhase::Idle;
      // The clocks wait until the unit has finished deploying, but launches already queued still
      // resolve below.
      if (ents.deploy_ms[k] == 0) {
        // Quick mode starts only on a tick when the attack phase has just left Idle (it was idle
        // last tick) and quick mode is not already on.
        if (!idle && !run.attacking && !run.quick) {
          run.quick = true;
          run.first = true;
          run.next = checked_add(now, ticks_of(f.quick_after_ms, step));
        }
        // Counts consecutive ticks in which the unit is idle and has moved since the last tick.
        // Any other tick resets the count to 0, so the equality test below matches once, on the
        // tick the count reaches move_ms in ticks.
        run.moving = idle && ents.pos[k] != run.at ? checked_add(run.moving, 1u) : 0;
        if (run.moving == ticks_of(f.move_ms, step)) {
          run.quick = false;
          run.hold_until = checked_add(checked_add(now, ticks_of(f.delay_ms, step)), 1u);
        } else if (run.quick && run.next <= now) {
          // The launch leaves launch_ms later from the current side. Sides alternate on every
          // launch.
          run.launches.emplace_back(checked_add(now, ticks_of(f.launch_ms, step)), run.right);
          run.right = !run.right;
          // The first gap is one step shorter than the rest: with quick_ms 1000 and a step of 100,
          // the first gap is 9 ticks and later gaps are 10.
          run.next = checked_add(now, ticks_of(checked_sub(f.quick_ms, run.first ? step : 0), step));
          run.first = false;
        }
        run.attacking = !idle;
        run.at = ents.pos[k];
      }
      const Vec2 at = ents.pos[k];
      std::vector<TickFlag> waiting;
      for (const TickFlag& l : run.launches) {
        if (l.first > now) {
          waiting.push_back(l);
          continue;
        }
        // The landing point comes from the furnace's position on the tick the launch leaves. A
        // blue furnace at (5000, 8000) with side_x 600 and back_y 400 lands a right-side spirit at
        // (5600, 7600).
        const std::int32_t side = l.second ? s : -s;
        run.landings.emplace_back(checked_add(now, kSpiritFlightTicks),
                                  Vec2{checked_add(at.x, checked_mul(side, f.side_x)),
                                       checked_sub(at.y, checked_mul(s, f.back_y))});
      }
      run.launches = std::move(waiting);
    } else {
      run.launches.clear();
    }
    std::vector<TickPoint> flying;
    for (const TickPoint& l : run.landings) {
      if (l.first > now) {
        flying.push_back(l);
        continue;
      }
      if (!card.spawner) internal_failure(fmt("spawner level validated at deploy: {} has no spawner", card.name));
      if (card.spawner->unit == kUnresolved)
        internal_failure(fmt("spawner level validated at deploy: {}: spawned unit unresolved (the card was rejected "
                             "after its push)",
                             card.name));
      if (const auto m = level_multiplier(db(), card.spawner->unit, run.level); !m)
        internal_failure(fmt("spawner level validated at deploy: {}", m.error()));
      Vec2 p = l.second;
      // Ground spirits landing off the arena or on water move to the nearest passable ground, or
      // stay put if none is found. Flying spirits keep their point.
      if (def_of(f.spirit).flying_height < 1) {
        const bool off = p.x < 0 || p.x > arena.width || p.y < 0 || p.y > arena.height;
        if (off || (arena.bits_at(p) & arena.bit_water) != 0)
          p = nearest_passable_ground(arena, p, run.team == Team::Red).value_or(p);
      }
      PendingSpawn spawn;
      spawn.team = run.team;
      spawn.card = f.spirit;
      spawn.level = run.level;
      spawn.pos = p;
      spawn.deploy_ms = 0;
      spawn.owner = run.id;
      spawn.source = source_of(ents, run.id.index);
      batch.push_back(Emission{run.seq, 0, run.team, std::move(spawn)});
    }
    run.landings = std::move(flying);
  }
  std::erase_if(evo.furnaces, [&](const FurnaceRun& r) { return !ents.is_live(r.id) && r.landings.empty(); });
  create_emissions(batch, true);
}

}  // namespace kobrant
