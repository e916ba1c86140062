// The state hash: FNV-1a 64 over one fixed byte stream of the battle, in the order of its groups
// (header, players, entity table, shots, spells, effects, spawn queue, damage, death queue count,
// then the run groups of state_hash_runs.cpp). Groups and optional fields that hold nothing feed
// nothing, so a mechanic a battle does not use leaves its hash alone. The format-3 flag drops
// what only format 20 feeds.
#include <charconv>
#include <cstring>

#include "snapshot/state_hash.hpp"
#include "snapshot/state_hash_feed.hpp"

namespace kobrant {
namespace state_hash_detail {
namespace {

// Each outcome feeds a fixed code from 0 to 3, so the stream does not rest on the enum's
// underlying values. A value outside the four named ones falls out of the switch into
// internal_failure.
std::uint32_t outcome_code(Outcome o) {
  switch (o) {
    case Outcome::Undecided: return 0;
    case Outcome::Draw: return 1;
    case Outcome::BlueWins: return 2;
    case Outcome::RedWins: return 3;
  }
  internal_failure("outcome out of range");
}

// The generator as its snapshot text {"state":S,"inc":C}, without a length.
template <class F>
void feed_rng(F& h, const Rng& rng) {
  // The text is built in this local buffer and fed as raw bytes, with no count before it, unlike
  // the lists.
  char text[64];
  char* p = text;
  auto put = [&](std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  };
  // Two 64-bit numbers and the keys take at most 57 bytes.
  const auto number = [&](std::uint64_t v) {
    // The digits may run only up to 8 bytes short of the buffer's end, because `put` does no bound
    // check and the keys and brace written after a number need up to 8 bytes. In the worst case
    // the first number ends at 29, the second runs from 36 to exactly 56, and the closing brace
    // ends the text at 57.
    const auto r = std::to_chars(p, text + sizeof text - 8, v);
    // When the digits do not fit before that limit, std::to_chars reports errc::value_too_large
    // and the hash stops with an internal failure.
    if (r.ec != std::errc{}) internal_failure("generator text too long");
    p = r.ptr;
  };
  put("{\"state\":");
  number(rng.state);
  put(",\"inc\":");
  number(rng.inc);
  put("}");
  h.f.bytes(std::string_view(text, static_cast<std::size_t>(p - text)));
}

bool is_mirror(const CardDef& card) {
  // A card counts as a mirror only when it has a spell and that spell's shape holds the Mirror
  // alternative.
  return card.spell && card.spell->shape.get<shape::Mirror>() != nullptr;
}

// A hand card, then a queue card, other than an empty slot, that is a mirror; a row outside the
// database is an internal failure.
bool holds_mirror(const CardDb& db, const PlayerState& p) {
  // The hand is searched before the queue, and the search stops at the first mirror found.
  for (std::uint16_t row : p.hand) {
    if (row != kEmptyHandSlot && is_mirror(db.card(row))) return true;
  }
  for (std::uint16_t row : p.queue) {
    if (row != kEmptyHandSlot && is_mirror(db.card(row))) return true;
  }
  return false;
}

template <class F>
void feed_rows(F& h, const std::vector<std::uint16_t>& rows) {
  // The count of rows comes first, then each row in its wide form.
  h.list(rows, [&](std::uint16_t r) { h.wide(r); });
}

template <class F>
void feed_player(F& h, const PlayerState& p) {
  // Mana is fed as a 64-bit word. The hand and the queue are then fed as counted lists, so a slot
  // that moves between them changes the stream.
  h.f.i64(p.mana);
  feed_rows(h, p.hand);
  feed_rows(h, p.queue);
  // The refill time is fed only while it is nonzero, so a battle that never refills hashes as it
  // would without the field.
  if (p.refill_ms != 0) {
    h.tag("LLFR");
    h.f.i64(p.refill_ms);
  }
  // The last played card matters only while a mirror is in hand or queue. It is fed as a presence
  // word, 1 or 0, followed by the card when one is present. Format 3 leaves it out.
  if (!h.format3 && holds_mirror(h.db, p)) {
    if (p.last_played) {
      h.u32(1);
      h.wide(*p.last_played);
    } else {
      h.u32(0);
    }
  }
  // The evolution counters have no tag. Format 20 feeds them as a counted list, and only when the
  // list is not empty.
  if (!h.format3 && !p.evo.empty()) {
    h.list(p.evo, [&](const EvoCounter& e) {
      h.wide(e.card);
      h.wide(e.form);
      h.wide(e.plays);
    });
  }
  // Heroes and champions each stand behind their own tag and are fed only while their list holds
  // something.
  if (!p.heroes.empty()) {
    h.tag("OREH");
    feed_rows(h, p.heroes);
  }
  if (!p.champions.empty()) {
    h.tag("MAHC");
    feed_rows(h, p.champions);
  }
}

template <class F>
void feed_buff_slot(F& h, const BuffSlot& b) {
  h.wide(b.id);
  h.i32(b.ms);
  h.i32(b.pulse_ms);
  h.i32(b.pulse_amount);
  // The source point is fed with no presence flag before it, so it adds bytes only when it is set.
  if (b.source) h.point(*b.source);
  // Buff ids start at 1, and id 0 means the slot holds no buff. Id 3, for example, reads buffs[2].
  // When the row lies past the table, buff_row yields null and the level is left out.
  if (b.id != 0) {
    const BuffDef* def = buff_row(h.db, std::size_t{b.id} - 1);
    if (def && def->death_spawn) h.i32(b.src_level);
  }
  // The crown amount is fed only while it is positive. The hidden-reach flag is fed as a bare tag.
  if (b.crown_amount > 0) h.i32(b.crown_amount);
  if (b.reach_hidden) h.tag("DIHR");
}

// The per-slot rows that only format 20 feeds.
template <class F>
void feed_slot_format20(F& h, const Entities& e, std::uint32_t s, const CardDef& card) {
  // Most of these columns are fed only under the calibration arm or card trait that uses them. A
  // battle on another arm therefore keeps its hash when a column is added for some other arm. The
  // order of the checks is part of the stream.
  const Calib& c = h.calib;
  // All kBuffSlotsPerUnit slots are fed, the empty ones included.
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) feed_buff_slot(h, e.buff(s, k));
  h.i32(e.stomp_clock[s]);
  h.byte(e.retarget_on_resume[s]);
  if (c.post_kill_wait == PostKillWait::MeasuredList || c.post_kill_wait == PostKillWait::AttackFinish)
    h.i32(e.retarget_wait[s]);
  if (c.post_kill_wait == PostKillWait::AttackFinish) h.byte(e.target_doomed[s]);
  if (c.preserve_target_scope == PreserveTargetScope::ProjectileAttackersOnly) h.byte(e.launched_beyond[s]);
  if (card.life_state) {
    h.wide(e.life_state[s]);
    h.i32(e.life_ms[s]);
    // A present target feeds true and then its id. An absent one feeds false and then a zero
    // 64-bit word.
    if (const auto& t = e.life_target[s]) {
      h.byte(true);
      h.id(*t);
    } else {
      h.byte(false);
      h.f.u64(0);
    }
    h.u32(e.life_n[s]);
  }
  if (card.invisible_when_idle) h.u32(e.reveal_from[s]);
  if (card.mana && card.mana->collect) h.i32(e.mana_ms[s]);
  if (const auto& mount = e.attached_to[s]) {
    h.id(*mount);
    h.point(e.attach_offset[s]);
  }
  if (card.attack_select || (card.evo && card.evo->snipe)) h.wide(e.attack_seq[s]);
  if (card.enchant) {
    h.wide(e.enchant_state[s]);
    h.i32(e.enchant_ms[s]);
    h.ids(e.enchant_picks[s]);
  }
  if (const auto& en = e.enchant[s]) {
    h.tag("HCNE");
    h.id(en->source);
    h.wide(en->card);
    h.i32(en->level);
    h.u32(en->count);
    h.i32(en->finish_ms);
  }
  if (card.parry) h.i32(e.parry_ms[s]);
  if (card.idle_buff) h.u32(e.idle_back[s]);
  if (c.chase_drop_range == ChaseDropRange::ClientSightMinus1000) {
    h.flag_id(e.chase_dropped[s]);
    h.flag_id(e.chase_inside[s]);
  }
  if (c.chase_drop_walking_away == ChaseDropWalkingAway::Client15535GrowingAway) {
    h.point(e.chase_last_pos[s]);
    if (c.chase_rescan_pass_over != ChaseRescanPassOver::DropTick) h.byte(e.chase_lane_walk[s]);
  }
  if (c.load_timer_target_loss == LoadTimerTargetLoss::Client15535StandsAfterWalkLoss) h.wide(e.load_hold[s]);
  if (c.jump_landing_scope == JumpLandingScope::Client15535WholeTick) h.u32(e.landed_at[s]);
  if (e.combo_ix[s] != 0) {
    h.tag("BMOC");
    h.wide(e.combo_ix[s]);
  }
  if (c.first_tower_pick != FirstTowerPick::CurrentX) {
    h.wide(e.spawn_lane[s]);
    h.u32(e.lane_window_end[s]);
  }
  if (c.doomed_target_drop != DoomedTargetDrop::Keep) h.flag_id(e.fired_at[s]);
  if (c.formation_stagger_wait == FormationStaggerWait::Client16402) h.i32(e.stagger_ms[s]);
  if (e.death_slide_radius[s] > 0) {
    h.point(e.death_slide_centre[s]);
    h.i32(e.death_slide_radius[s]);
    if (e.death_slide_until[s] != 0) h.u32(e.death_slide_until[s]);
    if (c.death_slide_aim == DeathSlideAim::FixedEndPoint) h.point(e.death_slide_end[s]);
  }
  if (card.kamikaze_time_ms > 0) h.u32(e.kamikaze_from[s]);
  // This column is fed only while it lies after the current tick. Once the battle reaches that
  // tick, the column drops out of the stream.
  if (e.acquirable_from[s] > h.st.tick) h.u32(e.acquirable_from[s]);
  if (c.dash_attack == DashAttack::ClientDash) {
    h.wide(e.dash_state[s]);
    h.u32(e.dash_mark[s]);
    h.point(e.dash_goal[s]);
    h.flag_id(e.dash_target[s]);
    h.byte(e.dash_blocked[s]);
    h.u32(e.dash_immune_until[s]);
  }
  // There are three cases. An active special feeds true, its id and its time. A pending time with
  // no target feeds false and the time. When there is neither, nothing is fed.
  if (const auto& on = e.special_on[s]) {
    h.byte(true);
    h.id(*on);
    h.i32(e.special_ms[s]);
  } else if (e.special_ms[s] != 0) {
    h.byte(false);
    h.i32(e.special_ms[s]);
  }
  if (const auto& by = e.hooked_by[s]) h.id(*by);
  if (e.drag_idle[s]) h.tag("ELDI");
  // These three columns may fall short of the slot count; a missing cell holds nothing.
  if (const auto* dest = e.tunnel_dest.find(s); dest && *dest) {
    h.tag("LNUT");
    h.point(**dest);
  }
  if (const auto* g = e.grounded_ms.find(s); g && *g > 0) {
    h.tag("DNRG");
    h.i32(*g);
  }
  if (const auto* cl = e.cloned.find(s); cl && *cl) h.u32(0xC1);
  // From here on, every live slot feeds these columns unconditionally.
  h.point(e.knock_rem[s]);
  h.i32(e.knock_ms[s]);
  h.point(e.seg_dir[s]);
  h.u32(e.move_ticks[s]);
  h.wide(e.hide[s]);
  h.i32(e.hide_ms[s]);
  h.i32(e.spawn_ms[s]);
  h.i32(e.spawn_wave_left[s]);
  h.flag_id(e.spawned_by[s]);
  h.i32(e.charge_progress[s]);
  h.byte(e.charged[s]);
  h.point(e.facing[s]);
  h.i32(e.avoid_offset[s]);
  h.point(e.push_target[s]);
  h.i32(e.push_speed[s]);
  h.byte(e.push_active[s]);
  h.byte(e.jumping[s]);
  h.u32(e.creation_seq[s]);
  h.i32(e.attack_load_ms[s]);
}

template <class F>
void feed_live_slot(F& h, const Entities& e, std::uint32_t s) {
  // The card definition is looked up first because the format-20 columns are chosen by its traits.
  const CardDef& card = h.db.card(e.card[s]);
  h.wide(e.team[s]);
  h.wide(e.kind[s]);
  h.wide(e.card[s]);
  h.i32(e.level[s]);
  h.u32(e.team_seq[s]);
  h.u32(e.spawn_tick[s]);
  h.point(e.pos[s]);
  h.i32(e.hp[s]);
  h.i32(e.max_hp[s]);
  h.i32(e.shield[s]);
  h.i32(e.damage[s]);
  h.i32(e.death_damage[s]);
  h.i32(e.radius[s]);
  // The mass is optional, so it goes through opt32 rather than a plain word.
  hash_form::opt32(h.f, e.mass[s]);
  h.i32(e.speed[s]);
  h.byte(e.flying[s]);
  h.flag_id(e.target[s]);
  h.byte(e.target_locked[s]);
  h.wide(e.attack_phase[s]);
  h.i32(e.attack_ms[s]);
  h.i32(e.deploy_ms[s]);
  h.i32(e.stun_ms[s]);
  // Format 3 feeds a single zero word where format 20 feeds every column of feed_slot_format20.
  if (h.format3) {
    h.u32(0);
  } else {
    feed_slot_format20(h, e, s, card);
  }
  h.point(e.move_frac[s]);
  // Only the frame-planned arms track stalls; the 16.402 pass moves its units itself.
  if (!h.format3 && h.stall_columns && (h.calib.path_model != PathModel::Oracle2026 || h.calib.path_search != PathSearch::Client16402)) {
    h.point(e.stall_from[s]);
    h.u32(e.stall_ticks[s]);
    // Fed only while set: a battle in which no stall ends inside a unit hashes as before it.
    if (e.stall_leaving[s]) h.byte(true);
    if (!e.stall_through[s].empty()) {
      // A byte 2 marks the through list, apart from the leaving flag, which feeds true when it is
      // set.
      h.byte(std::uint8_t{2});
      h.ids(e.stall_through[s]);
    }
  }
  // The route is fed as a counted list of points. The goal follows behind a presence byte, so a
  // route that is empty with no goal still feeds a count and a false byte.
  h.list(e.route[s], [&](Vec2 p) { h.point(p); });
  if (const auto& goal = e.route_goal[s]) {
    h.byte(true);
    h.point(*goal);
  } else {
    h.byte(false);
  }
  h.u32(e.last_plan_tick[s]);
  const auto& life = h.st.lifetime_ms;
  // The lifetime columns may be shorter than the slot table. A slot past their end feeds an absent
  // value, or 0 for the accumulator.
  hash_form::opt32(h.f, s < life.size() ? life[s] : std::nullopt);
  if (!h.format3) {
    const auto& acc = h.st.lifetime_acc;
    h.i32(s < acc.size() ? acc[s] : 0);
  }
}

// The slot loop works on a copy of the feed with every call inlined, so that the hash's words
// stay in registers: through the caller's reference they would go through memory at every call.
template <class F>
[[gnu::flatten]] void feed_entities(F& caller, const Entities& e) {
  // Once the slots are fed, the sink must be moved back into caller.f. Without that step, every
  // byte fed in this function would be lost from the caller's hash.
  F h = std::move(caller);
  // The free list comes first, then both team counters and, in format 20 only, the creation
  // counter. After that come the slot count and every slot.
  h.list(e.free, [&](std::uint32_t s) { h.u32(s); });
  h.u32(e.team_counter[0]);
  h.u32(e.team_counter[1]);
  if (!h.format3) h.u32(e.creation_counter);
  const std::size_t n = e.slot_count();
  h.count(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    h.u32(e.generation[s]);
    // A dead slot feeds only its generation and its alive byte. A live one goes on to every
    // column.
    h.byte(e.alive[s]);
    if (e.alive[s]) feed_live_slot(h, e, s);
  }
  caller.f = std::move(h.f);
}

template <class F>
void feed_projectile(F& h, const Projectile& p) {
  // The fixed fields come first. The format-20 extras follow, then the carrier and straight parts,
  // which are fed in both formats.
  h.wide(p.team);
  h.point(p.pos);
  h.id(p.target);
  h.point(p.aim);
  h.i32(p.speed);
  h.i32(p.damage);
  h.i32(p.crown_pct);
  h.i32(p.splash);
  h.byte(p.hits_air);
  h.byte(p.hits_ground);
  h.point(p.frac);
  h.byte(p.fresh);
  if (!h.format3) {
    if (p.deflected) h.tag("DLFD");
    if (p.hook) h.id(*p.hook);
    if (p.release) {
      h.wide(p.release->first);
      h.i32(p.release->second);
    }
    // The buff's first flag and level are fed only when the buff's row exists and spawns on death.
    if (p.buff) {
      const BuffDef* def = buff_row(h.db, p.buff->buff);
      if (def && def->death_spawn) {
        h.byte(p.buff_first);
        h.i32(p.src_level);
      }
    }
    if (p.enchant) {
      h.tag("TBNE");
      h.id(p.enchant->source);
      h.wide(p.enchant->card);
      h.i32(p.enchant->level);
    }
    // The bonus pair is fed whenever either half is nonzero, so a bonus of 0 with a crown bonus of
    // 5 still feeds both words.
    if (p.bonus != 0 || p.bonus_crown != 0) {
      h.tag("SNOB");
      h.i32(p.bonus);
      h.i32(p.bonus_crown);
    }
    if (p.fixed) h.tag("DXIF");
    if (p.trail) {
      h.tag("1LRT");
      h.wide(p.trail->card);
      h.i32(p.trail->level);
      h.wide(p.trail->steps);
      h.wide(p.trail->next);
    }
    if (p.bounce) {
      h.tag("NUOB");
      h.wide(p.bounce->left);
      h.i32(p.bounce->range);
      h.point(p.bounce->from);
      h.ids(p.bounce->hit);
    }
    if (p.chain) {
      h.tag("1NHC");
      h.wide(p.chain->left);
      h.wide(p.chain->wait);
      h.i32(p.chain->radius);
      h.ids(p.chain->hit);
      // The evolution part of a chain sits inside the chain's tag, so it can only appear after
      // that tag.
      if (p.chain->evo) {
        h.tag("HCVE");
        h.wide(p.chain->evo->n);
        h.u32(p.chain->evo->shot);
      }
    }
  }
  if (p.carrier) {
    h.tag("RRAC");
    h.point(p.carrier->from);
    h.wide(p.carrier->card);
    h.i32(p.carrier->damage);
    h.i32(p.carrier->bonus);
    h.i32(p.carrier->bonus_crown);
  }
  if (const auto& s = p.straight) {
    h.tag("TRTS");
    h.point(s->origin);
    h.i32(s->reach);
    h.i32(s->push);
    h.byte(s->push_all);
    h.byte(s->only_enemies);
    h.i32(s->hold);
    h.i32(s->period);
    h.i32(s->start);
    h.i32(s->t);
    h.ids(s->hit);
    if (s->stop_on_hit) h.tag("POTS");
    if (s->thrower) {
      h.tag("WRHT");
      h.id(*s->thrower);
    }
  }
}

// The motion's own code (not its declaration index) and its fields; `flown` is never fed.
template <class F>
struct MotionFeed {
  F& h;
  void operator()(const FlightMotion& m) const {
    h.u32(0);
    h.point(m.pos);
    h.point(m.aim);
    h.point(m.frac);
    h.i32(m.delay_ms);
  }
  void operator()(const AirborneMotion& m) const {
    h.u32(1);
    h.point(m.pos);
    h.point(m.aim);
    h.point(m.frac);
    h.point(m.roll_start);
    h.i32(m.roll_len);
  }
  void operator()(const RollingMotion& m) const {
    h.u32(2);
    h.point(m.pos);
    h.i32(m.travelled);
    h.i32(m.len);
    h.ids(m.hit);
  }
  void operator()(const AreaMotion& m) const {
    h.u32(3);
    h.point(m.pos);
  }
  void operator()(const PulsingMotion& m) const {
    h.u32(4);
    h.point(m.pulse.pos);
    h.i32(m.pulse.life_ms);
    h.i32(m.pulse.next_ms);
  }
  void operator()(const FuseMotion& m) const {
    h.u32(5);
    h.point(m.pos);
    h.i32(m.ms);
  }
  void operator()(const StrikesMotion& m) const {
    h.u32(6);
    h.point(m.pos);
    h.i32(m.life_ms);
    h.i32(m.next_ms);
    h.wide(m.k);
    h.ids(m.struck);
  }
  void operator()(const ScheduledMotion& m) const {
    h.u32(7);
    h.point(m.pos);
    h.u32(m.born);
    h.u32(m.fired);
  }
  void operator()(const AttachedMotion& m) const {
    h.u32(8);
    h.id(m.parent);
    h.point(m.pos);
    h.wide(m.part);
    h.i32(m.life_ms);
    h.i32(m.next_ms);
  }
  void operator()(const CaptureRollMotion& m) const {
    h.u32(9);
    h.point(m.pos);
    h.i32(m.travelled);
    h.u32(m.age);
    // The captives are fed as a counted list of id, start distance and joined byte.
    h.list(m.captives, [&](const Captive& c) {
      h.id(c.id);
      h.i32(c.d0);
      h.byte(c.joined);
    });
  }
};

template <class F>
void feed_spell(F& h, const Spell& sp) {
  h.wide(sp.team);
  h.wide(sp.card);
  h.i32(sp.level);
  h.i32(sp.damage);
  h.i32(sp.pulse);
  // The depth is fed only while it is nonzero.
  if (sp.depth != 0) h.wide(sp.depth);
  // std::visit calls the MotionFeed overload for whichever motion the spell holds. That overload
  // feeds the motion's code and then its fields.
  std::visit(MotionFeed<F>{h}, sp.motion);
}

template <class F>
void feed_knock(F& h, const Knock& k) {
  // A displacement feeds a zero strength and code 0, then its id and offset, and stops there. A
  // push feeds its strength, then 1 + team_index(caster), plus 2 when it is immediate. With team
  // index 1 and `now` set, the code word is 4.
  if (const auto* d = std::get_if<KnockDisplacement>(&k)) {
    h.i32(0);
    h.u32(0);
    h.id(d->id);
    h.point(d->by);
    return;
  }
  const auto& p = std::get<KnockPush>(k);
  h.i32(p.strength);
  h.u32(1 + team_index(p.caster) + (p.now ? 2u : 0u));
  h.id(p.id);
  h.point(p.src);
}

// The buffered buff applications are not fed.
template <class F>
void feed_effects(F& h, const EffectBuffer& fx) {
  // Knocks and stuns are always fed as lists, so an empty one still feeds its count. Hooks are fed
  // only when present, with no tag. Enchants and grounds are fed as tagged groups.
  h.list(fx.knocks, [&](const Knock& k) { feed_knock(h, k); });
  h.list(fx.stuns, [&](const EntityI32& s) {
    h.id(s.first);
    h.i32(s.second);
  });
  if (!fx.hooks.empty()) {
    h.list(fx.hooks, [&](const LandedHook& hook) {
      h.id(std::get<0>(hook));
      h.id(std::get<1>(hook));
      h.point(std::get<2>(hook));
    });
  }
  h.group("FANE", fx.enchants, [&](const EnchantOn& en) {
    h.id(en.first);
    h.id(en.second.source);
    h.wide(en.second.card);
    h.i32(en.second.level);
  });
  h.group("BNRG", fx.grounds, [&](const EntityI32& g) {
    h.id(g.first);
    h.i32(g.second);
  });
}

template <class F>
void feed_pending_spawn(F& h, const PendingSpawn& p) {
  const Calib& c = h.calib;
  h.wide(p.team);
  h.wide(p.card);
  h.i32(p.level);
  h.point(p.pos);
  // Format 3 feeds only the four base fields of a pending spawn.
  if (h.format3) return;
  hash_form::opt32(h.f, p.deploy_ms);
  h.flag_id(p.owner);
  if (c.formation_stagger_wait == FormationStaggerWait::Client16402) h.i32(p.stagger_ms);
  if (p.slide_radius > 0) {
    h.point(p.slide_centre);
    h.i32(p.slide_radius);
    if (p.slide_ticks != 0) h.wide(p.slide_ticks);
    if (c.death_slide_aim == DeathSlideAim::FixedEndPoint) h.point(p.slide_end);
  }
  // As in the slot rows, each of these fields is fed only under the calibration arm that gives it
  // meaning.
  if (c.spawned_unit_acquire_delay != SpawnedUnitAcquireDelay::None) h.byte(p.acquire_delay);
  if (c.spawned_first_step == SpawnedFirstStep::SameTick) h.byte(p.first_update);
  if (c.death_spawn_layout == DeathSpawnLayout::FacingRingRounded) {
    if (p.facing) {
      h.byte(true);
      h.point(*p.facing);
    } else {
      h.byte(false);
    }
  }
  if (c.first_tower_pick != FirstTowerPick::CurrentX) {
    // A presence byte comes first, then the x, or 0 when there is none. The field therefore always
    // feeds the same words under this arm.
    h.byte(p.summon_x.has_value());
    h.i32(p.summon_x.value_or(0));
  }
  if (p.cloned) h.u32(0xC1);
  if (p.action_made) h.u32(0xAC);
}

template <class F>
void feed_header(F& h) {
  const BattleState& st = h.st;
  h.u32(st.tick);
  h.byte(st.crowns[0]);
  h.byte(st.crowns[1]);
  // Every tower of both sides feeds its down byte, and then its optional entity id.
  for (const auto& side : st.towers_down) {
    for (bool down : side) h.byte(down);
  }
  for (const auto& side : st.towers) {
    for (const auto& t : side) h.flag_id(t);
  }
  for (std::size_t t = 0; t < 2; ++t) {
    hash_form::opt32(h.f, st.king_wake_ms[t]);
    h.byte(st.king_active[t]);
  }
  h.byte(st.overtime);
  h.u32(outcome_code(st.outcome));
  // The generator is fed as the same text the snapshot stores.
  feed_rng(h, st.rng);
  // The three model codes and the tower sight reading are hashed. The same battle under another
  // model therefore yields another hash.
  h.wide(h.calib.path_model);
  h.wide(h.calib.push_model);
  h.wide(h.calib.footprint_model);
  h.wide(st.tower_sight_reading);
}

}  // namespace
}  // namespace state_hash_detail

namespace state_hash_detail {

template <class F>
void feed_state(F& h) {
  // Format 3 skips spells and effects here. Its other omissions are made inside each group.
  const BattleState& st = h.st;
  feed_header(h);
  for (const PlayerState& p : st.players) feed_player(h, p);
  feed_entities(h, st.ents);
  h.list(st.projectiles, [&](const Projectile& p) { feed_projectile(h, p); });
  if (!h.format3) {
    h.list(st.spells, [&](const Spell& sp) { feed_spell(h, sp); });
    feed_effects(h, st.effects);
  }
  h.list(st.spawn_queue, [&](const PendingSpawn& p) { feed_pending_spawn(h, p); });
  h.list(st.dmg.hits, [&](const Hit& hit) {
    h.id(hit.target);
    h.i32(hit.amount);
  });
  // Only the size of the death queue is fed, not its entries.
  h.count(st.death_queue.size());
  feed_run_groups(h);
}

const CardDb& hashed_db(const BattleState& st) {
  // The feed reads card definitions throughout, so a state with no cards or no database stops here
  // before any byte is fed.
  if (!st.cards || !st.cards->db) internal_failure("the state hash needs the card database");
  return *st.cards->db;
}

}  // namespace state_hash_detail

std::uint64_t BattleState::state_hash(bool format3) const {
  using namespace state_hash_detail;
  // The hash sink is used here with stall_columns at its default of true.
  HashFeed h{Fnv64Deferred{}, *this, hashed_db(*this), calib, format3};
  feed_state(h);
  return h.f.value();
}

std::uint64_t state_hash_before_stall(const BattleState& st) {
  using namespace state_hash_detail;
  // The trailing false turns the stall columns off, while the rest of the format-20 stream stays
  // as it is.
  HashFeed h{Fnv64Deferred{}, st, hashed_db(st), st.calib, false, false};
  feed_state(h);
  return h.f.value();
}

std::string state_hash_stream(const BattleState& st, bool format3, bool stall_columns) {
  using namespace state_hash_detail;
  // The tape also keeps the FNV value, but only the bytes it recorded are returned.
  TapeFeed h{Tape{}, st, hashed_db(st), st.calib, format3, stall_columns};
  feed_state(h);
  return std::move(h.f.bytes_fed);
}

}  // namespace kobrant
