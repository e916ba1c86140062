// What a death puts on the board as units: death-spawn members, the units buffs release, and a
// hero's flag. Nothing is created during the wave: each unit becomes a release record, the wave's
// records are sorted and handed to `release`, and `materialise_released` creates them after the
// last wave.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/path_step.hpp"
#include "formation/formation_grid.hpp"
#include "formation/point_layout.hpp"
#include "formation/spawn_points.hpp"
#include "move/contact.hpp"
#include "move/primitives.hpp"
#include "move/riders.hpp"
#include "spawn/reap_lists.hpp"
#include "spell/battle_casts.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"

namespace kobrant {

namespace {

// Turns deaths into units without creating any during the wave. lay_death_spawn and
// lay_buff_death_spawns append ReleaseRecords to the thread-local wave_records. hand_over_releases
// then sorts them by team, victim team_seq and index, and hands each spawn to release, which parks
// it in released or spawn_queue depending on calibration. plant_flags releases a hero's flag
// directly. reap_wave_spawns runs these steps in that order for one wave, so its records are
// handed over before another wave lays its own. collect_dying_bodies then records the dying units
// that are neither a parent of this wave's spawns nor the mount of one.
struct ReleaseRecord {
  // The dying unit's team_seq, so records of earlier-created victims sort first within a side.
  std::uint32_t key = 0;
  // The member's place in its death spawn, or 256 plus the buff slot for buff releases. A victim's
  // members therefore sort before its buff units as long as it lays fewer than 256 points.
  std::uint32_t index = 0;
  Team team = Team::Blue;
  PendingSpawn spawn;
};

// The wave's records; kept between waves for their storage only.
thread_local std::vector<ReleaseRecord> wave_records;

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool in_wave(const std::vector<EntityId>& wave, EntityId id) {
  return std::find(wave.begin(), wave.end(), id) != wave.end();
}

// Adapter that gives DeathSpawnLaws a plain function pointer; it keeps only the position from the
// slide step.
Vec2 slide_birth_step(Vec2 from, Vec2 to) { return move16402::death_slide_toward(from, to).pos; }

// A ground point off the arena or on water goes to the nearest passable ground, when there is one.
Vec2 onto_ground(const Arena& arena, Vec2 p, Team side) {
  // Points exactly on the border count as inside.
  const bool off = p.x < 0 || p.x > arena.width || p.y < 0 || p.y > arena.height;
  if (!off && (arena.bits_at(p) & arena.bit_water) == 0) return p;
  // When no passable ground is found, the original point comes back unchanged.
  return nearest_passable_ground(arena, p, side == Team::Red).value_or(p);
}

}  // namespace

// Bundles the calibration choices and the slide step that death_spawn_points lays members by.
DeathSpawnLaws death_spawn_laws(const Calib& calib) {
  return DeathSpawnLaws{calib.death_slide_birth, calib.death_spawn_layout, calib.death_spawn_ring_order,
                        &slide_birth_step};
}

// Under EndOfEventPhase the spawn waits in released; any other timing queues it for the Spawn
// phase. Both lists keep the order of calls.
void BattleState::release(PendingSpawn spawn) {
  if (calib.release_timing == ReleaseTiming::EndOfEventPhase) {
    released.push_back(std::move(spawn));
  } else {
    spawn_queue.push_back(std::move(spawn));
  }
}

// The rider's slot k on its mount's arc is the count of team_seq values strictly between mount and
// rider, capped at the attach number minus one. Example: number 3, mount seq 8, rider seq 10 gives
// gap 1 and k 1. A rider with seq 8 wraps the gap to 4294967295 and gets k 2. A mount card without
// an attach definition gives no arc.
std::optional<Vec2> BattleState::offset_on_mount(std::uint32_t rider, std::uint32_t mount, Vec2 facing) const {
  const CardDef& mount_card = def_of(ents.card[mount]);
  if (!mount_card.attach) return std::nullopt;
  const std::int32_t n = mount_card.attach->number;
  const std::uint32_t gap = ents.team_seq[rider] - ents.team_seq[mount] - 1u;  // unsigned on purpose
  const std::int64_t k = std::min<std::int64_t>(std::max(n - 1, 0), std::int64_t{gap});
  return rider_arc_offset(mount, ents.card[rider], static_cast<std::int32_t>(k), facing);
}

// Gives nothing when calibration uses the rider's own position or the mount is gone. Otherwise it
// returns the mount position plus the arc offset, or, when there is no arc, the stored attach
// offset turned into the mount's frame. Ground units are moved onto passable ground; flyers keep
// the raw point.
std::optional<Vec2> BattleState::dismount_point(std::uint32_t rider, bool flying) const {
  if (calib.rider_dismount_point == RiderDismountPoint::RiderPosition) return std::nullopt;
  const auto& mount_id = ents.attached_to[rider];
  if (!mount_id || !ents.is_live(*mount_id)) return std::nullopt;
  const std::uint32_t mount = mount_id->index;
  const Vec2 f = ents.facing[mount];
  const auto arc = offset_on_mount(rider, mount, f);
  const Vec2 off = arc ? *arc : offset_in_mount_frame(ents.attach_offset[rider], f);
  const Vec2 p = Vec2::checked_add(ents.pos[mount], off);
  return flying ? p : onto_ground(arena, p, ents.team[rider]);
}

// Lays one dying unit's death spawn as wave records; nothing is created here.
void BattleState::lay_death_spawn(EntityId dying) {
  const std::uint32_t u = dying.index;
  const CardDef& c = def_of(ents.card[u]);
  if (!c.death_spawn) return;
  const DeathSpawnDef& ds = *c.death_spawn;
  const auto level = unit_level(db(), ents.card[u], ds.unit, std::nullopt, ents.level[u]);
  // A level failure here is an internal fault, not a skipped spawn.
  if (!level) internal_failure(fmt("death spawn level validated at deploy: {}", level.error()));
  const CardDef& r = def_of(ds.unit);
  // A death bomb is a spell in flight, laid in the same order as the members.
  if (r.summon_only && r.spell) {
    spell::lay_death_bomb(*this, u, ds.unit, *level);
    return;
  }
  const Team side = ents.team[u];
  const Vec2 at = ents.pos[u];
  const bool r_flies = r.flying_height > 0;

  // Members are clones only when the dying unit is a clone under ClonedAtCloneHitpoints. The
  // global flag is read at index 4 for building members and at index 3 otherwise, and an unset
  // flag counts as false.
  bool clone = false;
  if (ents.cloned[u] && calib.clone_death_spawns == CloneDeathSpawns::ClonedAtCloneHitpoints) {
    const auto& flag = db().globals.clone_flags[r.kind == CardKind::Building ? 4 : 3];
    clone = flag.value_or(false);
  }
  // Without a radius in the definition, the radius is the dying unit's collision radius under
  // OwnCollisionRadius, and 0 otherwise.
  std::int32_t radius = 0;
  if (ds.radius) {
    radius = *ds.radius;
  } else if (calib.death_spawn_radius_default == DeathSpawnRadiusDefault::OwnCollisionRadius) {
    radius = ents.radius[u];
  }
  std::optional<std::int32_t> deploy;
  if (ds.deploy_time_ms) {
    deploy = ds.deploy_time_ms;
  } else if (calib.death_spawn_deploy_default == DeathSpawnDeployDefault::Zero) {
    deploy = 0;
  }
  // The ring slide applies only to troop members of a card that asks for death-spawn pushback, and
  // only under ClientRingSlide.
  const bool slide = calib.death_spawn_pushback == DeathSpawnPushback::ClientRingSlide && c.death_spawn_pushback &&
                     r.kind == CardKind::Troop;
  const std::int32_t shift = c.formation.spawn_angle_shift_deg;

  // The direction the members are laid and headed by.
  Vec2 d;
  bool found = false;
  // WalkStep uses this tick's movement (position minus the pre-step position) when the unit moved
  // and was not pushed. Facing uses the facing scaled by 18 when the unit took a walk step. Every
  // other case falls back to the direction toward a live target, then to the facing.
  if (calib.death_ring_direction == DeathRingDirection::Client15535WalkStep) {
    if (u < scratch.pre.size()) {
      const Vec2 walked = Vec2::checked_sub(at, scratch.pre[u]);
      const bool pushed = u < scratch.pushed.size() && scratch.pushed[u] != 0;
      if (walked != Vec2{} && !pushed) {
        d = walked;
        found = true;
      }
    }
  } else if (calib.death_ring_direction == DeathRingDirection::Client15535Facing) {
    const Vec2 f{checked_mul(ents.facing[u].x, 18), checked_mul(ents.facing[u].y, 18)};
    if (u < scratch.walk_step.size() && scratch.walk_step[u] > 0 && f != Vec2{}) {
      d = f;
      found = true;
    }
  }
  if (!found) {
    const auto& target = ents.target[u];
    const Vec2 to_target = target && ents.is_live(*target) ? Vec2::checked_sub(ents.pos[target->index], at) : Vec2{};
    d = to_target != Vec2{} ? to_target : ents.facing[u];
  }
  Vec2 axis;
  std::optional<Vec2> heading;
  // A zero direction leaves the axis zero and gives no heading. Otherwise the direction is scaled
  // down by 18 and normalised to length 256; when that returns 0, the raw direction becomes the
  // axis and there is no heading.
  if (d != Vec2{}) {
    Vec2 v{d.x / 18, d.y / 18};
    if (move16402::normalize_to(v, 256) != 0) {
      heading = v;
      axis = calib.death_ring_axis == DeathRingAxis::Client15535UnitHeading ? v : d;
    } else {
      axis = d;
    }
  }

  // The member points.
  const std::int32_t n = std::max(ds.count, 1);
  // Spawners named in the measured list stack every member on the first land grid point around
  // their emission point; finding no land is an internal fault.
  std::optional<Vec2> emission;
  if (c.spawner && calib.death_spawn_at_emission == DeathSpawnAtEmission::MeasuredList &&
      listed(calib.death_spawn_at_emission_units, c.unit_name)) {
    const auto land = grid_points_on_land(arena, static_cast<int>(side), 1, r.collision_radius, r_flies,
                                          spawn_point(u, *c.spawner));
    if (land.empty()) internal_failure("a death spawn's emission point has no land");
    emission = land.front();
  }
  const std::optional<Vec2> rider = dismount_point(u, r_flies);
  DeathSpawnShape shape{axis, ds.count, r.collision_radius, shift, radius, r_flies, slide, false};
  const auto laid = [&] { return death_spawn_points(arena, death_spawn_laws(calib), static_cast<int>(side), at, shape); };
  std::vector<Vec2> points;
  // The fixed ring is used only with no angle shift, no slide, a ring calibration other than None,
  // and the unit named in death_ring_units.
  const bool ring_arm = !(shift != 0 || slide || calib.death_ring == DeathRing::None);
  const bool fixed_ring = ring_arm && listed(calib.death_ring_units, c.unit_name);
  // Priority runs dismount point, then emission point, then fixed ring, then the general layout.
  // The first two put all n members on one point.
  if (rider) {
    points.assign(static_cast<std::size_t>(n), *rider);
  } else if (emission) {
    points.assign(static_cast<std::size_t>(n), *emission);
  } else if (fixed_ring) {
    // The fixed ring is built in native units: radius 1800 gives native radius 100, and each ring
    // point is converted back and added to the death position.
    const std::int32_t native_r = std::max(radius, 0) / 18;
    for (std::int32_t k = 0; k < n; ++k) {
      const Vec2 p = Vec2::checked_add(at, from_native(ring_point(k, n, native_r)));
      points.push_back(r_flies ? p : onto_ground(arena, p, side));
    }
  } else {
    points = laid();
  }
  // A rider point alone keeps the heading: the members only stand elsewhere.
  if (calib.death_spawn_layout != DeathSpawnLayout::FacingRingRounded || slide || emission || fixed_ring)
    heading.reset();

  Vec2 slide_centre;
  std::int32_t slide_radius = 0;
  std::vector<Vec2> ends;
  // Slide ends are spread only for slides wider than 4500 that are not at an emission point. Other
  // members keep an empty centre, a zero radius and no end.
  if (slide && !emission && radius > 4500) {
    slide_centre = at;
    slide_radius = radius;
    ends = spread_points(side, at, shape, radius);
  }
  // A unit without pushback adds a blocker at its death spot to the reap lists, in native units.
  if (!c.death_spawn_pushback)
    reap_lists().blockers.push_back(move16402::Blocker{at.x / 18, at.y / 18, ents.radius[u] / 18,
                                                       static_cast<std::uint8_t>(ents.flying[u] ? 1 : 0),
                                                       static_cast<std::uint8_t>(side), 0});
  // Marking u as a parent keeps it out of the dying bodies that collect_dying_bodies records.
  reap_lists().parents.push_back(u);

  for (std::size_t k = 0; k < points.size(); ++k) {
    PendingSpawn p;
    p.deploy_ms = deploy;
    p.facing = heading;
    p.level = *level;
    p.pos = points[k];
    p.slide_centre = slide_centre;
    p.slide_radius = slide_radius;
    if (k < ends.size()) {
      p.slide_end = ends[k];
      if (calib.death_slide_stop == DeathSlideStop::MoveCount) {
        // Slide ticks come from the larger native axis distance between the member's point and its
        // end.
        const std::int32_t dx = std::abs(checked_sub(ends[k].x, points[k].x)) / 18;
        const std::int32_t dy = std::abs(checked_sub(ends[k].y, points[k].y)) / 18;
        p.slide_ticks = slide_move_count(std::max(dx, dy));
      }
    }
    p.card = ds.unit;
    // Members carry the dying unit's source when it has one, and its own card otherwise.
    p.source = ents.source[u] != kNoCard ? ents.source[u] : ents.card[u];
    p.team = side;
    p.acquire_delay = true;
    p.first_update = !c.death_spawn_pushback;
    p.cloned = clone;
    // Keyed by the dying unit's team_seq and the member's index k.
    wave_records.push_back(ReleaseRecord{ents.team_seq[u], static_cast<std::uint32_t>(k), side, std::move(p)});
  }
}

// Rounds the distance up to 250-unit moves, with at least 1 and at most 255. Example: 600 gives
// (600+249)/250 = 3; 100 gives 1; 70000 gives 280, capped to 255.
std::uint8_t slide_move_count(std::int32_t native_distance) {
  const std::int32_t n = (native_distance + 249) / 250;
  if (n < 2) return 1;
  if (n > 254) return 255;
  return static_cast<std::uint8_t>(n);
}

// Each buff slot on the victim that names a buff with a resolved death spawn adds one record. Slot
// ids are 1-based indexes into the buff table; id 0 and ids past the table are skipped.
void BattleState::lay_buff_death_spawns(EntityId victim) {
  const std::uint32_t v = victim.index;
  const auto& buffs = db().buffs;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const BuffSlot& slot = ents.buff(v, k);
    if (slot.id == 0 || std::size_t{slot.id} - 1 >= buffs.size()) continue;
    const auto& ds = buffs[std::size_t{slot.id} - 1].death_spawn;
    if (!ds || ds->unit == kUnresolved) continue;
    const std::int32_t level =
        calib.buff_death_spawn_level == BuffDeathSpawnLevel::VictimLevel ? ents.level[v] : slot.src_level;
    // A level the unit has no multiplier for skips the slot, unlike the internal failure for death
    // spawns.
    if (!level_multiplier(db(), ds->unit, level)) continue;
    const CardDef& unit = def_of(ds->unit);
    std::int32_t deploy = 0;
    if (ds->deploy_delay && calib.buff_death_spawn_deploy == BuffDeathSpawnDeploy::UnitDeployTime)
      deploy = unit.deploy_time_ms;
    const Team victim_side = ents.team[v];
    // for_other_side gives the unit to the side opposite the victim.
    const Team side = ds->for_other_side ? other_side(victim_side) : victim_side;
    Vec2 p = ents.pos[v];
    // Unless the buff asks for the same location, this rule moves the point forward from the
    // victim by both radii: +y for Blue, -y for Red. Example: radii 500 and 400 put a Blue spawn
    // 900 higher in y.
    if (!ds->same_location && calib.buff_death_spawn_point == BuffDeathSpawnPoint::SameLocationOrVictimForward) {
      const std::int32_t s = victim_side == Team::Blue ? 1 : -1;
      p.y = checked_add(p.y, checked_mul(checked_add(ents.radius[v], unit.collision_radius), s));
    }
    // The point is held inside the arena first; ground units are then moved off water.
    p = arena.held_inside(p);
    if (unit.flying_height < 1) p = onto_ground(arena, p, side);
    reap_lists().parents.push_back(v);
    PendingSpawn spawn;
    spawn.deploy_ms = deploy;
    spawn.level = level;
    spawn.pos = p;
    spawn.card = ds->unit;
    spawn.source = kNoCard;
    spawn.team = side;
    wave_records.push_back(
        ReleaseRecord{ents.team_seq[v], 256u + static_cast<std::uint32_t>(k), side, std::move(spawn)});
  }
}

// Runs after all laying for a wave. stable_sort keeps the push order for equal keys, and the
// cleared list keeps its storage for the next wave.
void BattleState::hand_over_releases() {
  // Blue's first; within a side the earlier-created victim's, its members before its buffs'.
  std::stable_sort(wave_records.begin(), wave_records.end(), [](const ReleaseRecord& a, const ReleaseRecord& b) {
    if (a.team != b.team) return static_cast<std::uint8_t>(a.team) < static_cast<std::uint8_t>(b.team);
    if (a.key != b.key) return a.key < b.key;
    return a.index < b.index;
  });
  for (ReleaseRecord& r : wave_records) release(std::move(r.spawn));
  wave_records.clear();
}

// Releases at most one flag per side per wave, and only when the side has no other live unit of
// the card outside this wave that still lacks cover. A unit is covered when a flag play for its
// side and card has a tick after the unit's spawn tick.
void BattleState::plant_flags(const std::vector<EntityId>& wave) {
  std::array<bool, 2> planted{};
  for (const EntityId f : wave) {
    const std::uint32_t s = f.index;
    const std::uint16_t card = ents.card[s];
    const CardDef& c = def_of(card);
    if (!c.ability) continue;
    const auto* flags = std::get_if<effect::FlagSpawns>(&c.ability->effect);
    // A card whose flag is the card itself never plants one.
    if (!flags || flags->flag == card) continue;
    const Team side = ents.team[s];
    if (planted[side_index(side)]) continue;
    const auto covered = [&](std::uint32_t spawn_tick) {
      return std::any_of(warps.flag_plays.begin(), warps.flag_plays.end(), [&](const FlagPlay& p) {
        return std::get<0>(p) == side && std::get<1>(p) == card && spawn_tick < std::get<2>(p);
      });
    };
    if (covered(ents.spawn_tick[s])) continue;
    bool others = false;
    // Scans every slot and stops at the first uncovered living unit of the same card and side
    // outside the wave.
    for (std::uint32_t j = 0; j < ents.slot_count() && !others; ++j) {
      others = ents.alive[j] && ents.card[j] == card && ents.team[j] == side && !in_wave(wave, ents.id_of(j)) &&
               !covered(ents.spawn_tick[j]);
    }
    if (others) continue;
    const auto level = unit_level(db(), card, flags->flag, std::nullopt, ents.level[s]);
    if (!level) internal_failure(fmt("the flag's level is validated at try_new: {}", level.error()));
    PendingSpawn p;
    p.level = *level;
    p.pos = ents.pos[s];
    p.card = flags->flag;
    p.source = kNoCard;
    p.team = side;
    p.action_made = true;
    release(std::move(p));
    planted[side_index(side)] = true;
  }
}

// Members and buff units are laid for the whole wave before hand_over_releases sorts them; flags
// are released after them, and ghosts are recorded last. Units in death_spawn_skip lay no death
// spawn but still release buff units.
void BattleState::reap_wave_spawns(const std::vector<EntityId>& wave) {
  if (!combat_db()) return;
  // parents is reset for each wave, so collect_dying_bodies sees only this wave's parents.
  reap_lists().parents.clear();
  const auto& skip = scratch.death_spawn_skip;
  for (const EntityId id : wave)
    if (!in_wave(skip, id)) lay_death_spawn(id);
  for (const EntityId id : wave) lay_buff_death_spawns(id);
  hand_over_releases();
  plant_flags(wave);
  record_rage_ghosts(wave);
}

// Reads the parents filled by reap_wave_spawns for the same wave, so it has to run after that; it
// acts only under FirstStepDying::Seen.
void BattleState::collect_dying_bodies(const std::vector<EntityId>& wave) {
  if (calib.first_step_dying != FirstStepDying::Seen) return;
  ReapLists& lists = reap_lists();
  std::vector<std::uint32_t> mounts;
  for (const std::uint32_t p : lists.parents)
    if (const auto& m = ents.attached_to[p]) mounts.push_back(m->index);
  for (const EntityId id : wave) {
    const std::uint32_t s = id.index;
    if (!ents.is_live(id)) continue;
    const bool parent = std::find(lists.parents.begin(), lists.parents.end(), s) != lists.parents.end();
    const bool mount = std::find(mounts.begin(), mounts.end(), s) != mounts.end();
    if (!parent && !mount) lists.dying.push_back(move16402::Body::of_entity(*this, s));
  }
}

}  // namespace kobrant
