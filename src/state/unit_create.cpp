// Unit creation: a card row, a level and a point become an entity with level-scaled stats.
#include <limits>

#include "state/battle_state.hpp"
#include "state/records_text.hpp"
#include "state/unit_create_record.hpp"

#include "spell/battle_casts.hpp"

namespace kobrant {

namespace {
// Applies a percentage in 64 bits and truncates toward zero: 1000 at 127 gives 1270, and 7 at 150
// gives 10.
std::int32_t scale(std::int32_t value, std::int32_t percent) {
  return checked_cast<std::int32_t>(checked_mul(std::int64_t{value}, std::int64_t{percent}) / 100);
}
}  // namespace

// Compound ladder starting from 100: each level from 2 up multiplies by 100 plus its rate, then
// floors over 100. Levels above the cap use the after-cap rate; others use the king or princess
// rate. A princess rate of 10 gives 100, 110, 121 for levels 1 to 3. A level below 1, a 64-bit
// overflow or a result outside int32 is refused.
std::expected<std::int32_t, std::string> tower_ladder_percent(const Calib& calib, EntityKind kind, std::int32_t level,
                                                              const TowerPercents& rates) {
  if (level < 1) return std::unexpected(fmt("tower level {} is not a level", level));
  std::int64_t p = 100;
  for (std::int32_t w = 2; w <= level; ++w) {
    const std::int32_t g = w > calib.tower_ladder_cap_level ? rates.after_cap
                           : kind == EntityKind::KingTower  ? rates.king
                                                            : rates.princess;
    // A level the caller asked for may take the product past 64 bits: that is a refusal too.
    std::int64_t grown = 0;
    if (__builtin_mul_overflow(p, std::int64_t{100} + g, &grown))
      return std::unexpected(fmt("tower level {}: multiplier overflow", level));
    p = grown / 100;
  }
  if (!std::in_range<std::int32_t>(p)) return std::unexpected(fmt("tower level {}: multiplier overflow", level));
  return static_cast<std::int32_t>(p);
}

// Only the compound-floor ladder is checked, and any other setting passes. The four tower ladders
// are tried at the given level, and the first that fails is reported with its key, rate, tower
// kind and stat.
std::expected<void, std::string> tower_ladders_fit(const Calib& calib, std::int32_t level) {
  if (calib.tower_ladder != TowerLadder::GlobalsPercentPerLevelCompoundFloor) return {};
  // Each ladder named by the rate of its own levels; only the king's damage rate is a key.
  struct Ladder {
    EntityKind kind;
    const TowerPercents& rates;
    std::int32_t rate;
    std::string_view name;
  };
  const Ladder ladders[] = {
      {EntityKind::KingTower, calib.tower_hp_pct, calib.tower_hp_pct.king,
       "globals.csv HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL"},
      {EntityKind::PrincessTower, calib.tower_hp_pct, calib.tower_hp_pct.princess,
       "globals.csv HITPOINT_INCREASE_PERCENT_PER_TOWER_LEVEL"},
      {EntityKind::KingTower, calib.tower_dmg_pct, calib.tower_dmg_pct.king,
       "combat.KING_DAMAGE_PERCENT_PER_LEVEL.value"},
      {EntityKind::PrincessTower, calib.tower_dmg_pct, calib.tower_dmg_pct.princess,
       "globals.csv DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL"},
  };
  for (const Ladder& l : ladders) {
    if (tower_ladder_percent(calib, l.kind, level, l.rates)) continue;
    // Hitpoint or damage is told apart by which calibration table the reference points at.
    return std::unexpected(fmt("{} = {} overflows the {} {} ladder", l.name, l.rate,
                               l.kind == EntityKind::KingTower ? "KingTower" : "PrincessTower",
                               &l.rates == &calib.tower_hp_pct ? "hitpoint" : "damage"));
  }
  return {};
}

std::expected<std::int32_t, std::string> BattleState::tower_ladder_percent(EntityKind kind, std::int32_t level,
                                                                           const TowerPercents& rates) const {
  return kobrant::tower_ladder_percent(calib, kind, level, rates);
}

// Returns the hitpoint and damage percents. Towers under the compound ladder get their two
// ladders; every other unit, and towers under other ladders, get the card's level multiplier for
// both.
std::expected<std::pair<std::int32_t, std::int32_t>, std::string> BattleState::unit_percents(std::uint16_t card_row,
                                                                                           std::int32_t level,
                                                                                           EntityKind kind) const {
  const bool tower = kind == EntityKind::KingTower || kind == EntityKind::PrincessTower;
  if (tower && calib.tower_ladder == TowerLadder::GlobalsPercentPerLevelCompoundFloor) {
    auto hp = tower_ladder_percent(kind, level, calib.tower_hp_pct);
    if (!hp) return std::unexpected(std::move(hp.error()));
    auto dm = tower_ladder_percent(kind, level, calib.tower_dmg_pct);
    if (!dm) return std::unexpected(std::move(dm.error()));
    return std::pair{*hp, *dm};
  }
  auto m = cards->level_multiplier(card_row, level);
  if (!m) return std::unexpected(std::move(m.error()));
  return std::pair{*m, *m};
}

std::expected<EntityId, std::string> BattleState::spawn_now(Team team, std::uint16_t card_row, std::int32_t level,
                                                            std::int32_t x, std::int32_t y, EntityKind kind,
                                                            bool fresh) {
  // Offsets and rings laid from a unit near an edge reach past it; a unit put down there could
  // never act again, so every unit comes down on the board.
  const Vec2 at = arena.held_inside(Vec2{x, y});
  x = at.x;
  y = at.y;
  // The pending source is taken and reset before any refusal below, so it applies to this one call
  // even when the call fails.
  const std::uint16_t source_taken = spawn_source;
  spawn_source = kNoCard;
  const CoreCard& card = card_of(card_row);
  if (!card.unbuilt.empty()) return std::unexpected(fmt("{}: {} is not simulated", card.name, card.unbuilt));

  const bool tower = kind == EntityKind::KingTower || kind == EntityKind::PrincessTower;
  const auto percents = unit_percents(card_row, level, kind);
  if (!percents) return std::unexpected(percents.error());
  const auto [hp_pct, dmg_pct] = *percents;
  // Shield and death damage always follow the card's own multiplier, even on a tower whose
  // hitpoints and damage follow its ladder.
  auto own = cards->level_multiplier(card_row, level);
  if (!own) return std::unexpected(std::move(own.error()));

  NewEntity n;
  n.mass = card.mass;
  n.level = level;
  n.pos = Vec2{x, y};
  n.hp = scale(card.hitpoints, hp_pct);
  n.shield = scale(card.shield_hitpoints, *own);
  n.damage = scale(card.damage, dmg_pct);
  n.death_damage = scale(card.death_damage, *own);
  n.radius = card.collision_radius;
  n.speed = row_speed(card);
  n.deploy_ms = card.deploy_time_ms;
  n.spawn_tick = tick;
  n.card = card_row;
  n.team = team;
  n.flying = card.flying_height > 0;
  n.kind = kind;
  const EntityId id = ents.insert(n);
  const std::uint32_t s = id.index;
  ents.source[s] = source_taken == kNoCard ? card_row : source_taken;

  // Each list on its own: a loaded battle's may differ in length.
  if (lifetime_ms.size() <= s) lifetime_ms.resize(std::size_t{s} + 1);
  if (lifetime_acc.size() <= s) lifetime_acc.resize(std::size_t{s} + 1);
  // Towers never carry a lifetime; other units take the card's, which may be empty.
  lifetime_ms[s] = tower ? std::nullopt : card.lifetime_ms;
  lifetime_acc[s] = 0;

  if (kind == EntityKind::Building && card.drill) evo.drills.push_back(DrillRun{id});
  // Troops get a lane unless towers are picked by current x. The lane window stays open at the
  // maximum until on_deployed sets its end.
  if (kind == EntityKind::Troop && calib.first_tower_pick != FirstTowerPick::CurrentX) {
    ents.spawn_lane[s] = spawn_lane_at(team, {x, y});
    ents.lane_window_end[s] = std::numeric_limits<std::uint32_t>::max();
  }
  if (card.starts_visible) ents.reveal_from[s] = tick;
  if (auto cast = spell::cast_spawn_area(*this, s, fresh); !cast) return std::unexpected(std::move(cast.error()));
  if (card.rider) {
    if (auto r = spawn_riders(id, card.rider->count, card.rider->card, team, level, x, y); !r)
      return std::unexpected(std::move(r.error()));
  }
  if (auto made = ability_unit_created(id, Vec2{x, y}, fresh); !made) return std::unexpected(std::move(made.error()));
  if (card.fall) falls.push_back(FallRun{id, card_row, std::nullopt});
  open_cage_run(id, card_row, ents.pos[s]);
  if (card.ring_on_start) evo.rings.push_back(RingRun{id, team, card_row, level, Vec2{x, y}, tick, {}});
  // A unit with no deploy time is treated as deployed at once, after all the runs above are
  // registered.
  if (ents.deploy_ms[s] == 0) on_deployed(s);
  return id;
}

// Reads the point in the team's own frame: 1 for the left-lane bit, 2 for the right, 3 for both
// and 0 for neither, which on_deployed takes as no lane window.
std::uint8_t BattleState::spawn_lane_at(Team team, Vec2 p) const {
  const std::uint8_t b = arena.bits_in_team_frame(static_cast<int>(team_index(team)), p);
  return static_cast<std::uint8_t>(((b & arena.bit_lane_left) != 0 ? 1 : 0) | ((b & arena.bit_lane_right) != 0 ? 2 : 0));
}

// The slide end is an absolute tick, now plus slide_ticks, with 0 meaning no slide. An explicit
// deploy time is applied last, and a zero one deploys the unit at once.
void write_spawn_record(BattleState& st, std::uint32_t s, const PendingSpawn& p) {
  Entities& e = st.ents;
  e.spawned_by[s] = p.owner;
  e.stagger_ms[s] = p.stagger_ms;
  e.death_slide_centre[s] = p.slide_centre;
  e.death_slide_radius[s] = p.slide_radius;
  e.death_slide_until[s] = p.slide_ticks > 0 ? checked_add(st.tick, std::uint32_t{p.slide_ticks}) : 0;
  e.death_slide_end[s] = p.slide_end;
  if (p.facing) e.facing[s] = *p.facing;
  if (p.acquire_delay) st.delay_acquisition(s, p.action_made);
  if (p.cloned) st.make_copy(s);
  if (p.deploy_ms) {
    e.deploy_ms[s] = *p.deploy_ms;
    if (*p.deploy_ms == 0) st.on_deployed(s);
  }
}

// Hitpoints and max hitpoints become the calibrated clone values whatever the level. The shield
// takes the clone shield only when the unit had at least 1 and the cards keep clone shields;
// otherwise it becomes 0.
void BattleState::make_copy(std::uint32_t slot) {
  const auto [hitpoints, shield] = calib.clone_hitpoints;
  ents.hp[slot] = hitpoints;
  ents.max_hp[slot] = hitpoints;
  ents.shield[slot] = ents.shield[slot] >= 1 && cards->clone_preserve_shield ? shield : 0;
  ents.cloned[slot] = true;
}

// Under Oracle2026, a unit that stops after moving has its speed scaled by its whole cycle over
// its walking time: speed 60, wait 500 and stop-after 1000 give 60 times 1500 over 1000, which is
// 90.
std::int32_t BattleState::row_speed(const CoreCard& card) const {
  std::int32_t raw_speed = card.speed;
  if (calib.path_model == PathModel::Oracle2026 && card.stop_movement_after_ms >= 1) {
    raw_speed = checked_cast<std::int32_t>(
        checked_mul(std::int64_t{card.speed}, checked_add(std::int64_t{card.wait_ms}, std::int64_t{card.stop_movement_after_ms})) /
        card.stop_movement_after_ms);
  }
  return checked_mul(raw_speed, calib.speed_to_subtiles_per_tick);
}

// Empty when the slot has no lifetime entry or a lifetime at or below zero. Max hp 1000 over a
// 30000 ms lifetime gives 1000 times 100000 over 30000, which is 3333, then 3333 over 20, which is
// 166.
std::optional<std::int32_t> BattleState::lifetime_drain_per_tick(std::uint32_t slot) const {
  if (slot >= lifetime_ms.size() || !lifetime_ms[slot] || *lifetime_ms[slot] <= 0) return std::nullopt;
  // The divisor 20 is fixed by the rule; it does not follow the tick length.
  const std::int64_t v = checked_mul(std::int64_t{ents.max_hp[slot]}, std::int64_t{100000}) / *lifetime_ms[slot] / 20;
  return checked_cast<std::int32_t>(v);
}

// Under any rule but None, troops wait until seven ticks after their spawn tick. Buildings wait
// only under the eighth-frame rule and when action_made is set. The guard is the largest spawn
// tick whose sum with 7 still fits 32 bits.
void BattleState::delay_acquisition(std::uint32_t slot, bool action_made) {
  const auto rule = calib.spawned_unit_acquire_delay;
  if (rule == SpawnedUnitAcquireDelay::None) return;
  const bool troop = ents.kind[slot] == EntityKind::Troop;
  const bool building = ents.kind[slot] == EntityKind::Building;
  if (troop || (rule == SpawnedUnitAcquireDelay::Client8thFrameActionBuildings && building && action_made)) {
    if (ents.spawn_tick[slot] > 4294967288u) internal_failure("spawn tick too large for the acquisition delay");
    ents.acquirable_from[slot] = ents.spawn_tick[slot] + 7;
  }
}

void BattleState::on_deployed(std::uint32_t slot) {
  const CoreCard& card = card_of(ents.card[slot]);
  // A building with a hide-up time starts either hidden with a zero clock or up for its hide time,
  // depending on the calibration.
  if (ents.kind[slot] == EntityKind::Building && card.hide_up_time_ms) {
    if (calib.hide_starts_hidden) {
      ents.hide[slot] = HideState::Hidden;
      ents.hide_ms[slot] = 0;
    } else {
      ents.hide[slot] = HideState::Up;
      ents.hide_ms[slot] = card.hide_time_ms;
    }
  }
  if (card.spawner) {
    const CoreSpawner& sp = *card.spawner;
    ents.spawn_wave_left[slot] = 0;
    // Without an action interval, the first wave waits either a pause or nothing, the start time
    // counted from activation, or the start time less the deploy time: a start of 2000 and a
    // deploy of 1000 leave 1000.
    if (!sp.action_interval) {
      if (!sp.start_time_ms) {
        ents.spawn_ms[slot] = calib.spawner_first_wave == SpawnerFirstWave::AfterOnePause ? sp.pause_time_ms : 0;
      } else if (calib.spawner_start_time_origin == SpawnerStartTimeOrigin::FromActivation) {
        ents.spawn_ms[slot] = *sp.start_time_ms;
      } else {
        ents.spawn_ms[slot] = std::max(checked_sub(*sp.start_time_ms, card.deploy_time_ms), 0);
      }
    } else if (calib.interval_start_origin == IntervalStartOrigin::PlacementCounter) {
      const std::int64_t ticks = std::max<std::int64_t>(std::int64_t{tick} - std::int64_t{ents.spawn_tick[slot]}, 0);
      const auto elapsed = checked_cast<std::int32_t>(checked_mul(ticks, std::int64_t{calib.tick_ms}));
      ents.spawn_ms[slot] = std::max(checked_sub(sp.start_time_ms.value_or(0), elapsed), 0);
    } else {
      ents.spawn_ms[slot] = card.deploy_time_ms;
    }
  }
  if (calib.load_first_hit == LoadFirstHit::LoadTimeFromDeployEnd && card.load_first_hit)
    ents.attack_load_ms[slot] = std::max(card.load_time_ms, 0);
  if (card.mana && card.mana->generate_time_ms) ents.mana_ms[slot] = *card.mana->generate_time_ms;
  if (ents.spawn_lane[slot] != 0) {
    // 500 ms of lane window, 10 ticks at 50 ms.
    const std::uint64_t end = std::uint64_t{tick} + 500 / static_cast<std::uint64_t>(std::max(calib.tick_ms, 1));
    ents.lane_window_end[slot] = saturating_cast<std::uint32_t>(end);
  }
  // When an attaching card deploys under the mirror rule, every rider is brought in line with its
  // mount.
  if (calib.rider_deploy == RiderDeploy::MirrorMount && card.attach) rider_deploy_lockstep();
}

// Copies each live mount's deploy time onto every alive rider whose time differs, and deploys at
// once a rider whose copied time is zero.
void BattleState::rider_deploy_lockstep() {
  // Read through views: a deploy's end creates no unit.
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto attached_to = ents.attached_to.view(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!alive[s] || !attached_to[s] || !ents.is_live(*attached_to[s])) continue;
    const std::int32_t mount_ms = ents.deploy_ms[attached_to[s]->index];
    if (ents.deploy_ms[s] == mount_ms) continue;
    ents.deploy_ms[s] = mount_ms;
    if (mount_ms == 0) on_deployed(s);
  }
}

// Negative input empties the player's mana. Otherwise the milli value is capped at max_mana times
// 1000 and converted as milli times mana_unit over 1000, so a max of 10 caps 12000 at 10000.
void BattleState::set_elixir(Team team, std::int64_t milli) {
  PlayerState& p = players[side_index(team)];
  if (milli < 0) {
    p.mana = 0;
    return;
  }
  const std::int64_t capped = std::min(milli, checked_mul(std::int64_t{calib.max_mana}, std::int64_t{1000}));
  p.mana = checked_mul(capped, mana_unit) / 1000;
}

}  // namespace kobrant
