#pragma once
// Which effect block of a card a spell runs: the first one a cast takes, the block a chain
// reaches some steps below it, and the numbered areas of an evolution or an ability.
#include <cstdint>
#include <string>

#include "card/card_row.hpp"
#include "card/spell_def.hpp"

namespace kobrant {

struct AttachedArea;
struct CardDb;
struct CardDef;

// The card's first present effect block in cast order; null for a card with none.
const SpellDef* first_effect_block(const CardDef& card);

// The shape one chain step below `block` (an echo's follow-up, a pulsing area's or a fuse's
// child, a striking area's delivery); null when the shape has none.
const SpellShape* chain_child(const SpellShape& block);

// The shape `depth` chain steps below the card's first effect block; null when a step is missing.
const SpellShape* block_at_depth(const CardDef& card, std::uint8_t depth);

// Whether a block puts units down somewhere along its chain (a released spawn, a schedule, a
// copy); a summon's units come from the play instead.
bool block_releases_units(const SpellShape& block);
bool releases_units(const CardDef& card);

// A death spawn that is a death bomb: a spell that only a death leaves, with no units inside.
bool leaves_death_bomb(const CardDb& db, const CardDef& card);

// The unit's first spell block whose chain puts units down ("a death area", ...), empty when
// none does: those units come with the spawner passes.
std::string unit_spell_releasing_units(const CardDef& card);

// Selectors 255 to 251 read the evolution's attack area, impact area, the two fireworks areas
// and the freeze volley's area; 0 to 250 the card's ability areas. Null when absent.
const AttachedArea* effect_block(const CardDb& db, CardRow card, std::uint8_t selector);

}  // namespace kobrant
