// One shot's tick: the first tick of a fresh shot only clears the mark; a homing shot re-aims
// at its live target, steps by its law and lands when it reaches its aim.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "combat/path_step.hpp"
#include "fixed/geometry.hpp"
#include "state/records_text.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// A unit whose id is still current but whose hitpoints are 0 or below counts as gone.
bool target_live(const Entities& ents, EntityId t) { return ents.is_live(t) && ents.hp[t.index] > 0; }

// Null when the shot carries no card row or the card has no evo.
const EvoDef* evo_of(const CardDb& db, std::optional<std::uint16_t> row) {
  if (!row) return nullptr;
  const auto& evo = db.card(*row).evo;
  return evo ? &*evo : nullptr;
}

// Only the Projectile phase builds the context with outcomes, so a landing anywhere else is an
// internal failure.
PhaseOutcomes& outcomes_of(const CombatCtx& ctx) {
  if (ctx.outcomes == nullptr) internal_failure("a shot landed outside the Projectile phase");
  return *ctx.outcomes;
}

// Only queues the area; it is cast later from `released_areas`.
void cast_request(const CombatCtx& ctx, std::optional<EntityId> unit, std::int32_t level, Vec2 at,
                  std::optional<std::uint8_t> code, std::uint16_t card, Team team) {
  outcomes_of(ctx).released_areas.push_back(ReleasedArea{unit, level, at, code, card, team});
}

// The deflecting unit's reach when the shot's target deflects this tick.
const EntityI32* deflector_of(std::span<const EntityI32> deflectors, EntityId target) {
  // Linear scan; the first entry for the target wins.
  for (const EntityI32& d : deflectors)
    if (d.first == target) return &d;
  return nullptr;
}

// Bounce hit lists are kept sorted by this order, which the binary search and lower-bound calls
// below need.
bool before_by_slot(EntityId a, EntityId b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

void drop_trail(CombatCtx& ctx, Projectile& shot, Vec2 before) {
  SpearTrail& trail = *shot.trail;
  // The step count stops at 0xFFFF instead of wrapping.
  if (trail.steps < 0xFFFF) ++trail.steps;
  const EvoDef* evo = evo_of(ctx.db, trail.card);
  if (evo == nullptr || !evo->spear) return;
  // The tick length is clamped to at least 1 so the division below cannot be by zero.
  const std::int64_t tick = std::max(ctx.calib.tick_ms, 1);
  // Drop `next` is due once `steps` reaches (next * every + first) / tick. With first 100, every
  // 200 and tick 50, drops fall on steps 2, 6 and 10. An interval shorter than a tick can make
  // several drops due on one step.
  const auto due = [&] {
    return std::int64_t{trail.steps} >=
           (std::int64_t{trail.next} * evo->spear->trail_every_ms + evo->spear->trail_first_ms) / tick;
  };
  // A held count stops the drops: an interval of 0 would otherwise drop forever.
  while (trail.next < 0xFFFF && due()) {
    // Drops are placed where the spear was before this tick's move.
    cast_request(ctx, std::nullopt, trail.level, before, std::nullopt, trail.card, shot.team);
    ++trail.next;
  }
}

void single_landing(CombatCtx& ctx, const Projectile& shot, const EntityI32* deflector) {
  const Entities& e = ctx.ents;
  const std::uint32_t t = shot.target.index;
  // Crown towers take the crown share of the damage plus `bonus_crown`; every other unit takes
  // `damage` plus `bonus`.
  const std::int32_t amount = is_crown_tower(e.kind[t])
                                  ? checked_add(crown_share(ctx.calib.crown_rounding, shot.damage, shot.crown_pct),
                                                shot.bonus_crown)
                                  : checked_add(shot.damage, shot.bonus);
  const bool lands_hidden = ctx.calib.shot_at_hiding_building == ShotAtHidingBuilding::Client15535Lands;
  ctx.dmg.hits.push_back(Hit{shot.target, amount, lands_hidden, false});
  // Reflection needs a live firer and happens only once per shot. The copy starts at the target,
  // heads for the firer on the target's team, and is stripped of every rider, so it carries only
  // its damage.
  if (!shot.deflected && deflector != nullptr && shot.firer && e.is_live(*shot.firer)) {
    Projectile back = shot;
    back.pos = e.pos[t];
    back.target = *shot.firer;
    back.aim = e.pos[shot.firer->index];
    back.team = e.team[t];
    back.firer = shot.target;
    back.firer_card = e.card[t];
    back.deflected = true;
    // Cleared so the copy moves on its first visit instead of spending it.
    back.fresh = false;
    back.frac = Vec2{};
    back.buff.reset();
    back.release.reset();
    back.enchant.reset();
    back.chain.reset();
    back.bounce.reset();
    back.trail.reset();
    back.pulse = 0;
    back.bonus = 0;
    back.bonus_crown = 0;
    ctx.shots.push_back(std::move(back));
  }
  if (const EvoDef* evo = evo_of(ctx.db, shot.firer_card); evo && evo->dart_poison)
    cast_request(ctx, shot.target, shot.src_level, shot.aim, std::uint8_t{250}, *shot.firer_card, shot.team);
  if (shot.buff)
    ctx.effects.buffs.push_back(BuffHit{shot.target, shot.buff->buff, shot.buff->time_ms, shot.pulse, std::nullopt,
                                        std::nullopt, shot.src_level, shot.buff_first, 0, false});
  // A chain hops on only while it has hops left.
  if (shot.chain && shot.chain->left > 0) chain_hop(ctx, shot);
}

void splash_landing(CombatCtx& ctx, const Projectile& shot) {
  const Entities& e = ctx.ents;
  // Marks where this splash's hits begin, so later steps touch only those.
  const std::size_t first = ctx.dmg.hits.size();
  splash(e, ctx.grid, shot.team, shot.aim, shot.splash, shot.hits_air, shot.hits_ground, shot.damage, shot.crown_pct,
         ctx.calib.crown_rounding, ctx.dmg, ctx.victims);
  // A unit is hit once per chain of bounces.
  if (shot.bounce && !shot.bounce->hit.empty()) {
    const auto& seen = shot.bounce->hit;
    // This binary search relies on `seen` being sorted by `before_by_slot`, which the insertion
    // below keeps.
    const auto again = [&](const Hit& h) { return std::binary_search(seen.begin(), seen.end(), h.target, before_by_slot); };
    ctx.dmg.hits.erase(std::remove_if(ctx.dmg.hits.begin() + static_cast<std::ptrdiff_t>(first), ctx.dmg.hits.end(), again),
                       ctx.dmg.hits.end());
  }
  // The view is taken after the erase, so it covers only the surviving new hits.
  const std::span<Hit> fresh{ctx.dmg.hits.data() + first, ctx.dmg.hits.size() - first};
  add_splash_bonus(e, ctx.calib.enchant_splash_bonus, fresh, shot.bonus, shot.bonus_crown, shot.target);
  if (ctx.calib.shot_at_hiding_building == ShotAtHidingBuilding::Client15535Lands)
    for (Hit& h : fresh)
      if (h.target == shot.target) h.ignores_hide = true;
  push_buff_hits(e, ctx.calib.target_buff_on_splash, shot.buff, shot.pulse, shot.src_level, shot.buff_first,
                 shot.target, ctx.victims, ctx.effects);
  if (!shot.bounce || shot.bounce->left == 0) return;
  const BounceHop& b = *shot.bounce;
  const std::int64_t dx = std::int64_t{shot.aim.x} - b.from.x;
  const std::int64_t dy = std::int64_t{shot.aim.y} - b.from.y;
  // The length of the leg just flown; the next leg goes on in the same direction.
  const std::int64_t n = isqrt_exact(len2(dx, dy));
  // A leg that starts where it ends has no direction to go on in.
  if (n <= 0) return;
  Projectile leg = shot;
  leg.pos = shot.aim;
  // The next aim lies `range` further along the same direction. From (0,0) to (300,400), n is 500;
  // with range 1000, the next aim is (900,1200).
  leg.aim = Vec2{checked_cast<std::int32_t>(shot.aim.x + dx * b.range / n),
                 checked_cast<std::int32_t>(shot.aim.y + dy * b.range / n)};
  leg.frac = Vec2{};
  leg.fresh = false;
  // A fixed leg keeps this aim instead of re-aiming at the target.
  leg.fixed = true;
  BounceHop& next = *leg.bounce;
  next.from = shot.aim;
  next.left = static_cast<std::uint8_t>(b.left - 1);
  // Merges this landing's hits into the sorted set, skipping duplicates.
  for (const Hit& h : fresh) {
    const auto at = std::lower_bound(next.hit.begin(), next.hit.end(), h.target, before_by_slot);
    if (at == next.hit.end() || *at != h.target) next.hit.insert(at, h.target);
  }
  ctx.shots.push_back(std::move(leg));
}

// What the shot's card leaves where it lands, whatever it hit.
void release_step(CombatCtx& ctx, const Projectile& shot) {
  if (!shot.release) return;
  const auto [card, level] = *shot.release;
  const CardDef& c = ctx.db.card(card);
  if (c.projectile_area) {
    // For Red, the offset is negated, so the area lands ahead in that team's direction of play.
    const std::int32_t ahead = shot.team == Team::Blue ? c.projectile_area_ahead : checked_neg(c.projectile_area_ahead);
    cast_request(ctx, shot.target, level, Vec2{shot.aim.x, checked_add(shot.aim.y, ahead)}, std::nullopt, card,
                 shot.team);
  }
  if (!c.evo) return;
  if (c.evo->shot_spawn) {
    const ShotSpawnDef& sp = *c.evo->shot_spawn;
    const auto unit = unit_level(ctx.db, card, sp.unit.unit, std::nullopt, level);
    if (!unit) internal_failure(fmt("the shot's unit's level validated at deploy: {}", unit.error()));
    outcomes_of(ctx).landing_spawns.push_back(
        LandingSpawn{sp.deploy_ms, *unit, shot.aim, 1, sp.unit.unit, card, shot.team});
  }
  if (c.evo->freeze_volley) cast_request(ctx, std::nullopt, level, shot.aim, std::uint8_t{251}, card, shot.team);
}

}  // namespace

// Returns true while the shot stays in flight and false once it has landed, so `retain` drops it.
bool step_projectile(CombatCtx& ctx, Projectile& shot) {
  const Entities& e = ctx.ents;
  // A fresh shot's first visit only clears the mark, so it does not move on the tick it was added.
  if (shot.fresh) {
    shot.fresh = false;
    return true;
  }
  if (shot.straight) return step_line_shot(ctx, shot);
  // A waiting chain hop counts down its ticks before it moves.
  if (shot.chain && shot.chain->wait > 0) {
    --shot.chain->wait;
    return true;
  }
  const bool live = target_live(e, shot.target);
  // Against a dead target, the shot keeps its last aim and lands there.
  if (live && !shot.carrier && !shot.fixed) shot.aim = e.pos[shot.target.index];

  const Vec2 before = shot.pos;
  if (shot.trail) drop_trail(ctx, shot, before);
  // The truncated law drops any carried fraction and moves speed / 18 per tick; the other law
  // carries the remainder in `frac`.
  if (ctx.calib.projectile_step == ProjectileStep::ClientNativeTruncated) {
    shot.frac = Vec2{};
    shot.pos = path::clamp_reach(shot.pos, shot.aim, shot.speed / 18, shot.team == Team::Red);
  } else {
    shot.pos = path::advance(shot.pos, shot.aim, shot.speed, shot.frac).first;
  }
  // A deflecting target catches a single shot as soon as it comes within its reach.
  const EntityI32* deflector = live && !ctx.deflectors.empty() ? deflector_of(ctx.deflectors, shot.target) : nullptr;
  if (shot.pos != shot.aim) {
    // Only a single, never-deflected shot can be caught early, and only when its target is
    // deflecting.
    if (deflector == nullptr || shot.splash != 0 || shot.deflected) return true;
    const Vec2 at = e.pos[shot.target.index];
    const std::int64_t reach = deflector->second;
    // A distance equal to the reach counts as caught; a reach of 0 catches only a shot at the
    // unit's exact position.
    if (len2(std::int64_t{shot.pos.x} - at.x, std::int64_t{shot.pos.y} - at.y) > reach * reach) return true;
  }

  // Enchants and hooks take effect only on a live target, and they skip the release step.
  if (shot.enchant) {
    if (live) ctx.effects.enchants.push_back(EnchantOn{shot.target, *shot.enchant});
    return false;
  }
  if (shot.hook) {
    if (live) ctx.effects.hooks.push_back(LandedHook{shot.target, *shot.hook, before});
    return false;
  }
  if (shot.carrier) {
    release_sparks(ctx, shot);
    if (const EvoDef* evo = evo_of(ctx.db, shot.carrier->card); evo && evo->fireworks)
      cast_request(ctx, std::nullopt, shot.src_level, shot.aim, std::uint8_t{253}, shot.carrier->card, shot.team);
    return false;
  }
  // A single shot lands only on a live target, while a splash lands at its aim either way.
  if (shot.splash == 0) {
    if (live) single_landing(ctx, shot, deflector);
  } else {
    splash_landing(ctx, shot);
  }
  // This runs for both single and splash shots, even when a single shot's target is gone.
  release_step(ctx, shot);
  return false;
}

}  // namespace kobrant
