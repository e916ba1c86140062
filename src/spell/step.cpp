/*
 * Advances every spell record by one tick according to the motion it currently holds, dispatching
 * on that motion and on the card's effect block at the record's depth. A step's return value
 * decides whether the record stays. What a step makes (spawns, fuse releases, clone marks, child
 * spells, relocations) goes into the shared PhaseOutcomes, and hits, buffs and knocks go into the
 * World's buffers. After the pass, projectile_phase_spells applies those outcomes, so a child
 * spell made this tick is first stepped on the next one. path_phase_evolved_step runs the same
 * step earlier in the tick, only for evolved cards' flights whose wait is over.
 */
#include "spell/step.hpp"

#include <algorithm>
#include <limits>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "combat/path_step.hpp"
#include "spell/cast.hpp"
#include "spell/roll.hpp"
#include "spell/strike.hpp"

namespace kobrant::spell {

namespace {

// Marks a fuse whose units were already let out at its end. Because it is negative, the delay
// tests treat the wait as over, and the landing skips a second FuseRelease.
constexpr std::int32_t kReleased = std::numeric_limits<std::int32_t>::min();

// True when either of the hit's buffs has a nonzero attract_pct; under ClientNextTick this gives
// pulsing and attached areas one more tick of life.
bool pulls(const CardDb& db, const SpellHit& hit) {
  const auto attracts = [&](const std::optional<BuffApply>& b) { return b && db.buffs.at(b->buff).attract_pct != 0; };
  return attracts(hit.buff) || attracts(hit.buff2);
}

// The battle's projectile speed factor times the block's speed; checked_mul guards the product.
std::int32_t speed_of(const SpellPass& p, std::int32_t speed) { return checked_mul(speed, p.projectile_speed); }

// A flying step toward the aim under the battle's projectile step; true on arrival.
bool fly(const SpellPass& p, Team team, Vec2& pos, Vec2 aim, Vec2& frac, std::int32_t speed) {
  // Under ClientNativeTruncated, the reach is clamped per step and the fractional carry is
  // cleared. Otherwise path::advance carries the sub-step remainder in frac from tick to tick.
  const std::int32_t s = speed_of(p, speed);
  if (p.w.st.calib.projectile_step == ProjectileStep::ClientNativeTruncated) {
    pos = path::clamp_reach(pos, aim, s / 18, team == Team::Red);
    frac = Vec2{};
  } else {
    pos = path::advance(pos, aim, s, frac).first;
  }
  return pos == aim;
}

// Nothing is queued when the block has no spawn or release_level refuses the level; otherwise one
// LandingSpawn is queued at the landing point.
void release(SpellPass& p, const Spell& sp, const std::optional<SpawnDef>& spawn, Vec2 at) {
  if (!spawn) return;
  const auto level = release_level(p.w.db, sp.card, sp.level);
  if (!level) return;
  p.out.landing_spawns.push_back(
      LandingSpawn{spawn->deploy_time_ms, *level, at, spawn->count, spawn->unit, sp.card, sp.team});
}

void chain_children(SpellPass& p, const Spell& sp, const SpellShape& child, Vec2 at) {
  // depth + 1 is cast to 8 bits, so a depth of 255 would wrap to 0; the chain is stopped before
  // that.
  if (sp.depth == 255) internal_failure("a spell chain deeper than 255 steps");
  // A child that cannot be made is dropped; the parent goes on.
  (void)objects_for(p.w.db, p.w.st.calib, nullptr, sp.team, sp.card, sp.level, static_cast<std::uint8_t>(sp.depth + 1),
                    child, at, p.w.st.tick, p.out.new_spells);
}

bool step_projectile_flight(SpellPass& p, Spell& sp, FlightMotion& f, const shape::Projectile& block) {
  const CardDef& c = p.w.db.card(sp.card);
  const Calib& calib = p.w.st.calib;
  // A bomb is a spell card that only comes from a summon; a container is a bomb with a death
  // spawn.
  const bool bomb = c.spell && c.summon_only;
  const bool container = bomb && c.death_spawn;
  bool fuse_end = false;
  // Plain projectiles and non-container ability drops spend the whole tick that ends their wait,
  // and start flying the next tick. For example, delay 50 with a 33 ms tick waits two ticks and
  // flies on the third.
  if (!bomb || (!container && c.dropped_by_ability)) {
    if (f.delay_ms > 0) {
      f.delay_ms = checked_sub(f.delay_ms, p.tick_ms);
      return true;
    }
  } else if (f.delay_ms > 0) {
    f.delay_ms = checked_sub(f.delay_ms, p.tick_ms);
    if (f.delay_ms > 0) return true;
    if (!container && calib.death_bomb_timing_scope == DeathBombTimingScope::Containers) return true;
    fuse_end = true;
  }
  if (fuse_end) {
    // AtFuseEnd flies on at once. WithTheHit waits one more tick, and then delay_ms is no longer
    // positive, so no fuse end is seen again. UnitsAtFuseEnd lets a container's units out now and
    // marks the fuse with kReleased.
    switch (calib.death_bomb_spawn_timing) {
      case DeathBombSpawnTiming::AtFuseEnd: break;
      case DeathBombSpawnTiming::WithTheHit: return true;
      case DeathBombSpawnTiming::UnitsAtFuseEnd:
        if (container) p.out.fuse_releases.push_back(FuseRelease{sp.level, f.aim, sp.card, sp.team});
        f.delay_ms = kReleased;
        return true;
    }
  }
  const bool arrived = fly(p, sp.team, f.pos, f.aim, f.frac, block.speed);
  // Counts flight ticks and stops at 65535 rather than going past it.
  if (sp.flown < 65535) ++sp.flown;
  if (!arrived) return true;

  if (block.hit) {
    // The hit is copied so that the overrides below never change the card's block.
    SpellHit hit = *block.hit;
    // A depth-1 record is the flight made by an AreaCentre strike in step_strikes. Under AreaRow,
    // it takes ignore_buildings from that strike row.
    if (sp.depth == 1 && calib.area_projectile_ignore_buildings == AreaProjectileIgnoreBuildings::AreaRow) {
      const SpellDef* first = first_effect_block(c);
      const auto* strikes = first ? first->shape.get<shape::Strikes>() : nullptr;
      if (strikes && strikes->def->pick == StrikePick::AreaCentre) hit.ignore_buildings = strikes->def->hit.ignore_buildings;
    }
    if (bomb && c.death_pushback > 0) {
      // EveryDeathBombLadder gives every death bomb the card's pushback as a knockback.
      // ContainersLadder gives it only to containers and ability drops.
      const bool ladder = calib.death_pushback == DeathPushback::EveryDeathBombLadder ||
                          (calib.death_pushback == DeathPushback::ContainersLadder && (container || c.dropped_by_ability));
      if (ladder) hit.knockback = KnockbackDef{c.death_pushback, false};
    }
    impact(p.w, sp.team, sp.card, sp.level, f.aim, hit, sp.damage, sp.pulse, ImpactContext{});
  }
  // A container whose units already left at fuse end is not released again on landing.
  if (container && f.delay_ms != kReleased)
    p.out.fuse_releases.push_back(FuseRelease{sp.level, f.aim, sp.card, sp.team});
  release(p, sp, block.spawn, f.aim);
  // The record ends at landing; the impact, fuse release and spawn have all been queued.
  return false;
}

bool step_flight(SpellPass& p, Spell& sp, FlightMotion& f, const SpellShape& block) {
  if (const auto* proj = block.get<shape::Projectile>()) return step_projectile_flight(p, sp, f, *proj);
  if (const auto* roll = block.get<shape::CaptureRoll>()) {
    // A capture roll first flies to its aim. On arrival it becomes a CaptureRollMotion at that
    // point, and it rolls from the next tick on.
    if (!fly(p, sp.team, f.pos, f.aim, f.frac, roll->def->flight_speed)) return true;
    sp.motion = CaptureRollMotion{f.aim, 0, 0, {}};
    return true;
  }
  // Any other shape has no flight, and the record is dropped.
  return false;
}

bool step_airborne(SpellPass& p, Spell& sp, AirborneMotion& a, const shape::Rolling& block) {
  a.pos = path::advance(a.pos, a.aim, speed_of(p, block.airborne_speed), a.frac).first;
  if (a.pos != a.aim) return true;
  // Start and length are copied first, because assigning sp.motion replaces the variant that `a`
  // refers to.
  const Vec2 start = a.roll_start;
  const std::int32_t len = a.roll_len;
  sp.motion = RollingMotion{start, 0, len, {}};
  auto& r = std::get<RollingMotion>(sp.motion);
  switch (p.w.st.calib.roll_first_step) {
    // OnLandingTick rolls once on the landing tick and lets out the block's spawn if that first
    // step already ends the roll. TickAfterLanding starts rolling next tick.
    // HitOnLandingTickStepAfter calls step_rolling now with its last flag set.
    case RollFirstStep::OnLandingTick: {
      const bool on = step_rolling(p, sp.team, sp.card, sp.damage, r.pos, r.travelled, r.len, r.hit, false);
      if (!on) release(p, sp, block.spawn, r.pos);
      return on;
    }
    case RollFirstStep::TickAfterLanding: return true;
    case RollFirstStep::HitOnLandingTickStepAfter:
      return step_rolling(p, sp.team, sp.card, sp.damage, r.pos, r.travelled, r.len, r.hit, true);
  }
  return true;
}

bool step_area(SpellPass& p, Spell& sp, const AreaMotion& a, const SpellShape& block) {
  // AreaEffect and Echo share one path: a single impact at the area's point, after which the
  // record ends.
  const SpellHit* hit = nullptr;
  if (const auto* ae = block.get<shape::AreaEffect>()) hit = &ae->hit;
  if (const auto* echo = block.get<shape::Echo>()) hit = &echo->hit;
  if (hit != nullptr) {
    // Only the buffs appended from this index on were put on by this impact.
    const std::size_t first_buff = p.w.fx.buffs.size();
    impact(p.w, sp.team, sp.card, sp.level, a.pos, *hit, sp.damage, sp.pulse, ImpactContext{});
    const CardDef& c = p.w.db.card(sp.card);
    // For a depth-0 record of a card whose first effect block is its spawn area effect, each new
    // buff without a first pulse gets one hit_frequency_ms minus a tick away, floored at 0. For
    // example, 1000 with a 33 ms tick gives 967, and 20 gives 0.
    if (sp.depth == 0 && c.spawn_area_effect && first_effect_block(c) == &*c.spawn_area_effect) {
      for (std::size_t i = first_buff; i < p.w.fx.buffs.size(); ++i) {
        BuffHit& b = p.w.fx.buffs[i];
        if (!b.first_pulse_ms)
          b.first_pulse_ms = std::max(0, checked_sub(p.w.db.buffs.at(b.buff).hit_frequency_ms, p.tick_ms));
      }
    }
    return false;
  }
  if (const auto* clone = block.get<shape::Clone>()) {
    const Entities& e = p.w.st.ents;
    const Calib& calib = p.w.st.calib;
    // The query radius adds the largest unit radius, so units whose bodies only reach into the
    // area are found; the exact test follows.
    p.w.st.grid.query(e.pos, a.pos, checked_add(clone->hit.radius, p.w.st.grid.max_radius()), p.w.scratch);
    auto& picked = p.w.scratch;
    std::erase_if(picked, [&](std::uint32_t s) {
      if (!eligible(e, s, sp.team, clone->hit, calib) || e.cloned[s] || p.w.db.card(e.card[s]).ignore_clone) return true;
      // EdgeInclusive lets a unit count when its edge reaches the area; otherwise its centre must
      // lie inside. The squares are taken in 64 bits.
      const std::int64_t reach =
          std::int64_t{clone->hit.radius} + (calib.aoe_hit_test == AoeHitTest::EdgeInclusive ? e.radius[s] : 0);
      const std::int64_t dx = std::int64_t{e.pos[s].x} - a.pos.x, dy = std::int64_t{e.pos[s].y} - a.pos.y;
      return dx * dx + dy * dy > reach * reach;
    });
    // Clones are made in team_seq order; the stable sort keeps the query order among equal values.
    std::stable_sort(picked.begin(), picked.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return e.team_seq[x] < e.team_seq[y]; });
    for (const std::uint32_t s : picked) {
      const EntityId id{s, e.generation[s]};
      p.out.clone_marks.push_back(CloneMark{id, sp.level, sp.card});
      BuffHit b;
      b.target = id;
      b.buff = clone->hold.buff;
      b.time_ms = clone->hold.time_ms;
      p.w.fx.buffs.push_back(b);
    }
  }
  return false;
}

bool step_pulsing(SpellPass& p, Spell& sp, Pulse& m, const shape::PulsingAreaEffect& block) {
  const Calib& calib = p.w.st.calib;
  // life_ms still equals the block's full life only before the first decrement, so children are
  // made on the record's first update only.
  if (calib.child_area_birth == ChildAreaBirth::OnParentFirstUpdate && m.life_ms == block.life_ms && block.child)
    chain_children(p, sp, **block.child, m.pos);
  // One pass can land several pulses when hit_speed_ms is below the tick. The clock then advances
  // by at least a tick, so the loop always ends.
  while (m.next_ms <= 0 && m.life_ms >= 1) {
    // The elapsed time counts the current tick: with life 3000, remaining 3000 and a 33 ms tick it
    // is 33.
    const ImpactContext ctx{1, m.pos, checked_add(checked_sub(block.life_ms, m.life_ms), p.tick_ms), m.life_ms,
                            block.hit_speed_ms};
    impact(p.w, sp.team, sp.card, sp.level, m.pos, block.hit, sp.damage, sp.pulse, ctx);
    m.next_ms = checked_add(m.next_ms, std::max(block.hit_speed_ms, p.tick_ms));
  }
  m.next_ms = checked_sub(m.next_ms, p.tick_ms);
  m.life_ms = checked_sub(m.life_ms, p.tick_ms);
  if (m.life_ms >= 1) return true;
  // An attracting area under ClientNextTick is kept for exactly one tick past its end, and that
  // tick has no pulse. With a 33 ms tick, an area ending at 0 passes the test (0 > -33), and at
  // -33 it is dropped.
  return calib.attract_onset == AttractOnset::ClientNextTick && pulls(p.w.db, block.hit) && m.life_ms > -p.tick_ms;
}

bool step_attached(SpellPass& p, Spell& sp, AttachedMotion& m) {
  // Attached records find their block through their part, not through their depth.
  const AttachedArea* block = effect_block(p.w.db, sp.card, m.part);
  if (block == nullptr) return false;
  const Entities& e = p.w.st.ents;
  // A live parent carries the area only when the block follows it. After the parent is gone, only
  // a staying block goes on.
  if (e.is_live(m.parent)) {
    if (block->follow) m.pos = e.pos[m.parent.index];
  } else if (!block->stay) {
    return false;
  }
  while (m.next_ms <= 0 && m.life_ms >= 1) {
    const ImpactContext ctx{1, m.pos, checked_add(checked_sub(block->life_ms, m.life_ms), p.tick_ms), m.life_ms,
                            block->hit_speed_ms};
    impact(p.w, sp.team, sp.card, sp.level, m.pos, block->hit, sp.damage, sp.pulse, ctx);
    // A hit speed of 0 means a single hit; the record ends after it.
    if (block->hit_speed_ms == 0) return false;
    m.next_ms = checked_add(m.next_ms, std::max(block->hit_speed_ms, p.tick_ms));
  }
  // Read before the decrement: a record already past its life, kept only for the attract tick,
  // ends here.
  const bool used_up = m.life_ms < 1;
  m.next_ms = checked_sub(m.next_ms, p.tick_ms);
  m.life_ms = checked_sub(m.life_ms, p.tick_ms);
  if (used_up) return false;
  if (m.life_ms >= 1) return true;
  const Calib& calib = p.w.st.calib;
  if (block->end) {
    // The area that follows an ended one starts one tick into its life; one that cannot be made is dropped.
    auto next = attached_spell(p.w.db, p.tick_ms, calib.buff_pulse_amount, sp.team, sp.card, sp.level, m.parent,
                               m.pos, *block->end);
    if (next) p.out.new_spells.push_back(std::move(*next));
  }
  // The same one-tick attract extension as in step_pulsing; the used_up test above ends it on the
  // following tick.
  return calib.attract_onset == AttractOnset::ClientNextTick && pulls(p.w.db, block->hit);
}

bool step_fuse(SpellPass& p, Spell& sp, FuseMotion& m, const shape::Fuse& block) {
  // UnitDeployLaw decrements before testing, so a 100 ms fuse with a 33 ms tick fires on the
  // fourth tick (67, 34, 1, -32). The other arm tests before decrementing and fires on the fifth
  // tick.
  if (p.w.st.calib.summon_fuse_start == SummonFuseStart::UnitDeployLaw) {
    m.ms = checked_sub(m.ms, p.tick_ms);
    if (m.ms >= 1) return true;
  } else if (m.ms >= 1) {
    m.ms = checked_sub(m.ms, p.tick_ms);
    return true;
  }
  chain_children(p, sp, *block.then, m.pos);
  return false;
}

bool step_strikes(SpellPass& p, Spell& sp, StrikesMotion& m, const StrikeDef& d) {
  const Calib& calib = p.w.st.calib;
  // Both clocks run down before the due test, so a strike scheduled at 0 waits a tick unless the
  // clock may stop at 0.
  m.next_ms = checked_sub(m.next_ms, p.tick_ms);
  m.life_ms = checked_sub(m.life_ms, p.tick_ms);
  // Only AreaCentre strikes under ClockAtOrBelowZero fire with the clock at exactly 0; every other
  // case needs it below 0.
  const bool due = d.pick == StrikePick::AreaCentre && calib.strike_due == StrikeDue::ClockAtOrBelowZero
                       ? m.next_ms <= 0
                       : m.next_ms < 0;
  const std::size_t gaps = d.gaps_ms.size();
  // m.k is the index of the next strike, and gaps_ms holds one entry per strike, so a row never
  // fires more strikes than it has gaps.
  if (due && m.k < gaps) {
    switch (d.pick) {
      case StrikePick::HighestHp: strike(p, sp, m, d); break;
      case StrikePick::AreaCentre:
        if (sp.depth == 255) internal_failure("a spell chain deeper than 255 steps");
        // An AreaCentre strike makes a depth+1 flight at the area's point with no wait, and the
        // flight lands on its next step.
        p.out.new_spells.push_back(Spell{sp.team, sp.card, sp.level, sp.damage, 0,
                                         FlightMotion{m.pos, m.pos, Vec2{}, 0},
                                         static_cast<std::uint8_t>(sp.depth + 1), 0});
        break;
      case StrikePick::RankedCatches:
        if (d.selector) catch_strike(p, sp, m, d, **d.selector);
        break;
      case StrikePick::CountTiers:
        if (d.selector) laser(p, sp, d, **d.selector);
        break;
    }
    if (m.k == 255) internal_failure("strike count past 255");
    ++m.k;
    const std::int32_t g = m.k < gaps ? d.gaps_ms[m.k] : 0;
    // Carried keeps the lateness: a clock at -10 with a 500 gap becomes 490. Otherwise the clock
    // restarts at 500. After the last strike the gap is 0.
    m.next_ms = calib.strike_timer_leftover == StrikeTimerLeftover::Carried ? checked_add(m.next_ms, g) : g;
  }
  // WithLastStrike ends the area once all strikes have fired, whatever life is left. Otherwise the
  // area also ends when its life runs out.
  if (calib.strike_area_end == StrikeAreaEnd::WithLastStrike) return m.k < gaps;
  if (m.k >= gaps) return false;
  return m.life_ms > 0;
}

bool step_scheduled(SpellPass& p, Spell& sp, ScheduledMotion& m, const shape::ScheduledArea& block) {
  const Calib& calib = p.w.st.calib;
  const std::uint32_t now = p.w.st.tick;
  // t is the number of whole ticks since birth; a birth tick at or after now counts as 0.
  const std::int64_t t = now > m.born ? std::int64_t{now - m.born} : 0;
  std::int64_t sum = 0;
  std::size_t plain = 0;
  for (std::size_t j = 0; j < block.schedule.size(); ++j) {
    // The fired set is a 32-bit mask, one bit per entry.
    if (j >= 32) internal_failure("a schedule entry past the 32 a spell tracks");
    const ScheduledSpawn& entry = block.schedule[j];
    std::int64_t due = 0;
    if (entry.via == SpawnVia::OwnSpawn) {
      // An OwnSpawn entry falls one tick after its own delay and does not add to the running sum.
      due = std::int64_t{delay_ticks(p.tick_ms, calib.sub_tick_delay_rounding, entry.delay_ms).first} + 1;
    } else {
      sum += entry.delay_ms;
      // Under Cumulative each plain entry waits for the sum of the plain delays so far; otherwise
      // it waits only for its own delay.
      const std::int64_t delay = calib.sub_actions_delay == SubActionsDelay::Cumulative ? sum : entry.delay_ms;
      due = delay_ticks(p.tick_ms, calib.sub_tick_delay_rounding, checked_cast<std::int32_t>(delay)).first;
      ++plain;
    }
    const std::uint32_t bit = std::uint32_t{1} << j;
    if ((m.fired & bit) != 0 || due > t) continue;
    // The bit is set before the level check, so an entry whose level is refused is not tried
    // again.
    m.fired |= bit;
    const auto level = unit_level(p.w.db, sp.card, entry.unit, std::nullopt, sp.level);
    if (!level) continue;
    p.out.point_spawns.push_back(PointSpawn{entry.offset, entry.deploy_time_ms, *level, m.pos, entry.unit, sp.card,
                                            sp.team, static_cast<std::uint8_t>(entry.via)});
  }
  (void)plain;
  // The record stays while the next tick is still before the block's life in ticks.
  return t + 1 < delay_ticks(p.tick_ms, calib.sub_tick_delay_rounding, block.life_ms).first;
}

}  // namespace

bool step_spell(SpellPass& p, Spell& sp) {
  // Attached records are handled before the depth lookup because their block does not come from
  // the depth.
  if (auto* at = std::get_if<AttachedMotion>(&sp.motion)) return step_attached(p, sp, *at);
  const SpellShape* block = block_at_depth(p.w.db.card(sp.card), sp.depth);
  // A card without a block at this depth ends the record.
  if (block == nullptr) return false;
  // Each motion needs the shape it was made for; when the block holds another shape, the record is
  // dropped.
  return std::visit(
      [&](auto& m) -> bool {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, FlightMotion>) {
          return step_flight(p, sp, m, *block);
        } else if constexpr (std::is_same_v<M, AirborneMotion>) {
          const auto* r = block->get<shape::Rolling>();
          return r != nullptr && step_airborne(p, sp, m, *r);
        } else if constexpr (std::is_same_v<M, RollingMotion>) {
          const auto* r = block->get<shape::Rolling>();
          if (r == nullptr) return false;
          const bool on = step_rolling(p, sp.team, sp.card, sp.damage, m.pos, m.travelled, m.len, m.hit, false);
          // When the roll ends, the block's spawn is let out where the roll stopped.
          if (!on) release(p, sp, r->spawn, m.pos);
          return on;
        } else if constexpr (std::is_same_v<M, CaptureRollMotion>) {
          const auto* c = block->get<shape::CaptureRoll>();
          return c != nullptr &&
                 step_capture_roll(p, sp.team, sp.card, sp.level, sp.damage, *c->def, m.pos, m.travelled, m.age,
                                   m.captives);
        } else if constexpr (std::is_same_v<M, AreaMotion>) {
          return step_area(p, sp, m, *block);
        } else if constexpr (std::is_same_v<M, PulsingMotion>) {
          const auto* b = block->get<shape::PulsingAreaEffect>();
          return b != nullptr && step_pulsing(p, sp, m.pulse, *b);
        } else if constexpr (std::is_same_v<M, FuseMotion>) {
          const auto* b = block->get<shape::Fuse>();
          return b != nullptr && step_fuse(p, sp, m, *b);
        } else if constexpr (std::is_same_v<M, StrikesMotion>) {
          const auto* b = block->get<shape::Strikes>();
          return b != nullptr && step_strikes(p, sp, m, *b->def);
        } else if constexpr (std::is_same_v<M, ScheduledMotion>) {
          const auto* b = block->get<shape::ScheduledArea>();
          return b != nullptr && step_scheduled(p, sp, m, *b);
        } else {
          return false;
        }
      },
      sp.motion);
}

void step_spells(SpellPass& p, std::vector<Spell>& list) {
  std::size_t kept = 0;
  // Kept records are packed to the front in their old order, so the list order, and with it the
  // order of hits, does not change.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!step_spell(p, list[i])) continue;
    if (kept != i) std::swap(list[kept], list[i]);
    ++kept;
  }
  // Swapping keeps the dropped records' storage at the tail for reuse by later pushes.
  list.resize(kept);
}

SpellPass battle_pass(BattleState& st, const CardDb& db) {
  // Every list the pass writes into is a battle buffer, so the Projectile phase sees whatever an
  // earlier step in the tick left there.
  return SpellPass{World{st, db, st.dmg, st.effects, st.scratch.splash_victims},
                   st.scratch.outcomes,
                   st.projectiles,
                   st.scratch.candidates,
                   std::span<const Vec2>(st.scratch.path_steps),
                   st.calib.tick_ms,
                   st.calib.projectile_speed_to_subtiles_per_tick};
}

void path_phase_evolved_step(BattleState& st) {
  const CardDb* db = st.combat_db();
  if (db == nullptr) return;
  // Due are flights of evolved cards whose wait is no longer positive.
  const auto due = [&](const Spell& s) {
    const auto* f = std::get_if<FlightMotion>(&s.motion);
    return f != nullptr && f->delay_ms <= 0 && db->card(s.card).evo.has_value();
  };
  if (std::none_of(st.spells.begin(), st.spells.end(), due)) return;
  // The step writes into the battle's own buffers and outcome lists, so it sees what the earlier
  // phases buffered and what it makes follows in the Projectile phase. Its stuns, buffs, hooks,
  // enchants and groundings wait in `effects` for their usual time; its knocks alone land now,
  // every push without a step of its own on this tick.
  const std::size_t knocks = st.effects.knocks.size();
  SpellPass pass = battle_pass(st, *db);
  for (std::size_t i = 0; i < st.spells.size();) {
    // Steps each due record once and erases it in place when its step drops it. The index is not
    // advanced after an erase, and the other records keep their order.
    if (!due(st.spells[i]) || step_spell(pass, st.spells[i])) {
      ++i;
      continue;
    }
    st.spells.erase(st.spells.begin() + static_cast<std::ptrdiff_t>(i));
  }
  EffectBuffer& own = st.scratch.early_effects;
  own.clear();
  own.knocks.assign(st.effects.knocks.begin() + static_cast<std::ptrdiff_t>(knocks), st.effects.knocks.end());
  st.effects.knocks.resize(knocks);
  if (own.knocks.empty()) return;
  for (Knock& k : own.knocks)
    if (auto* p = std::get_if<KnockPush>(&k)) p->now = false;
  // Swapping in the early buffer makes apply_effects drain only this step's knocks. The swap back
  // restores the battle's own buffer with everything else still waiting.
  std::swap(own, st.effects);
  st.apply_effects();
  std::swap(own, st.effects);
}

void projectile_phase_spells(BattleState& st) {
  const CardDb* db = st.combat_db();
  PhaseOutcomes& out = st.scratch.outcomes;
  if (db != nullptr && !st.spells.empty()) {
    SpellPass pass = battle_pass(st, *db);
    step_spells(pass, st.spells);
  }
  if (!out.relocations.empty()) {
    // Each relocated live unit is held inside the arena. The grid is rebuilt once after all the
    // moves, and only when some unit was moved.
    for (const Relocation& r : out.relocations)
      if (st.ents.is_live(r.unit)) st.ents.pos[r.unit.index] = st.arena.held_inside(r.pos);
    st.rebuild_grid();
  }
  st.apply_landing_spawns(out.landing_spawns);
  st.apply_point_spawns(out.point_spawns);
  // New spells join after the pass, so each is first stepped on the next tick.
  for (Spell& s : out.new_spells) st.spells.push_back(std::move(s));
  st.poison_pass();
  apply_released_areas(st, out.released_areas);
  st.apply_fuse_releases(out.fuse_releases);
  st.clone_marks.insert(st.clone_marks.end(), out.clone_marks.begin(), out.clone_marks.end());
  // Outcomes are cleared so that the next pass, in this tick or the next, starts from empty lists.
  out.clear();
}

}  // namespace kobrant::spell
