// The damage-side rules both landings share: who is out of reach of a hit, what a unit's
// buffs take off it, and the hold at 1 hitpoint.
#include <algorithm>
#include <limits>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// Buff ids are 1-based, with 0 marking an empty slot, so id 3 reads db.buffs[2]; an empty slot or
// an id past the table yields nullptr.
const BuffDef* buff_at(const CardDb& db, const Entities& ents, std::uint32_t slot, std::size_t k) {
  const std::uint16_t id = ents.buff(slot, k).id;
  if (id == 0 || std::size_t{id} - 1 >= db.buffs.size()) return nullptr;
  return &db.buffs[std::size_t{id} - 1];
}

}  // namespace

// Works in 64 bits and adds 99 (ceil), 50 (half up) or 0 (truncate) before dividing by 100: v=7,
// pct=35 gives 245, so 3, 2 and 2.
std::int32_t crown_share(CrownRounding rounding, std::int32_t v, std::int32_t pct) {
  const std::int64_t add = rounding == CrownRounding::CeilKeptShare ? 99 : rounding == CrownRounding::RoundHalfUp ? 50 : 0;
  return checked_cast<std::int32_t>(checked_add(checked_mul(std::int64_t{v}, std::int64_t{pct}), add) / 100);
}

// Multiplies by the level's percent and truncates, so 100 at 110% gives 110; an empty multiplier
// is an internal failure, not a zero.
std::int32_t scaled_by_level(const CardDb& db, std::uint16_t card, std::int32_t level, std::int32_t value) {
  const auto pct = level_multiplier(db, card, level);
  if (!pct) internal_failure("level validated at spawn");
  return checked_cast<std::int32_t>(checked_mul(std::int64_t{value}, std::int64_t{*pct}) / 100);
}

// True only when the arm is read, the card has an idle buff, deployment is over (deploy_ms at or
// below 0) and `now` has reached idle_back.
bool idle_on(const Entities& ents, const CardDb& db, IdleBuff arm, std::uint32_t now, std::uint32_t slot) {
  if (arm == IdleBuff::NotRead || !db.card(ents.card[slot]).idle_buff) return false;
  return ents.deploy_ms[slot] <= 0 && now >= ents.idle_back[slot];
}

// Takes the largest reduction among the buff slots and the card's own idle buff, not their sum:
// buffs of 30 and 50 give 50. The idle buff's row indexes db.buffs directly, without buff_at's
// 1-based shift, and is ignored when out of range.
std::int32_t damage_reduction_of(const Entities& ents, const CardDb& db, IdleBuff idle, DamageReduction arm,
                                 std::uint32_t now, std::uint32_t slot) {
  if (arm == DamageReduction::NotRead) return 0;
  std::int32_t r = 0;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (const BuffDef* b = buff_at(db, ents, slot, k)) r = std::max(r, b->damage_reduction);
  const auto& own = db.card(ents.card[slot]).idle_buff;
  if (own && own->own && idle_on(ents, db, idle, now, slot) && std::size_t{*own->own} < db.buffs.size())
    r = std::max(r, db.buffs[*own->own].damage_reduction);
  return r;
}

// A reduction over 100 acts as 100. Amount 7 at 40% gives m=420: truncated arms give 4 and the
// ceiling arm gives 519/100=5. At 100% m is 0, so the floor-one arms still deal 1 and
// TruncatedNoFloor deals 0.
std::int32_t reduce_hit(std::int32_t amount, std::int32_t reduction, DamageReduction arm) {
  if (reduction < 1 || arm == DamageReduction::NotRead) return amount;
  const std::int64_t f = reduction > 100 ? 0 : 100 - reduction;
  const std::int64_t m = checked_mul(std::int64_t{amount}, f);
  switch (arm) {
    case DamageReduction::TruncatedFloorOne:
      return checked_cast<std::int32_t>(std::max<std::int64_t>(m / 100, 1));
    case DamageReduction::TruncatedNoFloor:
      return checked_cast<std::int32_t>(m / 100);
    case DamageReduction::CeilFloorOne:
      return checked_cast<std::int32_t>(std::max<std::int64_t>(checked_add(m, std::int64_t{99}) / 100, 1));
    case DamageReduction::NotRead:
      break;
  }
  return amount;
}

// Acts only once hitpoints have dropped below 1; any buff slot marked unkillable pins them at 1.
void hold_unkillable(Entities& ents, const CardDb& db, std::uint32_t slot) {
  if (ents.hp[slot] >= 1) return;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    if (const BuffDef* b = buff_at(db, ents, slot, k); b && b->unkillable) {
      ents.hp[slot] = 1;
      return;
    }
  }
}

// Four ways out of a hit: tunnelling while spawn pathfinding is untouchable, hidden unless the hit
// ignores hiding, inside a dash's immunity window, or riding a live mount when riders are
// untargetable.
bool untouchable_now(const Entities& ents, const Calib& calib, const Hit& hit, std::uint32_t now) {
  const std::uint32_t s = hit.target.index;
  if (calib.spawn_pathfind_body == SpawnPathfindBody::Untouchable && ents.tunnel_dest[s]) return true;
  if (calib.hide_hidden_immune && !hit.ignores_hide && ents.hide[s] == HideState::Hidden) return true;
  if (now < ents.dash_immune_until[s]) return true;
  return calib.rider_targetable == RiderTargetable::UntargetableImmune && ents.mount_is_live(s);
}

// Either the card itself or any buff in the unit's slots can forbid damage.
bool immune_to_damage(const Entities& ents, const CardDb& db, std::uint32_t slot) {
  if (db.card(ents.card[slot]).no_damage) return true;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (const BuffDef* b = buff_at(db, ents, slot, k); b && b->no_damage) return true;
  return false;
}

// Lands hits in order and returns, per side, whether that side's king tower was struck; the flag
// is set before reduction, so a hit reduced to 0 still counts.
std::array<bool, 2> land_at_once(Entities& ents, const CardDb& db, const Calib& calib, std::span<const Hit> hits,
                                 std::uint32_t now, const EvoStruck* struck) {
  const auto note = [](std::vector<EntityId>& list, EntityId id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  };
  std::array<bool, 2> king_hit{};
  for (const Hit& hit : hits) {
    // Dead targets and hits below 1 are dropped before anything else.
    if (!ents.is_live(hit.target) || hit.amount < 1) continue;
    if (untouchable_now(ents, calib, hit, now)) continue;
    const std::uint32_t s = hit.target.index;
    // A unit's own hits bypass damage immunity and reduction.
    if (!hit.own && immune_to_damage(ents, db, s)) continue;
    if (ents.kind[s] == EntityKind::KingTower) king_hit[side_index(ents.team[s])] = true;
    std::int32_t amount = hit.amount;
    if (!hit.own)
      amount = reduce_hit(amount, damage_reduction_of(ents, db, calib.idle_buff, calib.damage_reduction, now, s),
                          calib.damage_reduction);
    // The shield takes the whole hit and nothing spills over: shield 30 against 50 leaves shield 0
    // and hitpoints untouched. The pre-hit value is kept for the blast test below.
    const std::int32_t shield = ents.shield[s];
    if (shield < 1) {
      ents.hp[s] = saturating_sub(ents.hp[s], amount);
      // Only the hitpoint branch can bring a unit below 1, so only it needs the hold.
      hold_unkillable(ents, db, s);
    } else {
      ents.shield[s] = std::max(checked_sub(shield, amount), 0);
    }
    if (struck == nullptr) continue;
    const auto& evo = db.card(ents.card[s]).evo;
    if (!evo) continue;
    // A blast is noted when the hit met or passed the shield it found; a first hit is noted
    // whenever the unit survives. first_hit later keeps only one per life.
    if (shield >= 1 && amount >= shield && evo->shield_blast) note(struck->blasts, hit.target);
    if (amount >= 1 && ents.hp[s] >= 1 && evo->first_hit) note(struck->first_hits, hit.target);
  }
  return king_hit;
}

// Any negative damage_pct zeroes the value outright; otherwise the largest positive percent scales
// it, so 80 at 125 gives 100, and with none it is unchanged.
std::int32_t buffed_damage(const Entities& ents, const CardDb& db, std::uint32_t slot, std::int32_t value) {
  std::int32_t m = 0;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const BuffDef* b = buff_at(db, ents, slot, k);
    if (!b) continue;
    if (b->damage_pct < 0) return 0;
    m = std::max(m, b->damage_pct);
  }
  if (m < 1) return value;
  return checked_cast<std::int32_t>(checked_mul(std::int64_t{value}, std::int64_t{m}) / 100);
}

// The smallest positive crown percent among the buffs wins; with none the result is empty.
std::optional<std::int32_t> buffed_crown_pct(const Entities& ents, const CardDb& db, std::uint32_t slot) {
  std::optional<std::int32_t> best;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const BuffDef* b = buff_at(db, ents, slot, k);
    if (b && b->char_crown_pct > 0 && (!best || b->char_crown_pct < *best)) best = b->char_crown_pct;
  }
  return best;
}

// The query reaches radius plus the grid's largest body radius so units whose edge crosses the
// circle are found. Radius 1000, body 500, distance 1400: 1,960,000 ≤ 2,250,000, so it is hit.
std::size_t splash(const Entities& ents, const BucketGrid& grid, Team side, Vec2 at, std::int32_t radius,
                   bool hits_air, bool hits_ground, std::int32_t damage, std::int32_t crown_pct,
                   CrownRounding rounding, DamageBuffer& dmg, std::vector<std::uint32_t>& victims) {
  grid.query(ents.pos, at, checked_add(radius, grid.max_radius()), victims);
  std::size_t n = 0;
  for (const std::uint32_t c : victims) {
    if (!ents.alive[c] || ents.team[c] == side || ents.hp[c] <= 0) continue;
    if (ents.in_air(c) ? !hits_air : !hits_ground) continue;
    if (dist2(ents.pos[c], at) > square64(std::int64_t{radius} + ents.radius[c])) continue;
    const std::int32_t amount = is_crown_tower(ents.kind[c]) ? crown_share(rounding, damage, crown_pct) : damage;
    dmg.hits.push_back(Hit{ents.id_of(c), amount, false, false});
    // victims is compacted in place, which is sound because n never passes the read position;
    // crown towers take only their crown share.
    victims[n++] = c;
  }
  victims.resize(n);
  return n;
}

// Nothing happens when both bonuses are zero; with PrimaryTargetOnly only the hit on `target`
// grows, and crown towers get bonus_crown in place of bonus.
void add_splash_bonus(const Entities& ents, EnchantSplashBonus arm, std::span<Hit> hits, std::int32_t bonus,
                      std::int32_t bonus_crown, EntityId target) {
  if ((bonus == 0 && bonus_crown == 0) || hits.empty()) return;
  for (Hit& h : hits) {
    if (arm == EnchantSplashBonus::PrimaryTargetOnly && h.target != target) continue;
    h.amount = checked_add(h.amount, is_crown_tower(ents.kind[h.target.index]) ? bonus_crown : bonus);
  }
}

// With PrimaryTargetOnly the target gets one buff even if the splash missed it; otherwise each
// victim gets one in victim order.
void push_buff_hits(const Entities& ents, TargetBuffOnSplash arm, const std::optional<BuffApply>& buff,
                    std::int32_t pulse, std::int32_t src_level, bool before_damage, EntityId target,
                    std::span<const std::uint32_t> victims, EffectBuffer& effects) {
  if (!buff) return;
  const auto one = [&](EntityId id) {
    effects.buffs.push_back(
        BuffHit{id, buff->buff, buff->time_ms, pulse, std::nullopt, std::nullopt, src_level, before_damage, 0, false});
  };
  if (arm == TargetBuffOnSplash::PrimaryTargetOnly) {
    one(target);
    return;
  }
  for (const std::uint32_t v : victims) one(ents.id_of(v));
}

// The mask is sized to the slot count only on the first live thrower, so an empty vector means no
// thrower is marked.
void shot_target_mask(const Entities& ents, std::span<const Projectile> shots, std::vector<std::uint8_t>& out) {
  out.clear();
  for (const Projectile& p : shots) {
    if (!p.straight || !p.straight->thrower || !ents.is_live(*p.straight->thrower)) continue;
    if (out.empty()) out.assign(ents.slot_count(), 0);
    out[p.straight->thrower->index] = 1;
  }
}

}  // namespace kobrant
