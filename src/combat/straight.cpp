// Line shots: the test of a line shot at a point, and the launch of a straight volley (a range
// shot, a fan of pellets, an out-and-back throw) with the holds drawn for its pellets.
#include <algorithm>
#include <cstdlib>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "fixed/geometry.hpp"
#include "spell/push.hpp"
#include "spell/sorted_ids.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// Whether the hits already buffered this tick cover the unit's hitpoints: a pellet passes a unit
// the pellets before it in the volley have already killed.
bool killed_this_tick(const CombatCtx& ctx, std::uint32_t c) {
  // The sum counts only positive hits aimed at this unit's current id.
  const Entities& e = ctx.ents;
  const Calib& cal = ctx.calib;
  // A shielded or dash-immune unit never counts as killed, so a stopping pellet still strikes it.
  if (e.shield[c] > 0 || ctx.now < e.dash_immune_until[c]) return false;
  const EntityId id = e.id_of(c);
  const bool hidden_immune = cal.hide_hidden_immune && e.hide[c] == HideState::Hidden;
  // -1 marks the reduction as not yet computed, so it is looked up at most once per call.
  std::int32_t reduction = -1;  // looked up at the first hit that needs it
  std::int64_t sum = 0;
  for (const Hit& h : ctx.dmg.hits) {
    if (h.target != id || h.amount <= 0) continue;
    // A hidden unit under hide immunity is hurt only by hits that ignore hiding.
    if (hidden_immune && !h.ignores_hide) continue;
    std::int32_t amount = h.amount;
    // Only hits not flagged `own` go through the damage reduction.
    if (!h.own) {
      if (reduction < 0)
        reduction = damage_reduction_of(e, ctx.db, cal.idle_buff, cal.damage_reduction, ctx.now, c);
      amount = reduce_hit(amount, reduction, cal.damage_reduction);
    }
    sum += amount;
  }
  // For example, hp 300 with two buffered hits of 200 gives 400 ≥ 300, so the unit is already
  // dead.
  return sum >= e.hp[c];
}

// A delay in whole ticks, rounded up: the ticks a pellet stands before its first step.
std::int32_t hold_ticks(const Calib& cal, std::uint32_t ms) {
  const std::uint32_t tick = static_cast<std::uint32_t>(std::max(cal.tick_ms, 1));
  // The sum is widened to 64 bits so it cannot overflow. For example, 250 ms at 100 ms per tick
  // gives (250+99)/100 = 3, and 0 ms gives 0.
  return checked_cast<std::int32_t>((std::uint64_t{ms} + tick - 1) / tick);
}

// Gives the ticks a pellet waits before its first step. Under NotRead a lone shot waits 0 and each
// pellet of a volley waits 1 to 4 ticks drawn from `rng`. Otherwise a shot with no random_delay_ms
// waits 0. EngineOwn draws milliseconds below the bound from `rng`, and any other stream steps the
// client generator.
std::int32_t release_hold(CombatCtx& ctx, Rng& rng, std::optional<std::uint32_t>& client, const RangeShotDef& shot,
                          std::int32_t n, bool last) {
  const Calib& cal = ctx.calib;
  if (cal.projectile_collisions == ProjectileCollisions::NotRead) {
    if (n == 1) return 0;
    return static_cast<std::int32_t>(rng.next_u32() % 4) + 1;
  }
  if (shot.random_delay_ms <= 0) return 0;
  const auto bound = static_cast<std::uint32_t>(shot.random_delay_ms);
  if (cal.random_delay_stream == RandomDelayStream::EngineOwn) return hold_ticks(cal, rng.below(bound));
  const auto y = static_cast<std::int32_t>(client_draw(client, rng));
  // |y| as unsigned, so the draw of -2^31 is 2^31.
  const std::uint32_t mag = y < 0 ? 0u - static_cast<std::uint32_t>(y) : static_cast<std::uint32_t>(y);
  // The client draws once more for every pellet that another follows, and keeps only the state.
  if (!last) client_draw(client, rng);
  // For example, y = -7 with bound 5 gives 7 % 5 = 2 ms, which rounds up to 1 tick.
  return hold_ticks(cal, mag % bound);
}

// An evolved throw's near zone: around its live thrower (else its origin) a unit takes the
// strong hit, and is pushed while the throw is on its way out.
struct NearZone {
  Vec2 centre;
  std::int32_t reach = 0;
  const AxeDef* axe = nullptr;
};

// Requires `shot.straight` to be set. Returns nothing unless the firing card has an evo with an
// axe. The reach is the firer card's collision radius, or the live thrower's radius, plus
// strong_range.
std::optional<NearZone> near_zone(const CombatCtx& ctx, const Projectile& shot) {
  if (!shot.firer_card) return std::nullopt;
  const CardDef& firer = ctx.db.card(*shot.firer_card);
  if (!firer.evo || !firer.evo->axe) return std::nullopt;
  const Straight& s = *shot.straight;
  NearZone z{s.origin, firer.collision_radius, &*firer.evo->axe};
  if (s.thrower && ctx.ents.is_live(*s.thrower)) {
    z.centre = ctx.ents.pos[s.thrower->index];
    z.reach = ctx.ents.radius[s.thrower->index];
  }
  z.reach = checked_add(z.reach, z.axe->strong_range);
  return z;
}

}  // namespace

// An xorshift-style step with shifts 13, 17 and 5 on a 32-bit state. The state is seeded lazily
// from `rng` with its low bit forced to 1. A zero state is replaced by all ones, since zero would
// stay zero. The right shift works on the signed value, so it copies the top bit.
std::uint32_t client_draw(std::optional<std::uint32_t>& client, Rng& rng) {
  if (!client) client = rng.next_u32() | 1u;
  const std::uint32_t x = *client == 0 ? 0xFFFFFFFFu : *client;
  std::uint32_t t = x ^ (x << 13);
  t ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(t) >> 17);
  const std::uint32_t y = t ^ (t << 5);
  client = y;
  return y;
}

// Fills only the fields taken from the attacker and its load. Position, aim, speed and the
// straight part are left for the caller.
Projectile shot_of(const CombatCtx& ctx, std::uint32_t attacker, EntityId target, const AttackLoad& load) {
  const Entities& e = ctx.ents;
  Projectile p;
  p.team = e.team[attacker];
  p.target = target;
  p.damage = load.damage;
  p.crown_pct = load.crown_pct;
  p.buff = load.buff;
  p.pulse = load.pulse;
  p.firer_card = e.card[attacker];
  p.firer = e.id_of(attacker);
  p.buff_first = ctx.db.card(e.card[attacker]).attack_buff_first;
  p.src_level = e.level[attacker];
  return p;
}

// Returns false for a shot without a straight part. Otherwise each unit near `at` that passes the
// filters and is not yet in `s.hit` is added to it and gets a buffered hit, buff and push. The
// result says whether any new unit was struck.
bool straight_hits(CombatCtx& ctx, Projectile& shot, Vec2 at) {
  if (!shot.straight) return false;
  const Entities& e = ctx.ents;
  const Calib& cal = ctx.calib;
  Straight& s = *shot.straight;
  const std::optional<NearZone> near = near_zone(ctx, shot);
  // The rounded-square reach applies only to shots that stop on their hit, and only against
  // non-troops (see below).
  const bool square = cal.straight_shot_building_reach == StraightShotBuildingReach::Client15535RoundedSquare &&
                      s.stop_on_hit;
  std::int32_t widest = ctx.grid.max_radius();
  // The grid query is widened about √2 times plus 1 so the square's corners fall inside it. For
  // example, a widest radius of 1000 becomes 1416.
  if (square) widest = checked_add(checked_cast<std::int32_t>(std::int64_t{widest} * 1415 / 1000), 1);
  auto& found = ctx.victims;
  // The query radius also takes in the shot's own reach.
  ctx.grid.query(e.pos, at, checked_add(widest, s.reach), found);
  bool any = false;
  for (const std::uint32_t c : found) {
    if (!e.alive[c] || e.hp[c] <= 0) continue;
    if (s.only_enemies && e.team[c] == shot.team) continue;
    if (e.in_air(c) ? !shot.hits_air : !shot.hits_ground) continue;
    if (cal.rider_targetable == RiderTargetable::UntargetableImmune && e.mount_is_live(c)) continue;
    if (cal.spawn_pathfind_body == SpawnPathfindBody::Untouchable && e.tunnel_dest[c]) continue;
    if (cal.hide_hidden_immune && e.hide[c] == HideState::Hidden) continue;
    const Vec2 p = e.pos[c];
    if (square && e.kind[c] != EntityKind::Troop) {
      // This is the gap per axis from `at` to a square of half-side `radius`, floored at 0. A
      // point 100 away in x from a unit of radius 60 gives qx 40.
      const std::int64_t qx = std::max<std::int64_t>(std::abs(std::int64_t{at.x} - p.x) - e.radius[c], 0);
      const std::int64_t qy = std::max<std::int64_t>(std::abs(std::int64_t{at.y} - p.y) - e.radius[c], 0);
      // The square test misses at exactly `reach` (>=). The circle test below still hits a unit
      // that just touches (>).
      if (len2(qx, qy) >= square64(std::int64_t{s.reach})) continue;
    } else if (dist2(at, p) > square64(std::int64_t{s.reach} + e.radius[c])) {
      continue;
    }
    // Only a stopping pellet passes over a unit the earlier hits of this tick already kill, so it
    // can fly on to the next.
    if (s.stop_on_hit && killed_this_tick(ctx, c)) continue;
    const EntityId id = e.id_of(c);
    // `s.hit` is kept sorted by id_before, so the binary search plus insert keep it free of
    // duplicates. Each unit is struck at most once per shot.
    const auto place = std::lower_bound(s.hit.begin(), s.hit.end(), id, spell::id_before);
    if (place != s.hit.end() && *place == id) continue;
    s.hit.insert(place, id);
    any = true;
    std::int32_t damage = shot.damage;
    // A unit whose edge lies within the near zone takes the axe's strong damage, scaled by the
    // level percent. For example, strong 200 at 110% gives 220, and with no percent the raw 200 is
    // used.
    if (near && dist2(p, near->centre) <= square64(std::int64_t{e.radius[c]} + near->reach)) {
      const auto pct = level_multiplier(ctx.db, *shot.firer_card, shot.src_level);
      damage = pct ? checked_cast<std::int32_t>(checked_mul(std::int64_t{near->axe->strong_damage}, std::int64_t{*pct}) / 100)
                   : near->axe->strong_damage;
      // The near-zone push applies only while s.period is at least twice s.t.
      if (s.period >= checked_mul(s.t, 2))
        spell::push_from(e, &ctx.db, cal, shot.team, c, near->centre, near->axe->push, 0, false, ctx.effects.knocks);
    }
    // Crown towers take the crown_pct share plus bonus_crown. Every other unit takes the damage
    // plus bonus.
    const std::int32_t amount = is_crown_tower(e.kind[c])
                                    ? checked_add(crown_share(cal.crown_rounding, damage, shot.crown_pct),
                                                  shot.bonus_crown)
                                    : checked_add(damage, shot.bonus);
    // The hit is flagged not `own`, so killed_this_tick applies the damage reduction to it.
    ctx.dmg.hits.push_back(Hit{id, amount, false, false});
    if (shot.buff)
      ctx.effects.buffs.push_back(BuffHit{id, shot.buff->buff, shot.buff->time_ms, shot.pulse, std::nullopt,
                                          std::nullopt, shot.src_level, shot.buff_first, 0, false});
    // The shot's regular knockback pushes from the hit point `at`, not from the near-zone centre.
    if (s.push >= 1)
      spell::push_from(e, &ctx.db, cal, shot.team, c, at, s.push, s.push_all ? 1 : 0, false, ctx.effects.knocks);
  }
  return any;
}

// Pellets are built and their holds drawn in index order. An out-and-back throw, or a shot
// launched the same tick, goes straight into ctx.shots. Any other pellet is first tested at its
// birth point.
void launch_volley(CombatCtx& ctx, Rng& rng, std::optional<std::uint32_t>& client, std::uint32_t attacker,
                   EntityId target, const RangeShotDef& shot, std::int32_t n, std::int32_t speed,
                   const AttackLoad& load) {
  const Entities& e = ctx.ents;
  const Calib& cal = ctx.calib;
  const CardDef& def = ctx.db.card(e.card[attacker]);
  const Team side = e.team[attacker];
  const Vec2 from = e.pos[attacker];
  const Vec2 to = e.pos[target.index];
  const bool same_tick = cal.projectile_launch == ProjectileLaunch::AttackerCentreSameTick;
  // The birth point is the attacker's centre for a same-tick launch. Otherwise it is a point
  // projectile_start_radius along the bearing toward the target.
  const Vec2 birth = same_tick ? from : bearing_point(from, to, def.projectile_start_radius, 0, side);
  // Only a single pellet with pingpong_ms throws back. Its period is in ticks, at least 1; for
  // example, 900 ms at 100 ms per tick gives 9.
  const bool throw_back = n == 1 && shot.pingpong_ms.has_value();
  const std::int32_t period = throw_back ? std::max(*shot.pingpong_ms / std::max(cal.tick_ms, 1), 1) : 0;
  const bool columns = cal.projectile_collisions == ProjectileCollisions::ClientColumns;
  // Only client-column collisions make pellets stop on a hit and give them start_extra reach at
  // birth.
  const bool stop_on_hit = columns && shot.check_collisions;
  const std::int32_t extra = columns ? shot.start_extra : 0;
  for (std::int32_t k = 0; k < n; ++k) {
    // 0, +7, -7, +14, -14, ... degrees; the last of an even fan is unpaired and turns positive.
    const std::int32_t turn = 7 * ((k + 1) / 2);
    // k = 0 gives 0, k = 1 gives +7, k = 2 gives -7, and k = 3 gives +14.
    const std::int32_t angle = k % 2 == 1 ? turn : -turn;
    Projectile p = shot_of(ctx, attacker, target, load);
    p.pos = birth;
    p.aim = bearing_point(from, to, shot.range, angle, side);
    p.speed = checked_mul(speed, cal.projectile_speed_to_subtiles_per_tick);
    p.hits_air = shot.hits_air;
    p.hits_ground = shot.hits_ground;
    // A pellet born away from the attacker's centre is marked fresh.
    p.fresh = !same_tick;
    p.bonus = load.bonus;
    p.bonus_crown = load.bonus_crown;
    Straight& s = p.straight.emplace();
    s.origin = from;
    s.reach = shot.reach;
    s.push = shot.knockback ? shot.knockback->distance : 0;
    s.push_all = shot.knockback && shot.knockback->all;
    s.only_enemies = shot.only_enemies;
    // The last pellet is flagged so release_hold skips the extra client draw that every earlier
    // pellet makes.
    s.hold = release_hold(ctx, rng, client, shot, n, k + 1 == n);
    s.period = period;
    s.start = def.projectile_start_radius;
    s.stop_on_hit = stop_on_hit;
    if (throw_back) s.thrower = e.id_of(attacker);
    // The birth test uses the reach plus start_extra, then puts the plain reach back. A stopping
    // pellet that already struck there is never launched.
    if (!same_tick && !throw_back) {
      s.reach = checked_add(shot.reach, extra);
      const bool hit = straight_hits(ctx, p, birth);
      p.straight->reach = shot.reach;
      if (hit && stop_on_hit) continue;
    }
    ctx.shots.push_back(std::move(p));
  }
}

}  // namespace kobrant
