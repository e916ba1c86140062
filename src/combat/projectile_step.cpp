// One shot's tick: the first tick of a fresh shot only clears the mark; a homing shot re-aims
// at its live target, steps by its law and lands when it reaches its aim.
#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat/path_step.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

bool target_live(const Entities& ents, EntityId t) { return ents.is_live(t) && ents.hp[t.index] > 0; }

}  // namespace

bool step_projectile(CombatCtx& ctx, Projectile& shot) {
  const Entities& e = ctx.ents;
  if (shot.fresh) {
    shot.fresh = false;
    return true;
  }
  if (shot.straight) return step_line_shot(ctx, shot);
  if (shot.chain && shot.chain->wait > 0) {
    --shot.chain->wait;
    return true;
  }
  const bool live = target_live(e, shot.target);
  if (live && !shot.carrier && !shot.fixed) shot.aim = e.pos[shot.target.index];

  if (ctx.calib.projectile_step == ProjectileStep::ClientNativeTruncated) {
    shot.frac = Vec2{};
    shot.pos = path::clamp_reach(shot.pos, shot.aim, shot.speed / 18, shot.team == Team::Red);
  } else {
    shot.pos = path::advance(shot.pos, shot.aim, shot.speed, shot.frac).first;
  }
  // Deflecting units come with hero abilities; until then a shot arrives only at its aim.
  if (shot.pos != shot.aim) return true;

  if (shot.enchant) {
    if (live) ctx.effects.enchants.push_back(EnchantOn{shot.target, *shot.enchant});
    return false;
  }
  // Hooks and spark carriers come with their cards: until then they land on nothing.
  if (shot.hook || shot.carrier) return false;
  if (shot.splash == 0) {
    if (live) {
      const std::uint32_t t = shot.target.index;
      const std::int32_t amount = is_crown_tower(e.kind[t])
                                      ? checked_add(crown_share(ctx.calib.crown_rounding, shot.damage, shot.crown_pct),
                                                    shot.bonus_crown)
                                      : checked_add(shot.damage, shot.bonus);
      const bool lands_hidden = ctx.calib.shot_at_hiding_building == ShotAtHidingBuilding::Client15535Lands;
      ctx.dmg.hits.push_back(Hit{shot.target, amount, lands_hidden, false});
      if (shot.buff)
        ctx.effects.buffs.push_back(BuffHit{shot.target, shot.buff->buff, shot.buff->time_ms, shot.pulse, std::nullopt,
                                            std::nullopt, shot.src_level, shot.buff_first, 0, false});
      // Chain hops and dart poisons come with their cards.
    }
  } else {
    const std::size_t first = ctx.dmg.hits.size();
    splash(e, ctx.grid, shot.team, shot.aim, shot.splash, shot.hits_air, shot.hits_ground, shot.damage, shot.crown_pct,
           ctx.calib.crown_rounding, ctx.dmg, ctx.victims);
    const std::span<Hit> fresh{ctx.dmg.hits.data() + first, ctx.dmg.hits.size() - first};
    // Bounces come with evolved forms.
    add_splash_bonus(e, ctx.calib.enchant_splash_bonus, fresh, shot.bonus, shot.bonus_crown, shot.target);
    if (ctx.calib.shot_at_hiding_building == ShotAtHidingBuilding::Client15535Lands)
      for (Hit& h : fresh)
        if (h.target == shot.target) h.ignores_hide = true;
    push_buff_hits(e, ctx.calib.target_buff_on_splash, shot.buff, shot.pulse, shot.src_level, shot.buff_first,
                   shot.target, ctx.victims, ctx.effects);
  }
  // Released areas and units come with their cards.
  return false;
}

}  // namespace kobrant
