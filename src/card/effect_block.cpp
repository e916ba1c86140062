/*
 * Locates the effect blocks a card runs and walks their chains. first_effect_block picks one
 * SpellDef from a fixed order of card, evolution and ability fields. chain_child steps one shape
 * down, and block_at_depth and block_releases_units repeat that step. The unit-release checks
 * build on that walk to tell units released by a spell from units a play or spawner puts down.
 * effect_block maps a one-byte selector onto an evolution area or an ability area.
 */
#include "card/effect_block.hpp"

#include "card/card_db.hpp"

namespace kobrant {

// The first present block wins, so a card with both a spell and a death area always yields the
// spell. Evolution blocks are tried only when all seven card blocks are empty.
const SpellDef* first_effect_block(const CardDef& c) {
  for (const std::optional<SpellDef>* b : {&c.spell, &c.death_area_effect, &c.deploy_projectile, &c.death_projectile,
                                           &c.deploy_area_effect, &c.spawn_area_effect, &c.projectile_area}) {
    if (*b) return &**b;
  }
  if (c.evo) {
    if (c.evo->barrage) return &c.evo->barrage->shot;
    if (c.evo->ghost) return &c.evo->ghost->strike;
    if (c.evo->fall) return &c.evo->fall->landing;
    if (c.evo->shield_blast) return &*c.evo->shield_blast;
  }
  if (c.idle_area) return &*c.idle_area;
  if (c.deploy_spawn_area) return &*c.deploy_spawn_area;
  if (c.ability) {
    if (const auto* slap = std::get_if<effect::Slap>(&c.ability->effect)) return &slap->landing;
  }
  return nullptr;
}

const SpellShape* chain_child(const SpellShape& block) {
  // Echo and fuse follow-ups are dereferenced unconditionally, while pulsing areas and strike
  // deliveries may lack a child.
  if (const auto* e = block.get<shape::Echo>()) return &*e->then;
  if (const auto* p = block.get<shape::PulsingAreaEffect>()) return p->child ? &**p->child : nullptr;
  if (const auto* f = block.get<shape::Fuse>()) return &*f->then;
  if (const auto* s = block.get<shape::Strikes>()) return s->def->delivery ? &**s->def->delivery : nullptr;
  return nullptr;
}

const SpellShape* block_at_depth(const CardDef& card, std::uint8_t depth) {
  const SpellDef* first = first_effect_block(card);
  if (first == nullptr) return nullptr;
  const SpellShape* at = &first->shape;
  // Depth 0 returns the first block itself. Depth 2 on a fuse whose follow-up has no child returns
  // null, and the loop stops at the first null.
  for (std::uint8_t d = 0; d < depth && at != nullptr; ++d) at = chain_child(*at);
  return at;
}

bool block_releases_units(const SpellShape& block) {
  for (const SpellShape* at = &block; at != nullptr; at = chain_child(*at)) {
    if (at->get<shape::ScheduledArea>() || at->get<shape::Clone>()) return true;
    // Both the pointer and the optional it points to must be set for a released spawn to count.
    if (const auto* spawn = released_spawn(*at); spawn && *spawn) return true;
  }
  return false;
}

bool releases_units(const CardDef& card) {
  const SpellDef* first = first_effect_block(card);
  return first != nullptr && block_releases_units(first->shape);
}

bool leaves_death_bomb(const CardDb& db, const CardDef& card) {
  if (!card.death_spawn) return false;
  const CardDef& bomb = db.card(card.death_spawn->unit);
  // The death spawn qualifies only as a summon-only card with a spell, no death spawn of its own,
  // and a spell chain that puts no units down.
  return bomb.summon_only && bomb.spell && !bomb.death_spawn && !block_releases_units(bomb.spell->shape);
}

std::string unit_spell_releasing_units(const CardDef& c) {
  // Scanned in this order, which differs from first_effect_block's order: a death area is reported
  // ahead of a death projectile.
  const std::pair<const std::optional<SpellDef>*, const char*> blocks[] = {
      {&c.death_area_effect, "a death area"},       {&c.death_projectile, "a death projectile"},
      {&c.spawn_area_effect, "a spawn area effect"}, {&c.deploy_projectile, "a deploy projectile"},
      {&c.deploy_area_effect, "a deploy area effect"}};
  for (const auto& [block, label] : blocks)
    if (*block && block_releases_units((*block)->shape)) return label;
  return {};
}

const AttachedArea* effect_block(const CardDb& db, CardRow card, std::uint8_t selector) {
  // An out-of-range card row gives null rather than indexing past the table.
  if (card >= db.cards.size()) return nullptr;
  const CardDef& c = db.cards[card];
  if (selector >= 251) {
    if (!c.evo) return nullptr;
    const EvoDef& e = *c.evo;
    switch (selector) {
      case 255: return e.attack_area ? &e.attack_area->area : nullptr;
      case 254: return e.impact_area ? &*e.impact_area : nullptr;
      case 253: return e.fireworks ? &e.fireworks->big : nullptr;
      case 252: return e.fireworks ? &e.fireworks->small : nullptr;
      // Only 251 reaches this branch, since the uint8 selector is at most 255.
      default: return e.freeze_volley ? &e.freeze_volley->area : nullptr;
    }
  }
  if (!c.ability) return nullptr;
  if (const auto* areas = std::get_if<effect::Areas>(&c.ability->effect))
    return selector < areas->areas.size() ? &areas->areas[selector] : nullptr;
  // A spin chain has one area, so only selector 0 finds it.
  if (const auto* spin = std::get_if<effect::SpinChain>(&c.ability->effect)) return selector == 0 ? &spin->area : nullptr;
  return nullptr;
}

}  // namespace kobrant
