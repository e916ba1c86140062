// A champion's ability button: the effects the simulation runs for a champion, each with the
// cost, charge and timing it supports. The effect's units stay unresolved; the load binds them.
#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

namespace {

using Refused = std::unexpected<std::string>;

// An absent value fails both checks, so every field tested this way must be present as well as in
// range.
bool positive(const std::optional<std::int32_t>& v) { return v && *v > 0; }
bool non_negative(const std::optional<std::int32_t>& v) { return v && *v >= 0; }

// One charge, no cooldown of its own, and no negative cost or time.
bool one_charge(const RawAbility& a) {
  // max_charges must equal 1 exactly. A cooldown that is present fails the check even when it is
  // zero, since only its absence passes.
  return a.max_charges == 1 && !a.cooldown_ms && a.mana_cost >= 0 && a.cast_ms >= 0 && a.trigger_delay_ms >= 0;
}

// The checks run in order and the first failure is the refusal. The hold buff row is pushed into
// the table as soon as the hold time passes, before the remaining fields are checked.
std::expected<effect::Guard, std::string> guard_of(const RawAbility& a, const std::string& label, BuffTable& table) {
  const RawAbilityEffect& e = a.effect;
  if (!one_charge(a)) return Refused(label + ": a guard other than one charge with no cooldown is not simulated");
  if (!positive(e.hold_ms)) return Refused(label + ": a guard with no hold");
  BuffDef hold;
  hold.speed_pct = -100;
  hold.crown_pct = 0;
  hold.building_pct = 0;
  auto row = table.push(hold, label + " hold");
  if (!row) return Refused(row.error());
  if (!non_negative(e.spawn_delay_ms)) return Refused(label + ": a guard with no delay");
  if (!positive(e.push_radius_milli)) return Refused(label + ": a guard with no push radius");
  if (!positive(e.push_milli)) return Refused(label + ": a guard with no push");
  if (!positive(e.push_damage)) return Refused(label + ": a guard with no push damage");
  // The guard is the unit the button puts down; without one it has nothing to run.
  if (!e.unit) return Refused(label + ": a guard with no unit");
  // The unit row stays kUnresolved here. The push radius and push are passed through x18 from
  // their millitile columns.
  return effect::Guard{BuffApply{*row, *e.hold_ms}, kUnresolved, *e.spawn_delay_ms, x18(*e.push_radius_milli),
                       x18(*e.push_milli), *e.push_damage};
}

std::expected<effect::Tether, std::string> tether_of(const RawAbility& a, const std::string& label) {
  const RawAbilityEffect& e = a.effect;
  if (!one_charge(a)) return Refused(label + ": a tether other than one charge with no cooldown is not simulated");
  if (!positive(e.duration_ms)) return Refused(label + ": a tether with no duration");
  if (!positive(e.width_milli)) return Refused(label + ": a tether with no width");
  if (!positive(e.damage)) return Refused(label + ": a tether with no damage");
  // Crown damage may be zero, while damage and every_ms must be positive.
  if (!non_negative(e.crown_damage)) return Refused(label + ": a tether with no crown damage");
  if (!positive(e.every_ms)) return Refused(label + ": a tether with no hit interval");
  effect::Tether t;
  t.duration_ms = *e.duration_ms;
  t.width = x18(*e.width_milli);
  t.damage = *e.damage;
  t.crown_damage = *e.crown_damage;
  t.every_ms = *e.every_ms;
  return t;
}

std::expected<effect::Deflect, std::string> deflect_of(const RawAbility& a, const std::string& label,
                                                       BuffTable& table) {
  const RawAbilityEffect& e = a.effect;
  if (!one_charge(a)) return Refused(label + ": a deflect other than one charge with no cooldown is not simulated");
  if (!e.buff) return Refused(label + ": a deflect with no buff");
  auto buff = timed_buff_of(table, *e.buff, e.time_ms, label);
  if (!buff) return Refused(buff.error());
  if (!positive(e.active_ms)) return Refused(label + ": a deflect with no active time");
  if (!positive(e.radius_milli)) return Refused(label + ": a deflect with no area radius");
  // A second buff row is added for every deflect that gets this far. It has zero crown and
  // building shares and turns off pushes from allies and enemies alike.
  BuffDef stay;
  stay.crown_pct = 0;
  stay.building_pct = 0;
  stay.no_pushed_by_ally = true;
  stay.no_pushed_by_enemy = true;
  auto row = table.push(stay, label + " deflect stay");
  if (!row) return Refused(row.error());
  return effect::Deflect{*buff, *e.active_ms, x18(*e.radius_milli), *row};
}

std::expected<effect::SelfBuff, std::string> self_buff_of(const RawAbility& a, const std::string& label,
                                                          BuffTable& table) {
  const RawAbilityEffect& e = a.effect;
  if (!one_charge(a)) return Refused(label + ": a self buff other than one charge with no cooldown is not simulated");
  if (!e.buff) return Refused(label + ": a self buff with no buff");
  auto buff = timed_buff_of(table, *e.buff, e.time_ms, label);
  if (!buff) return Refused(buff.error());
  // Only the buff is checked and kept. The ability's cost and timing reach AbilityDef through
  // ability_of.
  return effect::SelfBuff{*buff};
}

std::expected<effect::WarpBack, std::string> warp_back_of(const RawAbility& a, const std::string& label,
                                                          BuffTable& table) {
  const RawAbilityEffect& e = a.effect;
  // The only converter that allows more than one charge, from 1 to 8, so the narrowing to uint8_t
  // below cannot wrap. A positive cooldown is required here rather than forbidden.
  if (!a.max_charges || *a.max_charges < 1 || *a.max_charges > 8)
    return Refused(text::fmt("{}: a warp back with {} charges", label, text::opt(a.max_charges)));
  if (!positive(a.cooldown_ms)) return Refused(label + ": a warp back with no cooldown");
  if (a.mana_cost < 0 || a.cast_ms < 0 || a.trigger_delay_ms < 0) return Refused(label + ": a negative cost or time");
  if (!e.buff) return Refused(label + ": a warp back with no buff");
  // The invisible buff takes its time from buff_ms, not time_ms as the timed buffs do.
  auto buff = invisible_buff_of(table, *e.buff, e.buff_ms, label);
  if (!buff) return Refused(buff.error());
  // Either sign of warp_y_milli is allowed; only a missing or zero value is refused. The value is
  // kept without conversion.
  if (!e.warp_y_milli || *e.warp_y_milli == 0) return Refused(label + ": a warp of nothing");
  if (!non_negative(e.warp_delay_ms)) return Refused(label + ": a warp with no delay");
  return effect::WarpBack{*buff, *e.warp_delay_ms, *e.warp_y_milli, static_cast<std::uint8_t>(*a.max_charges),
                          *a.cooldown_ms};
}

std::expected<effect::LaneSwitch, std::string> lane_switch_of(const RawAbility& a, const std::string& label) {
  const RawAbilityEffect& e = a.effect;
  if (!one_charge(a))
    return Refused(label + ": a lane switch other than one charge with no cooldown is not simulated");
  // Comparing the optional with zero also refuses a missing deploy time, so the column must be
  // present and exactly 0.
  if (e.unit_deploy_ms != 0)
    return Refused(text::fmt("{}: a lane switch's bomb put down with a deploy time ({}) is not simulated", label,
                             text::opt(e.unit_deploy_ms)));
  if (!positive(e.speed)) return Refused(label + ": a lane switch with no pace under ground");
  if (!e.unit) return Refused(label + ": a lane switch with no bomb");
  // Only the speed is kept; the bomb row is left kUnresolved for the load to bind.
  return effect::LaneSwitch{kUnresolved, *e.speed};
}

std::expected<effect::SoulSummon, std::string> soul_summon_of(const RawAbility& a, const std::string& label) {
  const RawAbilityEffect& e = a.effect;
  if (!one_charge(a))
    return Refused(label + ": a soul summon other than one charge with no cooldown is not simulated");
  if (!positive(e.count)) return Refused(label + ": a soul summon with no base count");
  // The base count has already been checked positive, so dereferencing it here is defined. A limit
  // equal to the base passes.
  if (!e.max_count || *e.max_count < *e.count) return Refused(label + ": a soul summon whose limit is below its base");
  if (!positive(e.min_radius_milli) || !positive(e.max_radius_milli)) return Refused(label + ": a soul summon with no ring");
  // Equal radii pass, which gives a ring of zero width.
  if (*e.max_radius_milli < *e.min_radius_milli) return Refused(label + ": a soul summon's ring runs backwards");
  if (!e.unit) return Refused(label + ": a soul summon with no unit");
  if (!non_negative(e.spawn_delay_ms)) return Refused(label + ": a soul summon with no first delay");
  if (!positive(e.every_ms)) return Refused(label + ": a soul summon with no interval");
  if (!non_negative(e.unit_deploy_ms)) return Refused(label + ": a soul summon with no deploy time");
  if (!positive(e.radius_milli)) return Refused(label + ": a soul summon with no area radius");
  if (!positive(e.duration_ms)) return Refused(label + ": a soul summon with no life");
  // A run keeps each soul's place in the shuffle as one byte.
  if (*e.max_count > 256) return Refused(label + ": a soul summon of more than 256 souls is not simulated");
  effect::SoulSummon s;
  s.base = *e.count;
  s.limit = *e.max_count;
  s.first_ms = *e.spawn_delay_ms;
  s.every_ms = *e.every_ms;
  s.deploy_ms = *e.unit_deploy_ms;
  s.min_radius = x18(*e.min_radius_milli);
  s.max_radius = x18(*e.max_radius_milli);
  s.area_radius = x18(*e.radius_milli);
  s.life_ms = *e.duration_ms;
  return s;
}

// True only when the key exists and holds a JSON boolean true; a string or a number counts as
// false.
bool is_true(const std::map<std::string, json::Value>& filter, const std::string& key) {
  const auto it = filter.find(key);
  return it != filter.end() && it->second.as_bool() && *it->second.as_bool();
}

// Every other kind is judged as a chain; only the dash chain is one the simulation runs.
std::expected<effect::DashChain, std::string> chain_of(const RawAbility& a, const std::string& label) {
  const RawAbilityEffect& e = a.effect;
  // Any kind not matched in ability_of lands here. For an unknown kind, the charge and timing
  // checks may refuse it before the kind check names it.
  if (a.max_charges != 1 || a.cooldown_ms)
    return Refused(text::fmt("{}: {} charges and cooldown {}; one charge, the cooldown from the ledger, is simulated",
                             label, text::opt(a.max_charges), text::opt(a.cooldown_ms)));
  if (a.mana_cost < 0 || a.cast_ms != 0 || a.trigger_delay_ms != 0)
    return Refused(label + ": a cost below 0, or a CastTime or TriggerDelay, is not simulated on a chain");
  if (e.kind != "dash_chain") return Refused(text::fmt("{}: effect {} is not simulated on a champion", label, e.kind));
  // The optional flags are compared with true, so a missing once_per_target or wait_for_target is
  // refused just as false is.
  if (e.selection != "Closest" || e.once_per_target != true || e.wait_for_target != true)
    return Refused(label + ": a chain other than closest, once per target, waiting for one, is not simulated");
  if (!e.filter || !is_true(*e.filter, "MatchTeamEnemy") || !is_true(*e.filter, "MatchTypeCharacters") ||
      !is_true(*e.filter, "FilterFlying"))
    return Refused(label + ": a target filter other than enemy ground characters is not simulated");
  // Pairs each required field with its column name, so the refusal names the first one that is
  // missing or not positive.
  const std::pair<const std::optional<std::int32_t>*, const char*> required[] = {
      {&e.radius_milli, "radius_milli"}, {&e.count, "DashCount"},   {&e.speed, "JumpSpeed"},
      {&e.damage, "DashDamage"},         {&e.secondary_range_milli, "DashSecondaryRange"},
  };
  for (const auto& [v, column] : required)
    if (!positive(*v)) return Refused(text::fmt("{}: no positive {}", label, column));
  effect::DashChain d;
  d.radius = x18(*e.radius_milli);
  d.count = *e.count;
  d.speed = *e.speed;
  d.damage = *e.damage;
  d.second_range = x18(*e.secondary_range_milli);
  // immune_ms is copied without any check, and an absent multiplier stands as 100.
  d.immune_ms = e.immune_ms;
  d.pending_speed_pct = e.pending_speed_multiplier.value_or(100);
  return d;
}

template <class E>
std::expected<AbilityEffect, std::string> widen(std::expected<E, std::string>&& e) {
  if (!e) return Refused(std::move(e.error()));
  return AbilityEffect(std::move(*e));
}

}  // namespace

// A missing block is not an error and yields an empty result. A present block on any kind other
// than Troop is refused before its effect is examined.
Block<AbilityDef> ability_of(const std::optional<RawAbility>& block, CardKind kind, BuffTable& table) {
  if (!block) return std::nullopt;
  const RawAbility& a = *block;
  const std::string label = text::fmt("ability {}", a.name);
  if (kind != CardKind::Troop)
    return Refused(text::fmt("{}: a champion button on a {} card is not simulated", label, kind_display(kind)));
  const std::string& k = a.effect.kind;
  // Only the branch whose kind matches is evaluated, so only that converter pushes buff rows into
  // the table. Every other kind string goes to chain_of.
  std::expected<AbilityEffect, std::string> effect =
      k == "guard"         ? widen(guard_of(a, label, table))
      : k == "tether"      ? widen(tether_of(a, label))
      : k == "deflect"     ? widen(deflect_of(a, label, table))
      : k == "self_buff"   ? widen(self_buff_of(a, label, table))
      : k == "warp_back"   ? widen(warp_back_of(a, label, table))
      : k == "lane_switch" ? widen(lane_switch_of(a, label))
      : k == "soul_summon" ? widen(soul_summon_of(a, label))
                           : widen(chain_of(a, label));
  if (!effect) return Refused(std::move(effect.error()));
  AbilityDef d;
  // The cost is copied for every effect; each converter has already refused a negative one.
  d.cost = a.mana_cost;
  d.keep_target = a.keep_current_target;
  // A dash chain keeps AbilityDef's own initial cast and trigger times; chain_of has already
  // required both columns to be zero.
  if (!std::holds_alternative<effect::DashChain>(*effect)) {
    d.cast_ms = a.cast_ms;
    d.trigger_ms = a.trigger_delay_ms;
  }
  d.effect = std::move(*effect);
  return d;
}

}  // namespace kobrant
