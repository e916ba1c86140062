// What a new unit of a ramp or ability card starts with: its ramp run, the set-up records of its
// ability (a tomb's monster, a flag's run) and, for a hero or champion, its button entry, which
// supersedes the older entries of the same button.
#include "spawn/hero_register.hpp"

#include <type_traits>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

bool hero_card_covers(const CardDb& db, std::uint16_t card, std::uint16_t unit) {
  if (card == unit) return true;
  const auto& ability = db.card(card).ability;
  if (!ability) return false;
  return std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, effect::FlagSpawns>) return e.flag == unit;
        if constexpr (std::is_same_v<E, effect::Tether> || std::is_same_v<E, effect::ReRoll>) return e.unit == unit;
        if constexpr (std::is_same_v<E, effect::Dismount>) return e.walker == unit;
        if constexpr (std::is_same_v<E, effect::TombMonster>) return e.passive == unit || e.active == unit;
        return false;
      },
      ability->effect);
}

namespace {

// Whether a unit of the row carries the ability: the forms that only wait for it do not.
bool eligible(const AbilityEffect& effect, std::uint16_t row) {
  if (const auto* f = std::get_if<effect::FlagSpawns>(&effect)) return f->flag == row;
  if (const auto* t = std::get_if<effect::Tether>(&effect)) return t->unit == row;
  if (const auto* r = std::get_if<effect::ReRoll>(&effect)) return r->unit == row;
  if (const auto* m = std::get_if<effect::TombMonster>(&effect)) return m->passive == row;
  return true;
}

BuffHit own_buff(EntityId target, const BuffApply& buff) {
  BuffHit hit;
  hit.target = target;
  hit.buff = buff.buff;
  hit.time_ms = buff.time_ms;
  return hit;
}

}  // namespace

std::expected<void, std::string> BattleState::ability_unit_created(EntityId id, Vec2 at, bool fresh) {
  const CardDb* cards_db = combat_db();
  if (cards_db == nullptr) return {};
  const std::uint32_t s = id.index;
  const std::uint16_t row = ents.card[s];
  const CardDef& def = cards_db->card(row);
  if (def.ramp) warps.ramps.push_back(RampRun{id, 0, 0, at});
  if (!def.ability) return {};
  const AbilityEffect& effect = def.ability->effect;
  const Team team = ents.team[s];
  const bool carries = eligible(effect, row);

  if (const auto* tomb = std::get_if<effect::TombMonster>(&effect); tomb && fresh && row != tomb->passive && row != tomb->active) {
    // The tomb lays its monster at once, hidden until the button is pressed.
    const auto level = unit_level(*cards_db, row, tomb->passive, std::nullopt, ents.level[s]);
    if (!level) return std::unexpected(level.error());
    spawn_source = ents.source[s];
    const auto monster = spawn_now(team, tomb->passive, *level, at.x, at.y, EntityKind::Troop, true);
    if (!monster) return std::unexpected(monster.error());
    if (apply_buff(monster->index, own_buff(*monster, tomb->hide))) land_stun(monster->index, tomb->hide.time_ms);
    warps.tombs.push_back(TombRun{team, row, id, *monster, tick, std::nullopt, std::nullopt, false});
  }

  if (const auto* flag = std::get_if<effect::FlagSpawns>(&effect); flag && carries) {
    std::uint16_t form = row;
    for (const auto& [base, hero] : cards_db->hero_form_index) {
      const auto& a = cards_db->card(hero).ability;
      const auto* f = a ? std::get_if<effect::FlagSpawns>(&a->effect) : nullptr;
      if (f != nullptr && f->flag == row) {
        form = hero;
        break;
      }
    }
    warps.flags.push_back(FlagRun{id, form, tick, std::nullopt});
    if (apply_buff(s, own_buff(id, flag->hide))) land_stun(s, flag->hide.time_ms);
    // The flag takes its first tick of drain as it lands.
    if (const auto drain = lifetime_drain_per_tick(s)) {
      ents.hp[s] = checked_sub(ents.hp[s], *drain / 100);
      if (lifetime_acc.size() <= s) lifetime_acc.resize(std::size_t{s} + 1);
      lifetime_acc[s] = *drain % 100;
    }
  }

  if (fresh && carries) {
    register_hero(id);
    if (std::holds_alternative<effect::LevelUp>(effect)) quests.push_back(QuestRun{id, tick, 0, 0, 0, false});
  }
  return {};
}

void BattleState::register_hero(EntityId id) {
  const CardDb& cards_db = db();
  const Team team = ents.team[id.index];
  const std::uint16_t row = ents.card[id.index];
  std::vector<std::uint16_t> covering;
  for (const auto& [card, form] : button_list(team))
    if (hero_card_covers(cards_db, form, row)) covering.push_back(form);
  for (HeroUnit& h : hero_units) {
    const std::uint32_t o = h.id.index;
    if (o >= ents.slot_count() || ents.team[o] != team) continue;
    for (const std::uint16_t c : covering) {
      if (hero_card_covers(cards_db, c, ents.card[o])) {
        h.superseded = true;
        break;
      }
    }
  }
  hero_units.push_back(HeroUnit{id, false, false, 0, 0, false});
}

}  // namespace kobrant
