/*
 * Resolves one spell landing without changing any unit. impact queries the bucket grid around the
 * landing point and tests each found unit's reach under the calibrated shape. It filters each
 * reached unit through eligible, then appends damage hits to the damage buffer and buffs and
 * knocks to the effect buffer. landing_buff builds each buff from crown_amount and the
 * ImpactContext, while crown_share scales damage dealt to crown towers. The grid query overwrites
 * World::scratch, so a caller must not hold its contents across a call.
 */
#include "spell/impact.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "spell/push.hpp"

namespace kobrant::spell {

namespace {

// A square of half side `half` around the centre, reached strictly inside the radius.
bool square_reached(Vec2 d, std::int32_t half, std::int32_t radius) {
  const std::int64_t ex = std::max<std::int64_t>(std::llabs(d.x) - half, 0);
  const std::int64_t ey = std::max<std::int64_t>(std::llabs(d.y) - half, 0);
  return ex * ex + ey * ey < std::int64_t{radius} * radius;
}

// True when the buff sits in one of the unit's slots, which store the row plus one, or is already
// queued for this unit in the effect buffer, so a buff landed earlier in the same pass counts too.
bool holds_buff(const World& w, std::uint32_t slot, BuffRow buff) {
  const Entities& e = w.st.ents;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (e.buff(slot, k).id == buff + 1) return true;
  const EntityId id{slot, e.generation[slot]};
  return std::any_of(w.fx.buffs.begin(), w.fx.buffs.end(),
                     [&](const BuffHit& b) { return b.target == id && b.buff == buff; });
}

}  // namespace

bool is_barrage_card(const CardDb& db, CardRow card) {
  const CardDef& c = db.card(card);
  return c.evo && c.evo->barrage;
}

// Takes an integer percent of the damage: adding 99 rounds up, adding 50 rounds half up, and
// adding 0 truncates. For damage 130 and pct 38, v = 4940 gives 50, 49 and 49 in that order.
std::int32_t crown_share(CrownRounding rounding, std::int32_t damage, std::int32_t pct) {
  const std::int64_t v = std::int64_t{damage} * pct;
  const std::int64_t add = rounding == CrownRounding::CeilKeptShare ? 99 : rounding == CrownRounding::RoundHalfUp ? 50 : 0;
  return checked_cast<std::int32_t>((v + add) / 100);
}

bool eligible(const Entities& e, std::uint32_t slot, Team team, const SpellHit& hit, const Calib& calib) {
  // Dead units, units at zero hp, tunnelling units under the Untouchable setting and riders on a
  // live parent under UntargetableImmune are all refused before the team and kind filters run.
  if (!e.alive[slot] || e.hp[slot] < 1) return false;
  if (calib.spawn_pathfind_body == SpawnPathfindBody::Untouchable && e.tunnel_dest[slot]) return false;
  if (calib.rider_targetable == RiderTargetable::UntargetableImmune && e.attached_to[slot] &&
      e.is_live(*e.attached_to[slot]))
    return false;
  const EntityKind kind = e.kind[slot];
  if (hit.only_own_troops) {
    if (e.team[slot] != team) return false;
    if (calib.own_side_area_scope == OwnSideAreaScope::ExceptCrownTowers && is_crown_tower(kind)) return false;
    if (calib.own_side_area_scope == OwnSideAreaScope::TroopsOnly && kind != EntityKind::Troop) return false;
  }
  if (hit.only_enemies && e.team[slot] == team) return false;
  if (hit.ignore_buildings && kind != EntityKind::Troop) return false;
  if (hit.no_effect_to_crown_towers && is_crown_tower(kind)) return false;
  // A flying unit with grounded time left counts as ground, so it answers to hits_ground rather
  // than hits_air.
  if (e.flying[slot] && e.grounded_ms[slot] < 1) return hit.hits_air;
  return hit.hits_ground;
}

std::int32_t crown_amount(const CardDb& db, const Calib& calib, BuffRow buff, CardRow card, std::int32_t level) {
  // A negative crown_hit clamps to 0, and 0 skips scaling; otherwise the level multiplier applies
  // as a truncated percent.
  const std::int32_t base = std::max(db.buffs.at(buff).crown_hit, 0);
  if (calib.crown_per_hit_scaling != CrownPerHitScaling::LevelScaled || base == 0) return base;
  const auto p = level_multiplier(db, card, level);
  return p ? checked_cast<std::int32_t>(std::int64_t{base} * *p / 100) : base;
}

BuffHit landing_buff(const World& w, CardRow card, std::int32_t level, EntityId target, const SpellHit& hit,
                     const BuffApply& buff, std::int32_t pulse, const ImpactContext& ctx) {
  const Calib& calib = w.st.calib;
  BuffHit b;
  b.target = target;
  b.buff = buff.buff;
  b.time_ms = buff.time_ms;
  b.pulse_amount = pulse;
  b.src_level = level;
  b.crown_amount = crown_amount(w.db, calib, buff.buff, card, level);
  // Only an application of a lasting area (kind 1) under the source-bound setting adjusts the
  // buff; otherwise the buff keeps the apply's own time.
  if (calib.area_buff_source_binding == AreaBuffSourceBinding::ClientSourceBound && ctx.kind == 1) {
    const BuffDef& def = w.db.buffs.at(buff.buff);
    if (hit.caps_buff_time) {
      // Keeps the buff from outliving the area by more than one application interval: with
      // life_left 500, tick 50 and hit_speed 200, the cap is 650.
      const std::int64_t cap = std::int64_t{ctx.life_left_ms} - calib.tick_ms + std::max(ctx.hit_speed_ms, calib.tick_ms);
      b.time_ms = checked_cast<std::int32_t>(std::min<std::int64_t>(b.time_ms, cap));
    }
    if (def.hit_tick_from_source && def.hit_frequency_ms > 0) {
      const std::int32_t h = def.hit_frequency_ms;
      // Aligns the first pulse to the area's age on the buff's period, and the double modulo keeps
      // a negative age non-negative. With h = 100, an age of 250 puts the first pulse 50 ms away,
      // and an age of 300 puts it a full 100 away.
      b.first_pulse_ms = h - (((ctx.age_ms % h) + h) % h);
    }
    if (def.controlled_by_parent && hit.controls_buff) b.source = ctx.pos;
  }
  return b;
}

void impact(World& w, Team team, CardRow card, std::int32_t level, Vec2 at, const SpellHit& hit,
            std::int32_t damage, std::int32_t pulse, const ImpactContext& ctx) {
  const BattleState& st = w.st;
  const Calib& calib = st.calib;
  const Entities& e = st.ents;
  // The query reaches past the spell radius by the largest unit radius, so every unit whose edge
  // can touch is found. Square reaches need more: 25470 is 18000 × 1415 / 1000, and the building
  // case scales the largest radius the same way, so square corners lying farther out than the half
  // side are still found.
  std::int32_t m = st.grid.max_radius();
  if (calib.crown_tower_spell_reach == CrownTowerSpellReach::Square1000Strict) m = std::max(m, 25470);
  if (calib.building_spell_reach == BuildingSpellReach::SquareRadiusStrict)
    m = std::max(m, checked_cast<std::int32_t>(std::int64_t{st.grid.max_radius()} * 1415 / 1000 + 1));
  st.grid.query(e.pos, at, checked_add(m, hit.radius), w.scratch);

  const bool barrage = is_barrage_card(w.db, card);
  const bool edge = calib.aoe_hit_test == AoeHitTest::EdgeInclusive;
  std::optional<std::pair<std::int64_t, std::uint32_t>> nearest;  // for buffs on the primary target only
  for (const std::uint32_t s : w.scratch) {
    if (!e.alive[s]) continue;
    const Vec2 d{checked_sub(e.pos[s].x, at.x), checked_sub(e.pos[s].y, at.y)};
    const std::int64_t d2 = std::int64_t{d.x} * d.x + std::int64_t{d.y} * d.y;
    const std::int64_t r = edge ? e.radius[s] : 0;
    const EntityKind kind = e.kind[s];
    const bool crown = is_crown_tower(kind);
    bool reached = false;
    // Under DataRadiusEdge a barrage ignores hit.radius and uses the fixed 36000 plus the edge
    // allowance instead.
    if (barrage) {
      reached = calib.barrage_reach == BarrageReach::DataRadiusEdge ? d2 <= (36000 + r) * (36000 + r)
                                                                    : d2 <= std::int64_t{hit.radius} * hit.radius;
    } else if (crown && calib.crown_tower_spell_reach == CrownTowerSpellReach::Square1000Strict) {
      reached = square_reached(d, 18000, hit.radius);
    } else if (kind == EntityKind::Building && calib.building_spell_reach == BuildingSpellReach::SquareRadiusStrict) {
      reached = square_reached(d, e.radius[s], hit.radius);
    } else {
      reached = d2 <= (hit.radius + r) * (hit.radius + r);
    }
    // The filters have no effect of their own: testing them after the cheaper reach changes nothing.
    if (!reached || (barrage && hit.buff && holds_buff(w, s, hit.buff->buff)) || !eligible(e, s, team, hit, calib))
      continue;
    const EntityId id{s, e.generation[s]};

    std::optional<std::int32_t> amount;
    // A barrage hitting a crown tower uses the evolution's crown_damage, level-scaled when a
    // multiplier exists, instead of a share of the damage. An amount below 1 records no hit.
    if (barrage && crown) {
      std::int32_t cd = w.db.card(card).evo->barrage->crown_damage;
      if (const auto p = level_multiplier(w.db, card, level)) cd = checked_cast<std::int32_t>(std::int64_t{cd} * *p / 100);
      if (cd >= 1) amount = cd;
    } else if (damage >= 1) {
      amount = crown ? crown_share(calib.crown_rounding, damage, hit.crown_pct) : damage;
    }
    if (amount) w.dmg.hits.push_back(Hit{id, *amount, false, false});

    // Under WholeSplash every reached unit gets the buffs. Otherwise only the closest unit does,
    // and the strict comparison keeps a tie with the unit found first.
    if (calib.target_buff_on_splash == TargetBuffOnSplash::WholeSplash) {
      if (hit.buff) w.fx.buffs.push_back(landing_buff(w, card, level, id, hit, *hit.buff, pulse, ctx));
      if (hit.buff2) w.fx.buffs.push_back(landing_buff(w, card, level, id, hit, *hit.buff2, 0, ctx));
    } else if (!nearest || d2 < nearest->first) {
      nearest = std::pair{d2, s};
    }

    if (hit.knockback) {
      // The low kind bit lets the knock move units whose card ignores pushback, and barrage knocks
      // are flagged to apply now.
      const std::uint8_t kind_bits = hit.knockback->all ? 1 : 0;
      push_from(st, team, s, at, hit.knockback->distance, kind_bits, barrage, w.fx.knocks);
    }
  }
  if (nearest) {
    const EntityId id{nearest->second, e.generation[nearest->second]};
    if (hit.buff) w.fx.buffs.push_back(landing_buff(w, card, level, id, hit, *hit.buff, pulse, ctx));
    // The second buff always lands with pulse 0.
    if (hit.buff2) w.fx.buffs.push_back(landing_buff(w, card, level, id, hit, *hit.buff2, 0, ctx));
  }
}

}  // namespace kobrant::spell
