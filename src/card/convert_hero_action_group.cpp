// A hero's action group: steps that all run at the trigger: buffs on the hero, one form worn for
// one buff's life, a shield, and taunts.
#include "card/buff_convert.hpp"
#include "card/hero_blocks.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

namespace {

// Turns a hero's ability steps into one effect::ActionGroup in which every step is scheduled at
// delay 0. Buff, taunt and shield steps become OwnBuff, Taunt and SetShield steps in the order
// given, while form steps are only collected as FormSwap records. After the loop these must
// describe one form worn from the trigger and a return to the hero's own unit when its single own
// buff ends, which adds one FormWhileBuff step. Any other step kind, a delay where none is
// allowed, or any other pattern of form swaps gives an error naming the label and the step index.
struct FormSwap {
  std::string form;
  std::int32_t delay_ms = 0;
  bool override_finish = false;
};

// The list of (delay, form, override) triples, as the refusal quotes it.
std::string swaps_text(const std::vector<FormSwap>& forms) {
  // Each swap becomes a triple so that dbg::text prints delay, form and override together.
  std::vector<std::tuple<std::int32_t, std::string, bool>> swaps;
  for (const FormSwap& f : forms) swaps.emplace_back(f.delay_ms, f.form, f.override_finish);
  return dbg::text(swaps);
}

// Gives the index of the first card whose unit_name or name matches; a missing name or no match
// gives nullopt rather than an error.
std::optional<CardRow> stop_unit_of(const std::optional<std::string>& name, const std::vector<CardDef>& cards) {
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (cards[i].unit_name == *name || cards[i].name == *name) return static_cast<CardRow>(i);
  return std::nullopt;
}

}  // namespace

std::expected<effect::ActionGroup, std::string> action_group_of(std::string_view label,
                                                                const std::vector<RawAbilityStep>& steps,
                                                                const CardDef& hero, BuffTable& table,
                                                                const std::vector<CardDef>& cards) {
  using std::unexpected;
  effect::ActionGroup group;
  std::vector<FormSwap> forms;
  std::vector<BuffApply> own_buffs;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const RawAbilityStep& s = steps[i];
    const std::string sl = text::fmt("{}: step {}", label, i);
    if (s.do_ == "buff") {
      // A buff step must fire at the trigger itself.
      if (s.delay_ms != 0)
        return unexpected(text::fmt("{}: a buff {} ms after the trigger is not scheduled; not simulated", sl, s.delay_ms));
      if (!s.buff) return unexpected(text::fmt("{}: a buff step with no buff", sl));
      auto def = convert_buff(*s.buff, sl, false, true);
      if (!def) return unexpected(def.error());
      auto applied = buff_apply_of(table, *def, *s.buff, s.time_ms, sl);
      if (!applied) return unexpected(applied.error());
      // The registered def is read back from table.defs, and a damage multiplier is refused on a
      // hero that has a projectile or an attack_select.
      if (table.defs.at(applied->buff).damage_pct != 0 && (hero.projectile || hero.attack_select))
        return unexpected(
            text::fmt("{}: a DamageMultiplier on a hero that does not strike with its own damage; not simulated", sl));
      own_buffs.push_back(*applied);
      group.steps.push_back(AbilityStep{0, step::OwnBuff{*applied}});
    } else if (s.do_ == "form") {
      if (!s.form || s.form->empty()) return unexpected(text::fmt("{}: a form step with no form", sl));
      const bool override_finish = s.override_attack_finish.value_or(false);
      // An AttackFinishTime is accepted only when OverrideAttackFinishTime is set.
      if (!override_finish && s.attack_finish_time_ms)
        return unexpected(text::fmt(
            "{}: form {} sets an AttackFinishTime without OverrideAttackFinishTime; not simulated", sl, *s.form));
      // Form steps may carry a delay, since the swap back is timed by one.
      forms.push_back(FormSwap{*s.form, s.delay_ms, override_finish});
    } else if (s.do_ == "taunt") {
      if (s.delay_ms != 0) return unexpected(text::fmt("{}: a taunt after the trigger; not simulated", sl));
      TauntDef t;
      t.stop_unit = stop_unit_of(s.stop_if_row, cards);
      // Radius, life, troop duration and tower duration must each be present and positive.
      const std::pair<const std::optional<std::int32_t>*, const char*> needed[] = {
          {&s.radius_milli, "radius"}, {&s.life_ms, "life"}, {&s.troop_ms, "duration"}, {&s.tower_ms, "tower duration"}};
      for (const auto& [value, part] : needed)
        if (value->value_or(0) <= 0) return unexpected(text::fmt("{}: a taunt with no {}", sl, part));
      t.radius = x18(*s.radius_milli);
      t.life_ms = *s.life_ms;
      t.troop_ms = *s.troop_ms;
      t.tower_ms = *s.tower_ms;
      t.hits_air = s.hits_air.value_or(false);
      t.hits_ground = s.hits_ground.value_or(false);
      group.steps.push_back(AbilityStep{0, step::Taunt{t}});
    } else if (s.do_ == "shield") {
      // The share must lie between 0 and 100 inclusive.
      if (!s.pct || *s.pct < 0 || *s.pct > 100) return unexpected(text::fmt("{}: a shield step with no share", sl));
      // The hero must have at least one shield hitpoint.
      if (s.delay_ms != 0 || hero.shield_hitpoints < 1)
        return unexpected(
            text::fmt("{}: a shield set after the trigger, or on a row with no shield; not simulated", sl));
      group.steps.push_back(AbilityStep{0, step::SetShield{hero.shield_hitpoints, *s.pct}});
    } else {
      return unexpected(text::fmt("{}: a step that does {}; not simulated", sl, s.do_));
    }
  }
  // A group made only of form steps is empty at this point and is refused.
  if (group.steps.empty()) return unexpected(text::fmt("{}: an action group that hangs no buff; not simulated", label));
  if (forms.empty()) return group;
  // One form worn from the trigger for the one buff's life, then the hero's own unit again.
  const bool swap = forms.size() == 2 && forms[0].delay_ms == 0 && !forms[1].override_finish &&
                    forms[1].form == hero.unit_name && own_buffs.size() == 1 &&
                    forms[1].delay_ms == own_buffs[0].time_ms && forms[0].form != hero.unit_name;
  if (!swap)
    return unexpected(text::fmt("{}: form swaps {} are not one form worn for the one buff's life; not simulated", label,
                                swaps_text(forms)));
  // The step stores the buff row and the first form's override flag.
  group.steps.push_back(AbilityStep{0, step::FormWhileBuff{own_buffs[0].buff, forms[0].override_finish}});
  return group;
}

}  // namespace kobrant
