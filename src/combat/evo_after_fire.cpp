// The books an evolved form keeps on each of its hits, right after the fire: a fall it starts, the
// wind it leaves, the uppercut, stage, rage and copy counters, the spear's cooldown, a sniper's
// shot, the freeze volley and the evolved chain marked on the hit's shots. The passes that carry
// each mechanic out read these records later.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "state/battle_state.hpp"
#include "status/buff_pulse.hpp"

namespace kobrant {

namespace {

std::uint32_t ticks_of(std::int32_t ms, std::int32_t tick_ms) {
  return checked_cast<std::uint32_t>(std::max<std::int64_t>(ms / std::max(tick_ms, 1), 0));
}

// Raises the unit's count in a (unit, count) list, a new entry starting at 1; the count before.
template <class Count>
Count count_up(std::vector<std::pair<EntityId, Count>>& list, EntityId id) {
  for (auto& [who, n] : list) {
    if (who != id) continue;
    const Count before = n;
    n = checked_cast<Count>(checked_add(std::uint64_t{n}, std::uint64_t{1}));
    return before;
  }
  list.emplace_back(id, Count{1});
  return 0;
}

}  // namespace

void BattleState::evo_after_fire(std::uint32_t s, EntityId target, const CardDef& def, std::size_t first_shot,
                                 std::uint32_t reveal_before) {
  const EvoDef& e = *def.evo;
  const EntityId me = ents.id_of(s);
  const std::int32_t t_ms = calib.tick_ms;
  const auto own_shots = [&](auto&& change) {
    for (std::size_t i = first_shot; i < projectiles.size(); ++i)
      if (projectiles[i].firer == me) change(projectiles[i]);
  };
  if (e.fall && e.fall->on_attack) {
    const auto run = std::find_if(falls.begin(), falls.end(), [&](const FallRun& r) { return r.id == me && !r.land_at; });
    if (run != falls.end()) run->land_at = checked_add(checked_add(tick, ticks_of(e.fall->transition_ms, t_ms)), 1u);
  }
  if (e.ghost) ghost_pair(s, target, def, reveal_before);
  if (e.wind) {
    const auto run = std::find_if(evo.winds.begin(), evo.winds.end(), [&](const WindState& w) { return w.id == me; });
    if (run != evo.winds.end()) {
      run->life_ms = e.wind->life_ms;
    } else {
      evo.winds.push_back(
          WindState{me, ents.team[s], ents.card[s], ents.pos[s], e.wind->life_ms, e.wind->hit_speed_ms, std::nullopt});
    }
  }
  note_resolve_runs(s, target, e);
  if (e.uppercut) count_uppercut(s, target, *e.uppercut);
  if (e.stages) {
    const std::uint8_t up = ents.combo_ix[s] == 255 ? std::uint8_t{255} : static_cast<std::uint8_t>(ents.combo_ix[s] + 1);
    ents.combo_ix[s] = std::min(up, e.stages->cap);
    for (auto& [who, at] : evo.stages)
      if (who == me) at = tick;
  }
  if (e.hit_rage) {
    const HitRageDef& rage = *e.hit_rage;
    if (rage.hits == 0) internal_failure("a hit rage counts at least one hit");
    if ((count_up(evo.rages, me) + 1) % rage.hits == 0) {
      if (rage.apply.buff >= db().buffs.size()) internal_failure("buff row outside the buff table");
      const BuffDef& b = db().buffs[rage.apply.buff];
      const auto pulse = status::pulse_amount(calib.buff_pulse_amount, b.damage_per_second, b.heal_per_second,
                                              b.hit_frequency_ms,
                                              [&] { return level_multiplier(db(), ents.card[s], ents.level[s]); });
      BuffHit hit;
      hit.target = me;
      hit.buff = rage.apply.buff;
      hit.time_ms = rage.apply.time_ms;
      // A failed level lookup still puts the buff on, without a pulse.
      hit.pulse_amount = pulse ? *pulse : 0;
      if (hit.pulse_amount != 0) hit.first_pulse_ms = std::max(b.hit_frequency_ms - t_ms, 0);
      if (apply_buff(s, hit)) land_stun(s, hit.time_ms);
    }
  }
  if (e.duplication && !evo.members.empty()) evo_copy_hit(s, *e.duplication);
  if (e.spear && ents.attack_seq[s] == 1) {
    for (auto& [who, cooldown] : evo.spears)
      if (who == me) cooldown = e.spear->cooldown_ms;
    ents.attack_seq[s] = 0;
    ents.target[s].reset();
    ents.target_locked[s] = false;
  }
  if (e.snipe && ents.attack_seq[s] == 1) {
    const SnipeDef& snipe = *e.snipe;
    const std::int32_t speed = checked_mul(snipe.speed, calib.projectile_speed_to_subtiles_per_tick);
    const std::int32_t damage = scaled_by_level(db(), ents.card[s], ents.level[s], snipe.damage);
    for (std::size_t i = first_shot; i < projectiles.size(); ++i) {
      projectiles[i].speed = speed;
      projectiles[i].damage = damage;
      projectiles[i].crown_pct = snipe.crown_pct;
    }
    for (auto& ammo : evo.snipers)
      if (std::get<0>(ammo) == me && std::get<1>(ammo) > 0) --std::get<1>(ammo);
  }
  if (e.freeze_volley) {
    const FreezeVolleyDef& volley = *e.freeze_volley;
    if (volley.every == 0) internal_failure("a freeze volley comes every one attack or more");
    std::erase_if(evo.volleys, [&](const IdU32& v) { return !ents.is_live(v.first); });
    // The first attack and every `every`-th after it carry the freeze.
    if (count_up(evo.volleys, me) % volley.every == 0) {
      const std::int32_t damage = scaled_by_level(db(), ents.card[s], ents.level[s], volley.freeze.damage);
      own_shots([&](Projectile& p) {
        p.damage = damage;
        p.hits_air = volley.freeze.hits_air;
        p.hits_ground = volley.freeze.hits_ground;
        p.crown_pct = volley.freeze.crown_pct;
        p.splash = volley.freeze.radius;
        p.buff = volley.buff;
        p.pulse = 0;
        p.release = std::pair{ents.card[s], ents.level[s]};
      });
    }
  }
  if (e.chain) {
    // This attack's shots leave as the launch option says: on the next step, or a tick later. A
    // wait of 255 would hold every such shot for 255 ticks unless its attacker fired again. The
    // chain's remembering count rides in `left`, which keeps a hop going while it is above 0.
    // An earlier shot of the same attacker still waiting is let go.
    const std::uint8_t launch_wait = calib.evo_chain_shot_launch == EvoChainShotLaunch::Client15535NextTick ? 1 : 0;
    for (std::size_t i = 0; i < projectiles.size(); ++i) {
      Projectile& p = projectiles[i];
      if (p.firer != me) continue;
      if (i >= first_shot) {
        p.chain = ChainHop{e.chain->remember, e.chain->range, {p.target}, launch_wait, EvoHop{0, tick}};
      } else if (p.chain && p.chain->evo && p.chain->evo->shot < tick) {
        p.chain->wait = 0;
      }
    }
  }
}

void BattleState::ghost_pair(std::uint32_t s, EntityId target, const CardDef& def, std::uint32_t reveal_before) {
  const GhostDef& ghost = *def.evo->ghost;
  const std::int32_t t_ms = calib.tick_ms;
  // A pair comes only once the attacker has been out of sight long enough since its last reveal.
  if (reveal_before != 0) {
    const std::int64_t seen_until =
        std::int64_t{reveal_before} + def.invisible_when_idle.value_or(0) / std::max(t_ms, 1) + 5;
    if (seen_until > std::int64_t{tick}) return;
  }
  if (!ents.is_live(target)) return;
  const Vec2 at = ents.pos[target.index];
  const std::int64_t dx = at.x / 18 - ents.pos[s].x / 18;
  const std::int64_t dy = at.y / 18 - ents.pos[s].y / 18;
  const std::int64_t len = isqrt(checked_add(checked_mul(dx, dx), checked_mul(dy, dy)));
  Vec2 o{};
  if (len != 0) {
    o.x = checked_cast<std::int32_t>(checked_mul(dy, std::int64_t{ghost.distance}) / len * 18);
    o.y = checked_cast<std::int32_t>(-(checked_mul(dx, std::int64_t{ghost.distance}) / len * 18));
  }
  const std::uint16_t source = ents.source[s] == kNoCard ? ents.card[s] : ents.source[s];
  for (std::size_t k = 0; k < 2; ++k) {
    PendingSpawn p;
    p.team = ents.team[s];
    p.card = ghost.pair[k].unit;
    p.level = ents.level[s];
    p.pos = k == 0 ? Vec2{checked_add(at.x, o.x), checked_add(at.y, o.y)}
                   : Vec2{checked_sub(at.x, o.x), checked_sub(at.y, o.y)};
    p.source = source;
    spawn_queue.push_back(std::move(p));
  }
  const auto* shot = ghost.strike.shape.get<shape::Projectile>();
  if (shot == nullptr || !shot->hit) return;
  Spell strike;
  strike.team = ents.team[s];
  strike.card = ents.card[s];
  strike.level = ents.level[s];
  strike.damage = scaled_by_level(db(), ents.card[s], ents.level[s], shot->hit->damage);
  strike.motion = FlightMotion{at, at, Vec2{}, checked_add(checked_mul(2, t_ms), ghost.strike_delay_ms)};
  spells.push_back(std::move(strike));
}

void BattleState::count_uppercut(std::uint32_t attacker, EntityId victim, const UppercutDef& block) {
  if (block.every == 0) internal_failure("an uppercut comes every one hit or more");
  const EntityId me = ents.id_of(attacker);
  const auto rec = std::find_if(evo.uppercut_counts.begin(), evo.uppercut_counts.end(),
                                [&](const IdU8& c) { return c.first == me; });
  if (rec != evo.uppercut_counts.end()) {
    rec->second = static_cast<std::uint8_t>((rec->second + 1) % block.every);
    if (rec->second != 0) return;
  } else {
    evo.uppercut_counts.emplace_back(me, block.every == 1 ? 0 : 1);
    if (block.every != 1) return;
  }
  if (!ents.is_live(victim) || ents.kind[victim.index] != EntityKind::Troop) return;
  const std::uint32_t from = checked_add(tick, ticks_of(block.root_delay_ms, calib.tick_ms));
  // A new uppercut on the same victim replaces the one it is under.
  std::erase_if(evo.uppercuts, [&](const UppercutRun& r) { return r.id == victim; });
  evo.uppercuts.push_back(
      UppercutRun{victim, tick, block.push, from, checked_add(from, ticks_of(block.root_ms, calib.tick_ms)), std::nullopt});
}

void BattleState::evo_copy_hit(std::uint32_t s, const DuplicationDef& dup) {
  if (dup.hits_per_copy == 0) internal_failure("a copy takes one hit or more");
  const EntityId me = ents.id_of(s);
  const auto member = std::find_if(evo.members.begin(), evo.members.end(), [&](const IdU32& m) { return m.first == me; });
  if (member == evo.members.end()) return;
  const std::uint32_t group = member->second;
  const auto rec = std::find_if(evo.hits.begin(), evo.hits.end(), [&](const GroupHits& h) { return h.first == group; });
  std::uint32_t count = 1;
  if (rec != evo.hits.end()) {
    count = rec->second = checked_add(rec->second, 1u);
  } else {
    evo.hits.emplace_back(group, 1u);
  }
  if (count % dup.hits_per_copy != 0) return;
  std::int64_t taken = 0;
  for (const auto& [id, g] : evo.members)
    if (g == group && ents.is_live(id)) ++taken;
  for (const EvoCopy& c : scratch.evo_copies)
    if (c.group == group && c.room) ++taken;
  const Vec2 at = evo_copy_point(ents.pos[s].x, ents.pos[s].y, ents.team[s]);
  scratch.evo_copies.push_back(
      EvoCopy{me, at, group, ents.level[s], ents.card[s], ents.team[s], taken < std::int64_t{dup.group_max}});
}

}  // namespace kobrant
