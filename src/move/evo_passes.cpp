// Evolved forms' steps of the Move phase, on the tick's final points: a spear's cooldown runs at
// the unit's buffed pace, a charged ram strikes each enemy troop ahead of it once per charge and
// pushes it off its line, a stage count falls back when held or left idle, and a wind pulses its
// buffs over the box ahead of its anchor.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// Picks one optional block of a card's evo definition through the member pointer Block, or null
// when the card has no evo or that block is empty.
template <auto Block>
const auto* evo_block(const CardDb& db, std::uint16_t row) {
  const CardDef& c = db.card(row);
  return c.evo && (*c.evo.*Block) ? &*(*c.evo.*Block) : nullptr;
}

}  // namespace

// For each spear record, runs down its cooldown and sets attack_seq to 1 (spear mode) while a
// throw is possible, or back to 0.
void BattleState::spear_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  for (auto& [id, cooldown] : evo.spears) {
    if (!ents.is_live(id)) continue;
    const std::uint32_t s = id.index;
    const SpearDef* d = evo_block<&EvoDef::spear>(*db, ents.card[s]);
    if (d == nullptr) continue;
    // A rage shortens the wait, a slow lengthens it, a freeze stops it.
    if (cooldown >= 1) {
      // buff_composed turns the tick into time at the unit's pace; a negative result counts as
      // zero and the cooldown floors at zero.
      const std::int64_t dt = std::max<std::int64_t>(buff_composed(s, calib.tick_ms), 0);
      cooldown = static_cast<std::int32_t>(std::max<std::int64_t>(cooldown - dt, 0));
    }
    const auto& target = ents.target[s];
    const bool target_live = target && ents.is_live(*target);
    bool ready = cooldown == 0 && ents.deploy_ms[s] < 1 && target_live;
    if (ready) {
      const Vec2 at = ents.pos[target->index];
      const std::int32_t r = ents.radius[target->index];
      // A throw needs the target inside the max reach but outside the min reach.
      ready = !in_reach(calib, ents.pos[s], d->min, ents.radius[s], at, r) &&
              in_reach(calib, ents.pos[s], d->max, ents.radius[s], at, r);
    }
    // Leaving spear mode resets the attack, except for a throw already under way on a live target.
    if (ents.attack_seq[s] == 1 && !ready) {
      // A throw under way on a live target finishes in spear mode.
      if (ents.attack_phase[s] != AttackPhase::Idle && target_live) continue;
      ents.attack_phase[s] = AttackPhase::Idle;
      ents.attack_ms[s] = 0;
      ents.attack_seq[s] = 0;
    } else {
      ents.attack_seq[s] = ready ? 1 : 0;
    }
  }
}

// Each charged ram, once its arming delay has passed, damages every enemy ground troop inside a
// circle ahead of it at most once per charge and queues a push for each that can be pushed.
void BattleState::ram_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const std::uint32_t n = static_cast<std::uint32_t>(ents.slot_count());
  for (RamState& r : evo.rams) {
    if (!ents.is_live(r.id)) continue;
    const std::uint32_t u = r.id.index;
    const RamDef* ram = evo_block<&EvoDef::ram>(*db, ents.card[u]);
    if (ram == nullptr) continue;
    const RamPushDef& p = ram->push;
    // Recoil ends once the unit's push is over.
    if (r.recoil && !ents.push_active[u]) r.recoil = false;
    // Without a charge the arming time and the struck list are cleared, so the next charge can hit
    // the same units again.
    if (!ents.charged[u]) {
      r.armed_at.reset();
      r.struck.clear();
      continue;
    }
    if (!r.armed_at) {
      // The delay is truncated to whole ticks: 250 ms at 100 ms ticks arms 2 ticks later; the max
      // guards a zero tick length.
      const std::int64_t armed = std::int64_t{tick} + p.delay_ms / std::max(calib.tick_ms, 1);
      r.armed_at = static_cast<std::uint32_t>(std::clamp<std::int64_t>(armed, 0, std::numeric_limits<std::uint32_t>::max()));
    }
    if (tick < *r.armed_at) continue;
    const Vec2 f = ents.facing[u];
    if (f == Vec2{}) continue;
    const std::int64_t len = isqrt(len2(f.x, f.y));
    const Vec2 me = ents.pos[u];
    // The circle's centre sits offset units ahead along the facing.
    const Vec2 centre{checked_cast<std::int32_t>(me.x + std::int64_t{p.offset} * f.x / len),
                      checked_cast<std::int32_t>(me.y + std::int64_t{p.offset} * f.y / len)};
    const Team team = ents.team[u];
    for (std::uint32_t v = 0; v < n; ++v) {
      if (!ents.alive[v] || ents.team[v] == team || ents.kind[v] != EntityKind::Troop || ents.flying[v]) continue;
      if (ents.mount_is_live(v)) continue;
      const EntityId vid = ents.id_of(v);
      if (std::find(r.struck.begin(), r.struck.end(), vid) != r.struck.end()) continue;
      const std::int64_t reach = std::int64_t{p.radius} + ents.radius[v];
      if (dist2(ents.pos[v], centre) > reach * reach) continue;
      r.struck.push_back(vid);
      const auto mult = level_multiplier(*db, ents.card[u], ents.level[u]);
      if (!mult) internal_failure("the ram's level validated at deploy");
      // Damage is scaled by the level multiplier as a percentage: 110 and 200 give 220.
      dmg.hits.push_back(Hit{vid, checked_cast<std::int32_t>(std::int64_t{*mult} * p.damage / 100), false, false});
      // A unit that ignores pushback is still struck and damaged.
      if (db->card(ents.card[v]).ignore_pushback) continue;
      // Straight away from the ram's path: from the point of its line nearest the victim.
      const Vec2 a{me.x / 18, me.y / 18}, b{ents.pos[v].x / 18, ents.pos[v].y / 18};
      // Projects the victim onto the ram's line in native units; the push starts at that foot
      // point and is queued with now false for the effect drain.
      const std::int64_t t = ((std::int64_t{b.x} - a.x) * f.x + (std::int64_t{b.y} - a.y) * f.y) / len;
      const Vec2 src{checked_cast<std::int32_t>(a.x + t * f.x / len), checked_cast<std::int32_t>(a.y + t * f.y / len)};
      effects.knocks.push_back(KnockPush{vid, src, p.strength, team, false});
    }
  }
}

void BattleState::stage_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const bool full_stop = calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero;
  for (auto& [id, mark] : evo.stages) {
    if (!ents.is_live(id)) continue;
    const StagesDef* d = evo_block<&EvoDef::stages>(*db, ents.card[id.index]);
    if (d == nullptr) continue;
    // While the unit is held its stage count falls to zero.
    if (ents.held(db->buffs, id.index, full_stop)) ents.combo_ix[id.index] = 0;
    // Decay is counted in whole ticks from mark: mark 40, decay 1000 ms and 100 ms ticks reset the
    // count at tick 50 and restart the mark there.
    if (std::int64_t{tick} >= std::int64_t{mark} + d->decay_ms / std::max(calib.tick_ms, 1)) {
      ents.combo_ix[id.index] = 0;
      mark = tick;
    }
  }
}

void BattleState::wind_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const std::int32_t step = calib.tick_ms;
  const std::uint32_t n = static_cast<std::uint32_t>(ents.slot_count());
  // Kept records close up in their order.
  const auto stays = [&](WindState& w) {
    const WindDef* d = evo_block<&EvoDef::wind>(*db, w.card);
    if (d == nullptr) return false;
    if (ents.is_live(w.id)) {
      // A wind follows its live anchor; once the anchor is gone it stays at its last point, and
      // its stay time is set once to the lesser of its life and the definition's stay.
      w.at = ents.pos[w.id.index];
    } else if (!w.stay_ms) {
      w.stay_ms = std::min(w.life_ms, d->stay_ms);
    }
    if (w.next_ms < 1) {
      // Blue winds look toward larger y, others toward smaller y.
      const std::int64_t sign = w.team == Team::Blue ? 1 : -1;
      const std::int64_t cx = w.at.x, cy = w.at.y + std::int64_t{d->ahead} * sign;
      for (std::uint32_t v = 0; v < n; ++v) {
        if (!ents.alive[v] || ents.kind[v] != EntityKind::Troop) continue;
        const std::int64_t r = ents.radius[v];
        const Vec2 at = ents.pos[v];
        // Box overlap, widened by the troop's radius on each axis.
        if (std::abs(at.x - cx) > d->half_w + r || std::abs(at.y - cy) > d->half_h + r) continue;
        const BuffApply& b = ents.team[v] == w.team ? d->ally : d->enemy;
        // Allies and enemies get different buffs, queued for the next effect drain.
        effects.buffs.push_back(BuffHit{ents.id_of(v), b.buff, b.time_ms, 0, std::nullopt, std::nullopt, 0, false, 0, false});
      }
      // The next pulse follows after hit_speed_ms, but never sooner than one tick.
      w.next_ms = checked_add(w.next_ms, std::max(d->hit_speed_ms, step));
    }
    w.next_ms = checked_sub(w.next_ms, step);
    w.life_ms = checked_sub(w.life_ms, step);
    if (w.stay_ms) {
      w.stay_ms = checked_sub(*w.stay_ms, step);
      if (*w.stay_ms < 1) return false;
    }
    return w.life_ms > 0;
  };
  // Kept records are compacted in place in their order; the rest are cut off.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < evo.winds.size(); ++k) {
    if (!stays(evo.winds[k])) continue;
    if (kept != k) evo.winds[kept] = std::move(evo.winds[k]);
    ++kept;
  }
  evo.winds.resize(kept);
}

}  // namespace kobrant
