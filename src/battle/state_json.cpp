/*
 * Writes a BattleState out as the state-view JSON, and provides helpers for JSON strings, unit ids
 * and a digest of the unit-type list. write_state_json appends to one string through the small
 * Writer: clock fields first, then two player objects, then the entity, spell and projectile
 * arrays, then calibration overrides when there are any. Card rows become catalogue ids through
 * StateViewTables; cat gives -1 for a row beyond the table, while cat_strict treats that as an
 * internal failure. EntityState::of gathers one live slot's fields and derives the status flags,
 * ability ticks and charge permille that the entity rows write.
 */
#include "battle/state_json.hpp"

#include <algorithm>
#include <bit>
#include <charconv>

#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "fixed/fnv.hpp"
#include "battle/battle_object_deploy.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// An id of a slot that was freed and reused fails the generation test.
bool is_live(const Entities& e, const EntityId& id) {
  return id.index < e.slot_count() && e.alive[id.index] && e.generation[id.index] == id.generation;
}

// Rounds up: 50 ms at 33 ms per tick gives (50 + 32) / 33 = 2 ticks, and 0 ms gives 0.
std::int64_t ceil_ticks(std::int64_t ms, std::int64_t tick_ms) { return (ms + tick_ms - 1) / tick_ms; }

// Clamps a negative part to 0 and caps the result at 1000. Part 300 of 1200 gives 250, and part
// 1500 gives 1000. whole must not be 0.
std::int32_t permille(std::int64_t part, std::int64_t whole) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(part, 0) * 1000 / whole, 1000));
}

// Appends to a string it borrows and adds no separators; every comma and bracket is written by the
// caller.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void raw(std::string_view s) { out_ += s; }
  void ch(char c) { out_ += c; }
  template <class T>
  void num(T v) {
    // 24 bytes hold any 64-bit integer in decimal, sign included.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void boolean(bool b) { raw(b ? "true" : "false"); }
  void key(std::string_view k) {
    ch('"');
    raw(k);
    raw("\":");
  }

 private:
  std::string& out_;
};

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Team 0 uids are even and team 1 uids are odd: team_seq 5 on team 1 gives 11. A missing or stale
// id gives -1.
std::int64_t live_uid(const BattleState& state, const std::optional<EntityId>& id) {
  if (!id || !is_live(state.ents, *id)) return -1;
  return 2 * static_cast<std::int64_t>(state.ents.team_seq[id->index]) +
         static_cast<std::int64_t>(state.ents.team[id->index]);
}

EntityState EntityState::of(const BattleState& st, std::uint32_t s) {
  const Entities& e = st.ents;
  EntityState v;
  v.slot = s;
  v.generation = e.generation[s];
  v.team = static_cast<std::uint8_t>(e.team[s]);
  v.team_seq = e.team_seq[s];
  v.kind = static_cast<std::uint8_t>(e.kind[s]);
  v.card = e.card[s];
  // Shows the source card when there is one, and the entity's own card otherwise.
  v.shown_card = e.source[s] != kNoCard ? e.source[s] : e.card[s];
  const CardDb& db = *st.cards->db;
  v.name = db.card(v.card).name;
  v.level = e.level[s];
  v.pos = e.pos[s];
  v.facing = e.facing[s];
  v.tunnel_dest = e.tunnel_dest[s];
  v.speed = e.speed[s];
  v.effective_speed = st.effective_speed(s);
  v.push_speed = e.push_speed[s];
  v.flying = e.flying[s];
  v.push_active = e.push_active[s];
  v.hp = e.hp[s];
  v.max_hp = e.max_hp[s];
  v.shield = e.shield[s];
  v.radius = e.radius[s];
  v.deploy_ms = e.deploy_ms[s];
  v.stun_ms = e.stun_ms[s];
  v.knock_ms = e.knock_ms[s];
  v.attack_ms = e.attack_ms[s];
  v.attack_load_ms = e.attack_load_ms[s];
  v.hide_ms = e.hide_ms[s];
  v.spawn_ms = e.spawn_ms[s];
  v.enchant_ms = e.enchant_ms[s];
  v.grounded_ms = e.grounded_ms[s];
  v.deploying = v.deploy_ms > 0;
  v.target = e.target[s];
  v.attack_phase = static_cast<std::uint8_t>(e.attack_phase[s]);
  // Buffs are stored flat, four per slot, starting at s * 4.
  for (std::size_t i = 0; i < 4; ++i) v.buffs[i] = e.buffs[s * 4 + i];
  v.hide = static_cast<std::uint8_t>(e.hide[s]);
  v.hidden = e.hide[s] == HideState::Hidden;
  v.charged = e.charged[s];
  v.cloned = e.cloned[s];
  v.charge_progress = e.charge_progress[s];
  v.spawn_wave_left = e.spawn_wave_left[s];
  v.enchant_state = e.enchant_state[s];
  v.enchant = e.enchant[s];
  v.seg_dir = e.seg_dir[s];
  v.avoid_offset = e.avoid_offset[s];
  v.route = &e.route[s];
  v.spawned_by = e.spawned_by[s];
  // A mount is reported only while the unit it is attached to is still live.
  if (const auto& m = e.attached_to[s]; m && is_live(e, *m)) v.mount = m;

  const CoreCard& core = st.cards->card(v.card);
  const CardDef& def = db.card(v.card);
  const EntityId me{s, v.generation};
  std::int32_t flags = 0;
  // Flag bits: 0 tunnelling, 1 invisible, 2 hidden, 3 evolved form, 4 hero, 5 cloned, 6 casting, 7
  // ability running, 8 charged, 9 flying unit that is grounded.
  if (v.tunnel_dest) flags |= 1 << 0;
  if (invisible_at(st.calib.tick_ms, st.calib.invisibility, db, e, st.tick, s)) flags |= 1 << 1;
  if (v.hidden) flags |= 1 << 2;
  if (core.is_evolved_form) flags |= 1 << 3;
  // A unit also counts as a hero when it is the unit named by a hero form's GroundToAir, Siege,
  // ReRoll or Dismount ability.
  bool hero = core.is_hero_form;
  if (!hero)
    for (const auto& [base, form] : db.hero_form_index) {
      const CardDef& f = db.card(form);
      if (!f.ability) continue;
      const auto& eff = f.ability->effect;
      CardRow unit = kUnresolved;
      if (const auto* g = std::get_if<effect::GroundToAir>(&eff)) unit = g->unit;
      if (const auto* g = std::get_if<effect::Siege>(&eff)) unit = g->unit;
      if (const auto* g = std::get_if<effect::ReRoll>(&eff)) unit = g->unit;
      if (const auto* g = std::get_if<effect::Dismount>(&eff)) unit = g->walker;
      if (unit == v.card) hero = true;
    }
  if (hero) flags |= 1 << 4;
  if (v.cloned) flags |= 1 << 5;
  for (const HeroUnit& h : st.hero_units)
    if (h.id == me && h.casting) flags |= 1 << 6;

  bool running = false;
  std::int64_t t = 0;
  // Deflect gives the ticks left until its expiry, floored at 0; if several entries match, the
  // last one wins.
  for (const auto& [id, expiry] : st.deflects)
    if (id == me) {
      running = true;
      t = std::max<std::int64_t>(std::int64_t{expiry} - st.tick, 0);
    }
  // A strike run can only lengthen the count already found.
  for (const StrikeRun& r : st.warps.strikes)
    if (r.id == me) {
      running = true;
      t = std::max<std::int64_t>(t, std::max<std::int64_t>(std::int64_t{r.until} - st.tick, 0));
      break;
    }
  if (def.ability)
    if (const auto* sb = std::get_if<effect::SelfBuff>(&def.ability->effect))
      for (const BuffSlot& b : v.buffs)
        if (b.id == sb->buff.buff + 1 && b.ms > 0) {
          running = true;
          // A self-buff's milliseconds are floored to ticks: 500 ms at 33 ms per tick gives 15.
          // The max with 1 keeps the division away from zero.
          t = std::max<std::int64_t>(t, b.ms / std::max(st.calib.tick_ms, 1));
          break;
        }
  // Failing both, a run list that names the unit as its owner says an ability runs, with no count.
  if (!running) {
    const auto owns = [&](const auto& list) {
      return std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.id == me; });
    };
    const WarpBoard& w = st.warps;
    running = owns(st.chains) || owns(st.spins) || owns(st.lifts) || owns(st.slaps.runs) || owns(w.runs) ||
              owns(w.magic) || owns(w.sieges) || owns(w.rerolls) || owns(w.dismounts) || owns(w.lanes) ||
              owns(w.soul_runs) ||
              std::any_of(st.throws.begin(), st.throws.end(), [&](const ThrowRun& r) { return r.hero == me; }) ||
              std::any_of(st.taunts.areas.begin(), st.taunts.areas.end(), [&](const TauntRun& r) { return r.by == me; });
  }
  if (running) flags |= 1 << 7;
  // A unit with no running ability reports 0 ticks.
  v.ability_ticks = running ? static_cast<std::uint32_t>(t) : 0;
  if (v.charged) flags |= 1 << 8;
  if (v.flying && v.grounded_ms > 0) flags |= 1 << 9;
  v.status_flags = flags;

  // Charge cards report 1000 once charged, and otherwise progress against charge_need.
  // Load-first-hit cards use the load time. Variable-damage cards report a value only while they
  // have a target, measured against both phases together.
  if (def.charge)
    v.charge = v.charged ? 1000 : permille(v.charge_progress, st.charge_need(s));
  else if (def.load_first_hit && def.load_time_ms > 0)
    v.charge = permille(v.attack_load_ms, def.load_time_ms);
  else if (def.variable_damage && v.target)
    v.charge = permille(v.attack_ms, std::max(def.variable_damage->time1_ms + def.variable_damage->time2_ms, 1));
  return v;
}

std::expected<std::string, std::string> write_state_json(const BattleState& st, const CardDb& db,
                                                         const StateViewTables& tables) {
  const Calib& calib = st.calib;
  const std::int64_t tick_ms = calib.tick_ms;
  // Both values are divisors below: tick_ms for every millisecond-to-tick conversion, mana_unit
  // for elixir.
  if (tick_ms <= 0 || st.mana_unit == 0) internal_failure("state view: tick_ms or mana_unit is 0");
  auto cat = [&](std::uint16_t row) -> std::int32_t {
    return row < tables.catalogue_id_of_row.size() ? tables.catalogue_id_of_row[row] : -1;
  };
  auto cat_strict = [&](std::uint16_t row) -> std::int32_t {
    if (row >= tables.catalogue_id_of_row.size()) internal_failure("state view: card row beyond the catalogue ids");
    return tables.catalogue_id_of_row[row];
  };
  // Maps tower index k to its client slot, which must be 0, 1 or 2.
  auto slot_of = [&](std::size_t team, std::size_t k) -> std::size_t {
    const std::int32_t p = tables.slot_of_k[team][k];
    if (p < 0 || p > 2) internal_failure("slot_of_k entry " + std::to_string(p) + " is not 0, 1 or 2");
    return static_cast<std::size_t>(p);
  };

  std::string text;
  // Reserves about 192 bytes per slot, dead slots included, on top of the fixed fields.
  text.reserve(2048 + 192 * st.ents.slot_count());
  Writer w(text);
  const std::int64_t elapsed = std::int64_t{st.tick} * tick_ms;
  const std::int64_t regular = std::int64_t{calib.regular_time_s} * 1000;
  // In regular time the rate is 1 until the remaining time falls to the speed-up threshold, then
  // 2. In overtime it is 2, or 3 once mana_triple_after_overtime_s has passed when triple
  // regeneration is set. For example, with 180 s of regular time, a 60 s threshold and 130 s
  // elapsed, 50000 ≤ 60000 gives 2.
  int rate = 1;
  if (st.overtime)
    rate = calib.mana_regen_ms_3x > 0
               ? (elapsed - regular < std::int64_t{calib.mana_triple_after_overtime_s} * 1000 ? 2 : 3)
               : 2;
  else
    rate = regular - elapsed > std::int64_t{calib.mana_speed_up_remaining_s} * 1000 ? 1 : 2;

  w.raw("{");
  w.key("tick"); w.num(st.tick);
  w.raw(","); w.key("tick_ms"); w.num(calib.tick_ms);
  w.raw(","); w.key("regular_ticks"); w.num(ceil_ticks(regular, tick_ms));
  w.raw(","); w.key("overtime_ticks"); w.num(ceil_ticks(std::int64_t{calib.overtime_s} * 1000, tick_ms));
  w.raw(","); w.key("elixir_rate"); w.num(rate);
  w.raw(","); w.key("overtime"); w.boolean(st.overtime);
  w.raw(","); w.key("game_over"); w.boolean(decided(st.outcome));
  w.raw(","); w.key("winner");
  // Writes the outcome's value only once the battle is decided, and -1 before that.
  w.num(decided(st.outcome) ? static_cast<int>(st.outcome) : -1);

  w.raw(","); w.key("players"); w.ch('[');
  for (std::size_t t = 0; t < 2; ++t) {
    const PlayerState& p = st.players[t];
    const Team team = static_cast<Team>(t);
    if (t) w.ch(',');
    w.ch('{');
    w.key("team"); w.num(t);
    // Elixir in thousandths, truncated: mana 2500 with a mana_unit of 1000 gives 2500.
    w.raw(","); w.key("elixir_milli"); w.num(p.mana * 1000 / st.mana_unit);
    w.raw(","); w.key("hand"); w.ch('[');
    for (std::size_t k = 0; k < 4; ++k) {
      if (k) w.ch(',');
      // A hand slot past the hand's end, or an empty one, writes -1; a card row without a
      // catalogue id is an internal failure.
      w.num(k < p.hand.size() && p.hand[k] != kEmptyHandSlot ? cat_strict(p.hand[k]) : -1);
    }
    w.raw("],"); w.key("hand_costs"); w.ch('[');
    const auto costs = slot_costs(st, team);
    for (std::size_t k = 0; k < 4; ++k) {
      if (k) w.ch(',');
      w.num(costs[k]);
    }
    w.raw("],"); w.key("mirror_target"); w.num(p.last_played ? cat(*p.last_played) : -1);
    w.raw(","); w.key("deck"); w.ch('[');
    for (std::size_t i = 0; i < st.decks[t].size(); ++i) {
      if (i) w.ch(',');
      // A deck entry the database cannot find, or whose row has no catalogue id, writes -1.
      const auto row = db.find(st.decks[t][i]);
      w.num(row ? cat(*row) : -1);
    }
    w.raw("],"); w.key("forms"); w.ch('[');
    for (std::size_t i = 0; i < st.decks[t].size(); ++i) {
      if (i) w.ch(',');
      // Forms are padded with 0 for deck entries beyond the forms list.
      w.num(i < st.forms[t].size() ? st.forms[t][i] : 0);
    }
    w.raw("],");
    // This team's pending commands are written into a separate string first, so their summed cost
    // can be written ahead of the list.
    std::int64_t pending_cost = 0;
    std::string pending;
    Writer pw(pending);
    bool first = true;
    for (const PendingCommand& c : st.commands) {
      if (c.team != team) continue;
      pending_cost = checked_add(pending_cost, std::int64_t{c.cost});
      if (!first) pw.ch(',');
      first = false;
      pw.ch('[');
      if (const auto* d = std::get_if<DeployCommand>(&c.kind)) {
        // A deploy row is [0, card id, x, y, ticks until due, cost]; an ability row is [1, 4 +
        // button, 0, 0, ticks until due, cost].
        pw.raw("0,"); pw.num(cat(d->card)); pw.ch(','); pw.num(d->pos.x); pw.ch(','); pw.num(d->pos.y);
      } else {
        pw.raw("1,"); pw.num(checked_add(std::int64_t{4}, static_cast<std::int64_t>(std::get<AbilityCommand>(c.kind).button)));
        pw.raw(",0,0");
      }
      pw.ch(',');
      // Ticks left until the command is due, or 0 once it is due.
      pw.num(c.due > st.tick ? c.due - st.tick : 0u);
      pw.ch(',');
      pw.num(c.cost);
      pw.ch(']');
    }
    if (pending_cost > INT32_MAX || pending_cost < INT32_MIN) internal_failure("pending cost overflows");
    w.key("pending_cost"); w.num(pending_cost);
    w.raw(","); w.key("pending"); w.ch('['); w.raw(pending); w.ch(']');
    w.raw(","); w.key("evo"); w.ch('[');
    for (std::size_t i = 0; i < p.evo.size(); ++i) {
      const EvoCounter& e = p.evo[i];
      if (i) w.ch(',');
      // Each evolution row is [card id, plays, 1 when plays have reached cycles, cycles].
      w.ch('['); w.num(cat(e.card)); w.ch(','); w.num(e.plays); w.ch(','); w.num(e.plays >= e.cycles ? 1 : 0);
      w.ch(','); w.num(e.cycles); w.ch(']');
    }
    w.raw("],"); w.key("abilities"); w.ch('[');
    const auto buttons = ability_rows(st, team);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const AbilityRow& b = buttons[i];
      if (i) w.ch(',');
      w.ch('['); w.num(b.press_ok ? 1 : 0); w.ch(','); w.num(b.used_up ? 1 : 0); w.ch(','); w.num(b.cost);
      w.ch(','); w.num(cat(b.card)); w.ch(','); w.num(b.recharge_ticks); w.ch(']');
    }
    w.raw("],"); w.key("next_card");
    std::int32_t next = -1;
    if (!p.queue.empty())
      if (const auto row = db.find(db.card(p.queue.front()).name)) next = cat_strict(*row);
    w.num(next);
    w.raw(","); w.key("crowns"); w.num(st.crowns[t]);
    // hp and max are indexed by client slot, not by tower index k.
    std::array<std::int64_t, 3> hp{}, max{};
    for (std::size_t k = 0; k < 3; ++k) {
      const auto& id = st.towers[t][k];
      std::int64_t h = 0, m = 0;
      if (id && is_live(st.ents, *id)) {
        // A live tower's hitpoints are floored at 0. A missing or dead tower reports 0, with its
        // full hitpoints worked out again below.
        h = std::max(st.ents.hp[id->index], 0);
        m = st.ents.max_hp[id->index];
      } else {
        // The full hitpoints the tower was created with: the same ladder as unit creation.
        const auto row = db.find(k == 0 ? "KingTower" : "PrincessTower");
        if (!row) internal_failure("state view: no crown tower card");
        const auto pct = st.unit_percents(*row, st.tower_level[t], k == 0 ? EntityKind::KingTower : EntityKind::PrincessTower);
        if (!pct) return std::unexpected(pct.error());
        m = std::int64_t{db.card(*row).hitpoints} * pct->first / 100;
      }
      const std::size_t pslot = slot_of(t, k);
      hp[pslot] = h;
      max[pslot] = m;
    }
    w.raw(","); w.key("tower_hp");
    w.ch('['); w.num(hp[0]); w.ch(','); w.num(hp[1]); w.ch(','); w.num(hp[2]); w.ch(']');
    w.raw(","); w.key("tower_max_hp");
    w.ch('['); w.num(max[0]); w.ch(','); w.num(max[1]); w.ch(','); w.num(max[2]); w.ch(']');
    w.raw(","); w.key("king_active"); w.boolean(st.king_active[t]);
    w.ch('}');
  }
  w.raw("],"); w.key("entities"); w.ch('[');
  bool first_entity = true;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s]) continue;
    const EntityState v = EntityState::of(st, s);
    const EntityId me{s, v.generation};
    // Finds which of its team's three towers this entity is, if any. Towers write card id -1 and
    // their client slot; other entities write slot -1.
    int tower_k = -1;
    for (int k = 0; k < 3 && tower_k < 0; ++k)
      if (const auto& id = st.towers[v.team][static_cast<std::size_t>(k)]; id && *id == me) tower_k = k;
    if (!first_entity) w.ch(',');
    first_entity = false;
    w.ch('[');
    w.num(v.uid()); w.ch(',');
    w.num(v.team); w.ch(',');
    w.num(v.kind); w.ch(',');
    std::int32_t card_id = -1;
    if (tower_k < 0) {
      // Uses the shown card when it has a catalogue id; otherwise the entity's own card must have
      // one.
      card_id = cat(v.shown_card);
      if (card_id < 0) card_id = cat_strict(v.card);
    }
    w.num(card_id); w.ch(',');
    w.num(tower_k < 0 ? -1 : static_cast<std::int32_t>(slot_of(v.team, static_cast<std::size_t>(tower_k))));
    w.ch(',');
    w.num(v.pos.x); w.ch(','); w.num(v.pos.y); w.ch(',');
    w.num(v.hp); w.ch(','); w.num(v.max_hp); w.ch(',');
    w.num(v.radius); w.ch(',');
    w.boolean(v.flying); w.ch(',');
    w.num(ceil_ticks(v.deploy_ms, tick_ms)); w.ch(',');
    w.num(ceil_ticks(v.stun_ms, tick_ms)); w.ch(',');
    // While a push is active the column holds push_speed / 25 + 1; otherwise it holds the
    // knockback left, in ticks.
    w.num(v.push_active ? std::int64_t{v.push_speed} / 25 + 1 : ceil_ticks(v.knock_ms, tick_ms)); w.ch(',');
    if (v.kind == static_cast<std::uint8_t>(EntityKind::Troop)) {
      w.raw("null");
    } else {
      // Entities other than troops get a square box with half-side h = tiles * 18000 / 2 around
      // their position. A radius of 10000 gives 3 tiles, so h is 27000.
      const std::int64_t h = ((2 * std::int64_t{v.radius} + 17999) / 18000 + 1) * 18000 / 2;
      if (h > INT32_MAX) internal_failure("footprint overflows");
      w.ch('['); w.num(checked_sub(v.pos.x, static_cast<std::int32_t>(h))); w.ch(',');
      w.num(checked_sub(v.pos.y, static_cast<std::int32_t>(h))); w.ch(',');
      w.num(checked_add(v.pos.x, static_cast<std::int32_t>(h))); w.ch(',');
      w.num(checked_add(v.pos.y, static_cast<std::int32_t>(h))); w.ch(']');
    }
    w.ch(',');
    w.num(live_uid(st, v.target)); w.ch(',');
    w.num(v.attack_phase); w.ch(',');
    w.ch('['); w.num(v.facing.x); w.ch(','); w.num(v.facing.y); w.raw("],");
    w.num(v.shield); w.raw(",[");
    bool first_buff = true;
    for (const BuffSlot& b : v.buffs) {
      // An id of 0 marks an empty slot. Otherwise ids are one-based rows into buff_names, and an
      // id beyond that list writes an empty name.
      if (b.id == 0) continue;
      if (!first_buff) w.ch(',');
      first_buff = false;
      w.ch('[');
      const std::size_t row = b.id - 1u;
      // Writes straight into text, the same string the Writer appends to, so the output stays in
      // order.
      append_json_string(text, row < db.buff_names.size() ? std::string_view(db.buff_names[row]) : std::string_view{});
      w.ch(','); w.num(b.ms); w.ch(']');
    }
    w.raw("],");
    w.num(v.status_flags); w.ch(',');
    w.num(v.level); w.ch(',');
    w.num(live_uid(st, v.mount)); w.ch(',');
    w.num(v.charge); w.ch(',');
    w.num(v.tunnel_dest ? v.tunnel_dest->x : -1); w.ch(',');
    w.num(v.tunnel_dest ? v.tunnel_dest->y : -1); w.ch(',');
    w.num(v.ability_ticks); w.ch(',');
    // Unit type index by card row, or -1 for a row beyond the table.
    w.num(v.card < tables.unit_type_of_row.size() ? tables.unit_type_of_row[v.card] : -1);
    w.ch(']');
  }
  w.raw("],"); w.key("spells"); w.ch('[');
  for (std::size_t i = 0; i < st.spells.size(); ++i) {
    const Spell& sp = st.spells[i];
    if (i) w.ch(',');
    int motion = 0;
    Vec2 pos, aim;
    std::int64_t delay = 0, travelled = 0, length = 0, hits = 0, flown = 0;
    // Every motion a battle may hold, a loaded one included; the aim of what does not fly is
    // where it stands.
    if (const auto* f = std::get_if<FlightMotion>(&sp.motion)) {
      // Motion codes: 0 flight, 1 airborne, 2 rolling or capture roll, 3 area, 4 pulsing or
      // attached, 5 fuse, 6 strikes, 7 scheduled. Only flight writes flown.
      motion = 0; pos = f->pos; aim = f->aim; delay = f->delay_ms; flown = sp.flown;
    } else if (const auto* a = std::get_if<AirborneMotion>(&sp.motion)) {
      motion = 1; pos = a->pos; aim = a->aim;
    } else if (const auto* r = std::get_if<RollingMotion>(&sp.motion)) {
      motion = 2; pos = r->pos;
      const std::int32_t d = sp.team == Team::Blue ? 1 : -1;
      // The end of its roll, where the step stops its point.
      const std::int32_t end = checked_add(r->pos.y, checked_mul(d, checked_sub(r->len, r->travelled)));
      aim = Vec2{r->pos.x, held_to_the_point_box(st.arena.height, end)};
      travelled = r->travelled; length = r->len; hits = static_cast<std::int64_t>(r->hit.size());
    } else if (const auto* c = std::get_if<CaptureRollMotion>(&sp.motion)) {
      motion = 2; pos = aim = c->pos; travelled = c->travelled; hits = static_cast<std::int64_t>(c->captives.size());
    } else if (const auto* ar = std::get_if<AreaMotion>(&sp.motion)) {
      motion = 3; pos = aim = ar->pos;
    } else if (const auto* pu = std::get_if<PulsingMotion>(&sp.motion)) {
      motion = 4; pos = aim = pu->pulse.pos; delay = pu->pulse.life_ms;
    } else if (const auto* fu = std::get_if<FuseMotion>(&sp.motion)) {
      motion = 5; pos = aim = fu->pos; delay = fu->ms;
    } else if (const auto* sk = std::get_if<StrikesMotion>(&sp.motion)) {
      motion = 6; pos = aim = sk->pos; delay = sk->next_ms; travelled = sk->k;
      hits = static_cast<std::int64_t>(sk->struck.size());
    } else if (const auto* sc = std::get_if<ScheduledMotion>(&sp.motion)) {
      // Counts the set bits of fired as the number of scheduled entries that have gone off.
      motion = 7; pos = aim = sc->pos; travelled = std::popcount(sc->fired);
    } else if (const auto* at = std::get_if<AttachedMotion>(&sp.motion)) {
      motion = 4; pos = aim = at->pos; delay = at->life_ms;
    }
    w.ch('['); w.num(static_cast<int>(sp.team)); w.ch(','); w.num(cat(sp.card)); w.ch(','); w.num(motion);
    w.ch(','); w.num(pos.x); w.ch(','); w.num(pos.y); w.ch(','); w.num(aim.x); w.ch(','); w.num(aim.y);
    // Negative delays are clamped to 0 before being rounded up to ticks.
    w.ch(','); w.num(ceil_ticks(std::max<std::int64_t>(delay, 0), tick_ms)); w.ch(','); w.num(travelled);
    w.ch(','); w.num(length); w.ch(','); w.num(hits); w.ch(','); w.num(flown); w.ch(']');
  }
  w.raw("],"); w.key("projectiles"); w.ch('[');
  for (std::size_t i = 0; i < st.projectiles.size(); ++i) {
    const Projectile& p = st.projectiles[i];
    if (i != 0) w.ch(',');
    // -2 means no firer card, or a card with no catalogue id; -1 marks a crown tower; anything
    // else is the firer's catalogue id.
    std::int64_t firer = -2;
    if (p.firer_card) {
      const std::string& name = db.card(*p.firer_card).name;
      if (name == "KingTower" || name == "PrincessTower") {
        firer = -1;
      } else if (const std::int32_t id = cat(*p.firer_card); id >= 0) {
        firer = id;
      }
    }
    w.ch('['); w.num(static_cast<int>(p.team)); w.ch(','); w.num(p.pos.x); w.ch(','); w.num(p.pos.y);
    w.ch(','); w.num(p.aim.x); w.ch(','); w.num(p.aim.y); w.ch(','); w.num(live_uid(st, p.target));
    w.ch(','); w.num(p.splash); w.ch(','); w.num(firer); w.ch(']');
  }
  w.ch(']');
  // The overrides object appears only when there are overrides, each value written in compact
  // JSON.
  if (!tables.overrides.empty()) {
    w.raw(","); w.key("calibration_overrides"); w.ch('{');
    bool first = true;
    for (const auto& [name, value] : tables.overrides) {
      if (!first) w.ch(',');
      first = false;
      append_json_string(text, name);
      w.ch(':');
      w.raw(json::write_compact(value));
    }
    w.ch('}');
  }
  w.ch('}');
  return text;
}

// A JSON array of the unit-type names, escaped in list order.
std::string unit_types_json(const std::vector<std::string>& unit_types) {
  std::string out = "[";
  for (std::size_t i = 0; i < unit_types.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, unit_types[i]);
  }
  out += ']';
  return out;
}

// FNV-1a 64 of the array's JSON, written as 16 lowercase hex digits with the most significant
// nibble first.
std::string unit_types_digest(const std::vector<std::string>& unit_types) {
  const std::uint64_t h = fnv1a64(unit_types_json(unit_types));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = kHex[(h >> (60 - 4 * i)) & 15];
  return out;
}

}  // namespace kobrant
