#pragma once
// One due strike of a striking area: a shot at the unit with the most hitpoints, a buff on the
// toughest unit a selector ranks, or a buff by tier on every unit a selector finds.
#include <cstdint>
#include <span>
#include <vector>

#include "spell/step.hpp"

namespace kobrant::spell {

void strike(SpellPass& p, const Spell& sp, StrikesMotion& m, const StrikeDef& d);
void catch_strike(SpellPass& p, const Spell& sp, StrikesMotion& m, const StrikeDef& d, const SelectorDef& sel);
void laser(SpellPass& p, const Spell& sp, const StrikeDef& d, const SelectorDef& sel);

// The slots the selector admits around the point, by team_seq (ties in slot order).
void selector_candidates(World& w, Team team, const StrikeDef& d, const SelectorDef& sel, Vec2 at,
                         std::vector<std::uint32_t>& out);

// The first tier whose limit is at least the count; the list's length when none is.
std::size_t tier_of(std::span<const std::int32_t> limits, std::size_t n);

void strike_buff(World& w, CardRow card, std::int32_t level, EntityId target, std::int32_t time_ms, BuffRow buff,
                 bool reach_hidden);

}  // namespace kobrant::spell
