/*
 * Finds, for a loaded card definition, every other card row it can put down and every buff row it
 * can hang. Shape chains are walked without recursion. scheduled_entries_of follows Echo, Fuse,
 * pulsing and strike links to a ScheduledArea. walk_effect gathers hit, hold and selector buffs
 * along the same links. buffs_of feeds units_of, which lists each unit link in Kind order.
 * rows_put_down applies units_of plus the ability and evolution rows over a depth-first walk of
 * the card database, visiting each row once.
 */
#include "card/unit_links.hpp"

#include <algorithm>
#include <array>

#include "card/card_db.hpp"

namespace kobrant {

// Each Kind's phrase sits at that kind's enum position: 17 entries for 17 kinds. at() throws
// std::out_of_range for a value past the end.
const char* link_phrase(UnitLink::Kind kind) {
  static constexpr std::array<const char*, 17> kPhrases = {
      "a spell release",          "a periodic spawner",     "a death spawn",          "a second summon",
      "a death projectile",       "a spell summon",         "a life-state controller", "an underground morph",
      "an attached rider",        "a summon member",        "a variant form",         "a buff's death spawn",
      "a transformation",         "a scheduled spawn",      "a hero ability's unit",  "an evolved form's unit",
      "a deploy spawn area's unit"};
  return kPhrases.at(kind);
}

// Each step moves one link down the chain. The walk stops at the first ScheduledArea, at a missing
// pulsing child or strike delivery, or at any other shape; the last three give null.
std::vector<ScheduledSpawn>* scheduled_entries_of(SpellShape& shape) {
  SpellShape* s = &shape;
  for (;;) {
    if (auto* a = s->get<shape::ScheduledArea>()) return &a->schedule;
    if (auto* e = s->get<shape::Echo>()) {
      s = &*e->then;
    } else if (auto* p = s->get<shape::PulsingAreaEffect>()) {
      if (!p->child) return nullptr;
      s = &**p->child;
    } else if (auto* f = s->get<shape::Fuse>()) {
      s = &*f->then;
    } else if (auto* st = s->get<shape::Strikes>()) {
      if (!st->def->delivery) return nullptr;
      s = &**st->def->delivery;
    } else {
      return nullptr;
    }
  }
}

// Shares the walk with the mutable overload, and the returned pointer converts to const, so a
// const shape yields the same schedule.
const std::vector<ScheduledSpawn>* scheduled_entries_of(const SpellShape& shape) {
  return scheduled_entries_of(const_cast<SpellShape&>(shape));
}

namespace {

// The linear search keeps rows unique in first-met order; a row met twice stays at its first
// position.
void add_buff(std::vector<BuffRow>& out, BuffRow b) {
  if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
}
// An absent application adds nothing.
void add_buff(std::vector<BuffRow>& out, const std::optional<BuffApply>& b) {
  if (b) add_buff(out, b->buff);
}
// Both hit slots are read, buff first and then buff2.
void add_hit(std::vector<BuffRow>& out, const SpellHit& hit) {
  add_buff(out, hit.buff);
  add_buff(out, hit.buff2);
}

// Walks a shape and its successors in a loop. Shapes that lead on set next; every other shape
// leaves it null, which ends the loop after that shape's own buffs are added. Example: a Fuse
// whose then is an AreaEffect adds nothing for the Fuse, then adds the area's hit buffs, then
// stops.
void walk_effect(std::vector<BuffRow>& out, const SpellShape& start) {
  const SpellShape* s = &start;
  while (s) {
    const SpellShape* next = nullptr;
    if (auto* p = s->get<shape::Projectile>()) {
      if (p->hit) add_hit(out, *p->hit);
    } else if (auto* a = s->get<shape::AreaEffect>()) {
      add_hit(out, a->hit);
    } else if (auto* e = s->get<shape::Echo>()) {
      add_hit(out, e->hit);
      next = &*e->then;
    } else if (auto* pa = s->get<shape::PulsingAreaEffect>()) {
      add_hit(out, pa->hit);
      if (pa->child) next = &**pa->child;
    } else if (auto* r = s->get<shape::Rolling>()) {
      add_hit(out, r->hit);
    } else if (auto* c = s->get<shape::CaptureRoll>()) {
      add_hit(out, c->def->hit);
      // A capture roll contributes its hit buffs, then its hold buff, then its release buff.
      add_buff(out, c->def->hold);
      add_buff(out, c->def->release.buff);
    } else if (auto* st = s->get<shape::Strikes>()) {
      add_hit(out, st->def->hit);
      // A selector adds each of its listed buffs after the strike's own hit buffs and before the
      // delivery shape is followed.
      if (st->def->selector)
        for (const auto& b : (*st->def->selector)->buffs) add_buff(out, b.buff);
      if (st->def->delivery) next = &**st->def->delivery;
    } else if (auto* cl = s->get<shape::Clone>()) {
      add_hit(out, cl->hit);
      add_buff(out, cl->hold.buff);
    } else if (auto* f = s->get<shape::Fuse>()) {
      next = &*f->then;
    }
    s = next;
  }
}

}  // namespace

// Rows come in this order: attack buff, reflect buff, parry stun buff, then each present effect in
// the listed order, then the idle buff's own row. Duplicates keep their first place.
std::vector<BuffRow> buffs_of(const CardDef& card) {
  std::vector<BuffRow> out;
  add_buff(out, card.attack_buff);
  if (card.reflect) add_buff(out, card.reflect->buff);
  if (card.parry) add_buff(out, card.parry->stun.buff);
  // Absent effects are skipped; each present effect is walked from its top shape.
  for (const auto* effect : {&card.spell, &card.death_area_effect, &card.deploy_projectile, &card.death_projectile,
                             &card.deploy_area_effect, &card.spawn_area_effect, &card.projectile_area,
                             &card.idle_area})
    if (*effect) walk_effect(out, (*effect)->shape);
  if (card.idle_buff && card.idle_buff->own) add_buff(out, *card.idle_buff->own);
  return out;
}

// Links are appended in the order of UnitLink::Kind and are not deduplicated, so one unit row can
// appear under several kinds, or several times under one kind.
std::vector<UnitLink> units_of(const CardDb& db, CardRow row) {
  const CardDef& c = db.card(row);
  std::vector<UnitLink> out;
  // index defaults to 0 for single links. level_index is passed only by the spell release and
  // death projectile links.
  auto add = [&](UnitLink::Kind k, CardRow unit, std::uint8_t index = 0,
                 std::optional<std::int32_t> level_index = std::nullopt) {
    out.push_back(UnitLink{k, index, unit, level_index});
  };
  // A link is added only when the spell shape yields a released spawn and that spawn is present.
  if (c.spell)
    if (auto* spawn = released_spawn(c.spell->shape); spawn && *spawn)
      add(UnitLink::SpellRelease, (*spawn)->unit, 0, (*spawn)->level_index);
  if (c.spawner) add(UnitLink::PeriodicSpawner, c.spawner->unit);
  if (c.death_spawn) add(UnitLink::DeathSpawn, c.death_spawn->unit);
  if (c.formation.second_summon) add(UnitLink::SecondSummon, c.formation.second_summon->unit);
  if (c.death_projectile)
    if (auto* p = c.death_projectile->shape.get<shape::Projectile>(); p && p->spawn)
      add(UnitLink::DeathProjectile, p->spawn->unit, 0, p->spawn->level_index);
  if (c.spell)
    if (auto* s = c.spell->shape.get<shape::Summon>()) add(UnitLink::SpellSummon, s->unit);
  if (c.life_state) add(UnitLink::LifeState, c.life_state->unit);
  if (c.spawn_pathfind && c.spawn_pathfind->morph) add(UnitLink::UndergroundMorph, *c.spawn_pathfind->morph);
  if (c.attach) add(UnitLink::AttachedRider, c.attach->unit);
  if (c.summon_members)
    for (std::size_t i = 0; i < c.summon_members->size(); ++i)
      add(UnitLink::SummonMember, (*c.summon_members)[i].unit, static_cast<std::uint8_t>(i));
  if (c.spell)
    if (auto* v = c.spell->shape.get<shape::Variant>())
      for (std::size_t i = 0; i < v->options.size(); ++i)
        add(UnitLink::VariantForm, v->options[i].card, static_cast<std::uint8_t>(i));
  // Buff rows past the end of db.buffs are skipped, so a buff row the table does not hold adds no
  // death-spawn link.
  for (BuffRow b : buffs_of(c))
    if (b < db.buffs.size() && db.buffs[b].death_spawn) add(UnitLink::BuffDeathSpawn, db.buffs[b].death_spawn->unit);
  if (c.transform_at_hp) add(UnitLink::Transformation, c.transform_at_hp->unit);
  // Each of these three effects numbers its schedule entries from 0 on its own. A spell and a
  // death area that both have schedules therefore both yield an index 0.
  for (const auto* effect : {&c.spell, &c.death_area_effect, &c.projectile_area})
    if (*effect)
      if (auto* sched = scheduled_entries_of((*effect)->shape))
        for (std::size_t i = 0; i < sched->size(); ++i)
          add(UnitLink::ScheduledSpawn, (*sched)[i].unit, static_cast<std::uint8_t>(i));
  if (c.ability) {
    // Effects that name no unit fall through every branch and add nothing. FlagSpawns adds its
    // flag before each of its spawns in order. Dismount and TombMonster each add two rows in the
    // written order.
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, effect::SpawnAhead> || std::is_same_v<E, effect::Throw> ||
                        std::is_same_v<E, effect::GroundToAir> || std::is_same_v<E, effect::Siege> ||
                        std::is_same_v<E, effect::Guard> || std::is_same_v<E, effect::SoulSummon> ||
                        std::is_same_v<E, effect::Tether> || std::is_same_v<E, effect::ReRoll>) {
            add(UnitLink::HeroAbility, e.unit);
          } else if constexpr (std::is_same_v<E, effect::DecoyWarp>) {
            add(UnitLink::HeroAbility, e.decoy);
          } else if constexpr (std::is_same_v<E, effect::LaneSwitch>) {
            add(UnitLink::HeroAbility, e.bomb);
          } else if constexpr (std::is_same_v<E, effect::FlagSpawns>) {
            add(UnitLink::HeroAbility, e.flag);
            for (const auto& s : e.spawns) add(UnitLink::HeroAbility, s.unit);
          } else if constexpr (std::is_same_v<E, effect::Dismount>) {
            add(UnitLink::HeroAbility, e.walker);
            add(UnitLink::HeroAbility, e.mount);
          } else if constexpr (std::is_same_v<E, effect::TombMonster>) {
            add(UnitLink::HeroAbility, e.passive);
            add(UnitLink::HeroAbility, e.active);
          }
        },
        c.ability->effect);
  }
  if (c.evo) {
    const EvoDef& e = *c.evo;
    // The two ghost slots use their slot number as the index. For an army, the general is index 0
    // and the spectral unit is index 1.
    if (e.ghost)
      for (std::uint8_t slot = 0; slot < 2; ++slot) add(UnitLink::EvolvedForm, e.ghost->pair[slot].unit, slot);
    if (e.army) {
      add(UnitLink::EvolvedForm, e.army->general.unit, 0);
      add(UnitLink::EvolvedForm, e.army->spectral.unit, 1);
    }
    if (e.barrel) add(UnitLink::EvolvedForm, e.barrel->extra.unit, 0);
    if (e.shot_spawn) add(UnitLink::EvolvedForm, e.shot_spawn->unit.unit, 0);
    if (e.fall) add(UnitLink::EvolvedForm, e.fall->grounded.unit, 0);
    if (e.rage_ghost) add(UnitLink::EvolvedForm, e.rage_ghost->ghost.unit, 0);
  }
  // Deploy spawn area entries are numbered from 0, like the schedules above, but under their own
  // kind.
  if (c.deploy_spawn_area)
    if (auto* sched = scheduled_entries_of(c.deploy_spawn_area->shape))
      for (std::size_t i = 0; i < sched->size(); ++i)
        add(UnitLink::DeploySpawnArea, (*sched)[i].unit, static_cast<std::uint8_t>(i));
  return out;
}

namespace {

// The rows a card names beyond its unit links: the ones its ability and evolution runs lay by
// themselves.
void add_run_rows(const CardDef& c, std::vector<CardRow>& out) {
  if (c.ability) {
    // These rows get no UnitLink, so they appear in rows_put_down but never in units_of.
    if (const auto* r = std::get_if<effect::ReRoll>(&c.ability->effect)) out.push_back(r->log);
    if (const auto* f = std::get_if<effect::FlagSpawns>(&c.ability->effect))
      out.insert(out.end(), f->group.begin(), f->group.end());
  }
  if (c.evo) {
    if (c.evo->furnace) out.push_back(c.evo->furnace->spirit);
    if (c.evo->drill) out.push_back(c.evo->drill->goblin);
    if (c.evo->cloned_as) out.push_back(*c.evo->cloned_as);
  }
}

}  // namespace

// Depth-first over an explicit stack. The start row is marked seen but never output, so a link
// back to it ends there. Example: A links B then C, and B links D; the pops go A, B, D, C, and the
// result is B, D, C.
std::vector<CardRow> rows_put_down(const CardDb& db, CardRow card) {
  std::vector<CardRow> out;
  // seen is sized to the card table, which is why an out-of-range row must be rejected before seen
  // is indexed.
  std::vector<bool> seen(db.cards.size(), false);
  std::vector<CardRow> stack{card};
  // Reused across rows, so each row's children are gathered without a fresh vector.
  std::vector<CardRow> next;
  while (!stack.empty()) {
    const CardRow row = stack.back();
    stack.pop_back();
    // Rows a loaded table never filled in stay unresolved; they put nothing down.
    if (row >= db.cards.size() || seen[row]) continue;
    seen[row] = true;
    if (row != card) out.push_back(row);
    next.clear();
    for (const UnitLink& link : units_of(db, row)) next.push_back(link.unit);
    add_run_rows(db.card(row), next);
    // Children are pushed in reverse so that the first link is popped first, which keeps link
    // order in the output.
    stack.insert(stack.end(), next.rbegin(), next.rend());
  }
  return out;
}

}  // namespace kobrant
