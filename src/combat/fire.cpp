// What one unit does on the tick its attack lands: the damage of this attack, then a shot, a
// direct strike (with the extra bolts of a multi-target card), an area strike or the alternate
// melee strike. Nothing is written into hitpoints: hits go to the damage buffer, buffs to the
// effect buffer, shots to the projectile list.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "combat/hero_attack.hpp"
#include "spell/push.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

std::int64_t scale_or_keep(const CardDb& db, std::uint16_t card, std::optional<std::int32_t> level, std::int64_t v) {
  if (!level) return v;
  const auto pct = level_multiplier(db, card, *level);
  if (!pct) return v;
  return checked_mul(v, std::int64_t{*pct}) / 100;
}

std::int32_t enchant_bonus(const CardDb& db, EnchantMultiplier arm, std::optional<std::int32_t> level,
                           std::uint16_t card, std::int32_t v, std::int32_t per_mille) {
  std::int64_t x = v;
  if (arm == EnchantMultiplier::OfScaled) {
    x = scale_or_keep(db, card, level, x);
    x = checked_mul(x, std::int64_t{per_mille}) / 1000;
  } else {
    x = checked_mul(x, std::int64_t{per_mille}) / 1000;
    x = scale_or_keep(db, card, level, x);
  }
  return checked_cast<std::int32_t>(x);
}

using Attack = AttackLoad;

// The stage an evolved stage counter has reached: how many of the thresholds it is not below,
// counted from the first until one it is below.
std::size_t stage_of(const StagesDef& st, std::uint8_t count) {
  std::size_t k = 0;
  while (k < st.below.size() && count >= st.below[k]) ++k;
  return k;
}

class Fire {
 public:
  Fire(CombatCtx& ctx, std::uint32_t a, Rng& rng, std::optional<std::uint32_t>& client)
      : ctx_(ctx), e_(ctx.ents), c_(ctx.calib), a_(a), def_(ctx.db.card(e_.card[a])), rng_(rng), client_(client) {}

  void run(EntityId target, std::span<const EntityId> extra) {
    const std::uint32_t t = target.index;
    if (c_.launch_beyond_cancel_range == LaunchBeyondCancelRange::NotLaunched && !is_crown_tower(e_.kind[a_]) &&
        def_.projectile && !def_.kamikaze && !def_.attack_select && !def_.evo && !within_cancel(t))
      return;
    Attack at;
    enchant(at);
    attack_buff(at);
    at.damage = buffed_damage(e_, ctx_.db, a_, hit_damage());
    at.crown_pct = buffed_crown_pct(e_, ctx_.db, a_).value_or(def_.crown_tower_damage_percent);
    if (def_.evo && def_.evo->spear && e_.attack_seq[a_] == 1) [[unlikely]] {
      spear(target);
      return;
    }
    at.splash = def_.area_damage_radius;
    if (at.splash < 1) at.splash = def_.projectile ? def_.projectile->radius : 0;

    if (def_.attack_select && e_.attack_seq[a_] == 1 && !(def_.attack_select->ground_only && e_.in_air(t))) {
      const std::int32_t d = scaled_by_level(ctx_.db, e_.card[a_], e_.level[a_], def_.attack_select->melee_damage);
      strike(at, target, d);
      return;
    }
    if (def_.projectile) {
      launch(at, target);
      return;
    }
    if (at.splash < 1) {
      const bool reach = c_.hit_beyond_cancel_range != HitBeyondCancelRange::NoDamage || within_cancel(t);
      if (reach) {
        strike(at, target, at.damage);
        combo_push(t);
      }
      for (const EntityId x : extra) {
        if (!reach && x == target) continue;
        strike(at, x, at.damage);
      }
      return;
    }
    Vec2 centre = e_.pos[a_];
    if (!def_.self_as_aoe_center) {
      centre = e_.pos[t];
      if (c_.hit_beyond_cancel_range == HitBeyondCancelRange::NoDamage && !within_cancel(t)) return;
    }
    const std::size_t first = ctx_.dmg.hits.size();
    const std::size_t n = splash(e_, ctx_.grid, e_.team[a_], centre, at.splash, def_.attacks_air, def_.attacks_ground,
                                 at.damage, at.crown_pct, c_.crown_rounding, ctx_.dmg, ctx_.victims);
    if (n > 0)
      add_splash_bonus(e_, c_.enchant_splash_bonus, {ctx_.dmg.hits.data() + first, ctx_.dmg.hits.size() - first},
                       at.bonus, at.bonus_crown, target);
    push_buff_hits(e_, c_.target_buff_on_splash, at.buff, at.pulse, e_.level[a_], def_.attack_buff_first, target,
                   ctx_.victims, ctx_.effects);
  }

 private:
  bool within_cancel(std::uint32_t t) const {
    return in_reach(c_, e_.pos[a_], checked_add(def_.range, c_.cancel_hit_from_long_distance_range), e_.radius[a_],
                    e_.pos[t], e_.radius[t]);
  }

  void enchant(Attack& at) const {
    const auto& slot = e_.enchant[a_];
    if (!slot) return;
    const CardDef& by = ctx_.db.card(slot->card);
    if (!by.enchant) return;
    const EnchantDef& ench = *by.enchant;
    const std::uint32_t n = std::max<std::uint32_t>(ench.period, 1);
    const std::uint32_t count = slot->count;
    const bool carries = c_.enchant_bonus_attacks == EnchantBonusAttacks::EveryThirdFromEnchant
                             ? count != 0 && count % n == 0
                             : count >= 1 && count - 1 < n;
    if (!carries) return;
    std::optional<std::int32_t> level;
    if (c_.enchant_bonus_level == EnchantBonusLevel::Instigator) level = slot->level;
    if (c_.enchant_bonus_level == EnchantBonusLevel::Carrier) level = e_.level[a_];
    std::int32_t own = 1000;
    const auto row = e_.card[a_];
    const auto it = std::lower_bound(ench.per_attacker.begin(), ench.per_attacker.end(), row,
                                     [](const auto& entry, std::uint16_t r) { return std::get<0>(entry) < r; });
    if (it != ench.per_attacker.end() && std::get<0>(*it) == row) own = std::get<1>(*it);
    std::int32_t sparks = 1000;
    if (it != ench.per_attacker.end() && std::get<0>(*it) == row) sparks = std::get<2>(*it);
    const auto pair = [&](std::int32_t per_mille, std::int32_t& bonus, std::int32_t& crown) {
      bonus = enchant_bonus(ctx_.db, c_.enchant_multiplier, level, slot->card, ench.added, per_mille);
      crown = c_.enchant_crown_bonus == EnchantCrownBonus::AddedWithAttackerPercent
                  ? crown_share(c_.crown_rounding, bonus, def_.crown_tower_damage_percent)
                  : enchant_bonus(ctx_.db, c_.enchant_multiplier, level, slot->card, ench.added_crown, per_mille);
    };
    pair(own, at.bonus, at.bonus_crown);
    pair(sparks, at.carrier_bonus, at.carrier_bonus_crown);
  }

  void attack_buff(Attack& at) const {
    if (!def_.attack_buff) return;
    BuffApply b = *def_.attack_buff;
    if (c_.direct_hit_buff_countdown == DirectHitBuffCountdown::Client15535LandingTick)
      b.time_ms = std::max(checked_sub(b.time_ms, c_.tick_ms), 0);
    at.buff = b;
    if (std::size_t{b.buff} >= ctx_.db.buffs.size()) return;
    const BuffDef& row = ctx_.db.buffs[b.buff];
    const std::int64_t dps = row.damage_per_second;
    const std::int64_t hps = row.heal_per_second;
    const std::int64_t f = row.hit_frequency_ms;
    if ((dps == 0 && hps == 0) || f < 1) return;
    const std::int64_t diff = checked_sub(dps, hps);
    const std::int64_t sign = diff < 0 ? -1 : 1;
    const std::optional<std::int32_t> level = e_.level[a_];
    std::int64_t mag;
    if (c_.buff_pulse_amount == BuffPulseAmount::ScaledPerSecondTimesFrequency) {
      mag = checked_mul(scale_or_keep(ctx_.db, e_.card[a_], level, diff < 0 ? -diff : diff), f) / 1000;
    } else {
      const std::int64_t raw = checked_mul(f, diff) / 1000;
      mag = scale_or_keep(ctx_.db, e_.card[a_], level, raw < 0 ? -raw : raw);
    }
    at.pulse = checked_cast<std::int32_t>(sign * mag);
  }

  std::int32_t level_scaled(std::int32_t v) const { return scaled_by_level(ctx_.db, e_.card[a_], e_.level[a_], v); }

  // The damage of this attack before buffs; an evolved far shot replaces whatever the rules give.
  std::int32_t hit_damage() const {
    const std::int32_t d = rule_damage();
    if (def_.evo && def_.evo->far_shot && e_.attack_seq[a_] == 1) [[unlikely]]
      return level_scaled(def_.evo->far_shot->damage);
    return d;
  }

  std::int32_t rule_damage() const {
    if (e_.charged[a_] && def_.charge) {
      if (c_.charge_special_level_scaling == ChargeSpecialLevelScaling::ScaleSpecialBase)
        return level_scaled(def_.charge->damage_special);
      return checked_cast<std::int32_t>(checked_mul(std::int64_t{def_.charge->damage_special}, std::int64_t{e_.damage[a_]}) /
                                        std::max(def_.damage, 1));
    }
    if (def_.combo && c_.attack_combo == AttackCombo::SequenceAcrossTargets) {
      const std::uint8_t stage = combo_stage();
      if (stage == 0 || stage >= def_.combo->stages.size()) return e_.damage[a_];
      return level_scaled(def_.combo->stages[stage].damage);
    }
    if (def_.evo && def_.evo->stages) [[unlikely]]
      return level_scaled(def_.evo->stages->damages[stage_of(*def_.evo->stages, e_.combo_ix[a_])]);
    if (def_.variable_damage && c_.variable_damage == VariableDamage::AttackProgressStages) {
      const VariableDamageDef& v = *def_.variable_damage;
      const std::int32_t ms = e_.attack_ms[a_];
      if (ms < v.time1_ms) return e_.damage[a_];
      if (ms < checked_add(v.time1_ms, v.time2_ms)) return level_scaled(v.damage2);
      return level_scaled(v.damage3);
    }
    return e_.damage[a_];
  }

  // The stage this hit of a combo card is, by the counter not yet advanced for it.
  std::uint8_t combo_stage() const {
    const ComboDef& combo = *def_.combo;
    const std::size_t i = e_.combo_ix[a_] % std::max<std::uint8_t>(combo.len, 1);
    return i < combo.order.size() ? combo.order[i] : 0;
  }

  // The same stage as the hit's damage pushes the target away from the attacker, its ladder's
  // first step taken on this tick.
  void combo_push(std::uint32_t t) {
    if (c_.combo_pushback == ComboPushback::NotRead || !def_.combo) return;
    const std::uint8_t stage = combo_stage();
    if (stage >= def_.combo->stages.size()) return;
    const ComboStage& push = def_.combo->stages[stage];
    if (push.pushback < 1) return;
    spell::push_from(e_, &ctx_.db, c_, e_.team[a_], t, e_.pos[a_], push.pushback, push.pushback_all ? 1 : 0, true,
                     ctx_.effects.knocks);
  }

  void strike(const Attack& at, EntityId target, std::int32_t damage) {
    const std::uint32_t t = target.index;
    const std::int32_t amount = is_crown_tower(e_.kind[t])
                                    ? checked_add(crown_share(c_.crown_rounding, damage, at.crown_pct), at.bonus_crown)
                                    : checked_add(damage, at.bonus);
    ctx_.dmg.hits.push_back(Hit{target, amount, false, false});
    if (at.buff)
      ctx_.effects.buffs.push_back(BuffHit{target, at.buff->buff, at.buff->time_ms, at.pulse, std::nullopt,
                                           std::nullopt, e_.level[a_], def_.attack_buff_first, 0, false});
  }

  // The shot's shape: a custom first shot, a decoy warp's power shot, a straight volley of a
  // range-shot card, or a plain shot.
  void launch(const Attack& at, EntityId target) {
    const bool custom =
        c_.custom_first_projectile == CustomFirstProjectile::ClientFirstOfVolley && def_.custom_first_projectile;
    const std::int32_t n = c_.multiple_projectiles == MultipleProjectiles::ClientFan && def_.multiple_projectiles >= 2
                               ? def_.multiple_projectiles
                               : 1;
    const bool straight = n > 1 || c_.range_projectile == RangeProjectile::StraightToRange;
    if (const PowerShotDef* power = custom ? nullptr : power_shot_taken(def_, e_.attack_seq[a_])) [[unlikely]] {
      power_shot(at, target, *power, n, straight);
      return;
    }
    if (!custom && def_.range_shot && straight) {
      launch_volley(ctx_, rng_, client_, a_, target, *def_.range_shot, n, def_.projectile->speed, at);
      return;
    }
    plain(at, target, custom, def_.projectile->speed);
  }

  // The middle volley of a power shot and its side arrows; one middle shot flies as a plain shot
  // to its target when volleys of one are not straight.
  [[gnu::noinline]] void power_shot(const Attack& at, EntityId target, const PowerShotDef& power, std::int32_t n,
                                    bool straight) {
    const Attack middle = arrow_load(at, power.middle);
    if (!straight) {
      plain(middle, target, false, power.middle.speed);
      return;
    }
    launch_volley(ctx_, rng_, client_, a_, target, power.middle.shot, n, power.middle.speed, middle);
    const Attack side = arrow_load(at, power.side);
    launch_side_arrows(ctx_, a_, target, power, side.damage, side.crown_pct);
  }

  // A power arrow's damage, scaled and buffed, and its crown share.
  Attack arrow_load(const Attack& at, const PowerArrow& arrow) const {
    Attack out = at;
    out.damage = buffed_damage(e_, ctx_.db, a_, level_scaled(arrow.damage));
    out.crown_pct = buffed_crown_pct(e_, ctx_.db, a_).value_or(arrow.crown_pct);
    return out;
  }

  // The plain shot: homing or fixed at the point fired at, landing on its target or its aim.
  // Inlined at both calls: the ordinary one is on every plain shot's path.
  [[gnu::always_inline]] void plain(const Attack& at, EntityId target, bool custom, std::int32_t speed) {
    const std::uint32_t t = target.index;
    std::int32_t damage = at.damage;
    std::int32_t crown = at.crown_pct;
    std::int32_t area = at.splash;
    bool air = def_.attacks_air;
    bool ground = def_.attacks_ground;
    if (custom) {
      const CustomShotDef& first = *def_.custom_first_projectile;
      speed = first.speed;
      damage = level_scaled(first.damage);
      crown = first.crown_pct;
      area = first.radius;
      air = first.hits_air;
      ground = first.hits_ground;
    }
    // Hero forms and their units force their y offset; a siege form fires from nearer while
    // its target stands close.
    std::int32_t start = def_.projectile_start_radius;
    const bool hero_part = e_.card[a_] >= first_hero_form_row(ctx_.db);
    if (hero_part && e_.attack_seq[a_] == 2)
      if (const SiegeDef* siege = siege_of_unit(ctx_.db, e_.card[a_])) start = siege->near_start;
    const LaunchPoint lp =
        launch_point(e_, c_, start, def_.projectile_y_offset, hero_part, def_.projectile_homing, a_, t);
    Projectile p = shot_of(ctx_, a_, target, at);
    p.pos = lp.pos;
    p.aim = e_.pos[t];
    p.speed = checked_mul(speed, c_.projectile_speed_to_subtiles_per_tick);
    p.damage = damage;
    p.crown_pct = crown;
    p.splash = area;
    p.hits_air = air;
    p.hits_ground = ground;
    p.fresh = lp.fresh;
    // A spark carrier deals nothing itself: the enchant's share rides on the sparks it releases.
    if (c_.spawn_projectile == SpawnProjectile::ClientSparkFan && def_.spark && !custom) {
      p.carrier = Carrier{lp.pos, e_.card[a_], level_scaled(def_.spark->damage), at.carrier_bonus,
                          at.carrier_bonus_crown};
    } else {
      p.bonus = at.bonus;
      p.bonus_crown = at.bonus_crown;
    }
    p.fixed = c_.non_homing_aim == NonHomingAim::FixedAtFire && !def_.projectile_homing && area > 0 && !p.carrier;
    release(p);
    if (def_.chain_hit) {
      ChainHop& chain = p.chain.emplace();
      chain.left = static_cast<std::uint8_t>(std::clamp(checked_sub(def_.chain_hit->count, 1), 0, 255));
      chain.radius = def_.chain_hit->radius;
      chain.hit.push_back(target);
    }
    if (def_.evo && def_.evo->bounce) {
      BounceHop& bounce = p.bounce.emplace();
      bounce.left = def_.evo->bounce->count;
      bounce.range = def_.evo->bounce->range;
      bounce.from = lp.pos;
    }
    ctx_.shots.push_back(std::move(p));
  }

  // The evolved spear: a shot of its own speed and damage, neither buffed nor enchanted, that
  // drops its trail as it flies.
  [[gnu::noinline]] void spear(EntityId target) {
    const SpearDef& sp = *def_.evo->spear;
    const LaunchPoint lp = launch_point(e_, c_, sp.start_radius, 0, false, false, a_, target.index);
    AttackLoad load;
    load.damage = level_scaled(sp.damage);
    load.crown_pct = sp.crown_pct;
    Projectile p = shot_of(ctx_, a_, target, load);
    p.pos = lp.pos;
    p.fresh = lp.fresh;
    p.aim = e_.pos[target.index];
    p.speed = checked_mul(sp.speed, c_.projectile_speed_to_subtiles_per_tick);
    p.hits_air = def_.attacks_air;
    p.hits_ground = def_.attacks_ground;
    p.buff_first = false;
    p.trail = SpearTrail{e_.card[a_], e_.level[a_], 0, 0};
    release(p);
    ctx_.shots.push_back(std::move(p));
  }

  // A shot of a card with a landing area or an evolved shot spawn releases it where it lands.
  void release(Projectile& p) const {
    if (def_.projectile_area || (def_.evo && def_.evo->shot_spawn))
      p.release = std::pair<std::uint16_t, std::int32_t>{e_.card[a_], e_.level[a_]};
  }

  CombatCtx& ctx_;
  const Entities& e_;
  const Calib& c_;
  std::uint32_t a_;
  const CardDef& def_;
  Rng& rng_;
  std::optional<std::uint32_t>& client_;
};

}  // namespace

void fire(CombatCtx& ctx, std::uint32_t attacker, EntityId target, std::span<const EntityId> extra, Rng& rng,
          std::optional<std::uint32_t>& client_rng) {
  Fire(ctx, attacker, rng, client_rng).run(target, extra);
}

}  // namespace kobrant
