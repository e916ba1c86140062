#pragma once
// Making spell records from the card table: a card's cast, the records of one effect block
// (with its chain children), an area a unit carries, and the tick count of a delay.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "arena/arena.hpp"
#include "calib/calib.hpp"
#include "card/card_row.hpp"
#include "card/spell_def.hpp"
#include "state/records_spell.hpp"

namespace kobrant {

struct CardDb;

namespace spell {

// The centre of the side's king block, where its projectile spells leave from.
Vec2 launch_point(const Arena& arena, Team team);

// Appends the records of the card's first effect block cast at `at`; on a refusal nothing is
// appended.
std::expected<void, std::string> cast(const CardDb& db, const Calib& calib, const Arena& arena, Team team,
                                      CardRow card, std::int32_t level, Vec2 at, std::uint32_t tick,
                                      std::vector<Spell>& out);

// Appends the records of one block at chain depth `depth` and, after them, its chain children.
// Without an arena a projectile or capture roll has no launch point and is refused.
std::expected<void, std::string> objects_for(const CardDb& db, const Calib& calib, const Arena* arena, Team team,
                                             CardRow card, std::int32_t level, std::uint8_t depth,
                                             const SpellShape& block, Vec2 at, std::uint32_t tick,
                                             std::vector<Spell>& out);

// The area `part` of the card, carried by `parent`, `elapsed_ms` already run.
std::expected<Spell, std::string> attached_spell(const CardDb& db, std::int32_t elapsed_ms, BuffPulseAmount law,
                                                 Team team, CardRow card, std::int32_t level, EntityId parent,
                                                 Vec2 at, std::uint8_t part);

// (whole ticks, remainder) of a delay under the rounding.
std::pair<std::int32_t, std::int32_t> delay_ticks(std::int32_t tick_ms, SubTickDelayRounding rounding,
                                                   std::int32_t ms);

}  // namespace spell
}  // namespace kobrant
