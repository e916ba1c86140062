/*
 * Turns a card's level into a multiplier, taken from its rarity row or from its own table. Also
 * works out the levels at which a card's spawned, released and summoned units run. check_levels
 * walks a card and every unit reachable from it, each at its derived level. It stops with a
 * message at the first level that has no multiplier or the first unit that is unresolved.
 */
#include "card/level.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "cardtable/text.hpp"
#include "card/unit_links.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

namespace {

// Searches linearly by name and gives nullptr when no rarity matches. Each caller turns that into
// an unknown-rarity error.
const RarityRow* rarity_row(const CardDb& db, const std::string& name) {
  for (const auto& r : db.rarities)
    if (r.name == name) return &r;
  return nullptr;
}

std::string unknown_rarity(const CardDef& c) { return c.name + ": unknown rarity"; }

}  // namespace

// Checks the level against the rarity's window (local level 1..=level_count), then indexes from
// the card's base level. A card's own level_table is read directly. Otherwise index 0 gives 100
// and index n gives ladder[n-1]. For example, with relative_level 2, level_count 14 and no
// level_base: level 5 gives local 3, base 3 and index 2, so ladder[1]. Level 3 gives 100.
std::expected<std::int32_t, std::string> level_multiplier(const CardDb& db, CardRow row, std::int32_t level) {
  const CardDef& c = db.card(row);
  const RarityRow* r = rarity_row(db, c.rarity);
  if (!r) return std::unexpected(unknown_rarity(c));
  // In 64 bits: a caller may ask for any 32-bit level, and the answer is a refusal, not an overflow.
  const std::int64_t local = std::int64_t{level} - r->relative_level;
  if (local < 1 || local > r->level_count)
    return std::unexpected(
        text::fmt("{} ({}) has no level {} (local {}, valid 1..={})", c.name, c.rarity, level, local, r->level_count));
  // A level_base above the rarity's first level makes lower levels fail here even though they lie
  // inside the window.
  const std::int64_t base = c.level_base ? std::int64_t{*c.level_base} : std::int64_t{r->relative_level} + 1;
  const std::int64_t index = std::int64_t{level} - base;
  if (index < 0) return std::unexpected(text::fmt("{}: level {} is below its base level {}", c.name, level, base));
  auto too_short = [&] {
    return std::unexpected(text::fmt("{}: multiplier table too short for level {} (base {})", c.name, level, base));
  };
  const auto i = static_cast<std::size_t>(index);
  if (c.level_table) {
    if (i >= c.level_table->size()) return too_short();
    return (*c.level_table)[i];
  }
  if (i == 0) return 100;
  if (i - 1 >= r->ladder.size()) return too_short();
  return r->ladder[i - 1];
}

// With level_index, the level moves from the owner's rarity scale to the unit's: level minus the
// owner's relative_level, plus level_index, plus the unit's relative_level, e.g. 5 − 2 + 1 + 0 =
// 4. Without level_index the unit runs at the owner's level. Either way the level is returned only
// if the unit has a multiplier at it.
std::expected<std::int32_t, std::string> unit_level(const CardDb& db, CardRow owner, CardRow unit,
                                                    std::optional<std::int32_t> level_index, std::int32_t level) {
  const CardDef& o = db.card(owner);
  if (unit == kUnresolved)
    return std::unexpected(o.name + ": spawned unit unresolved (the card was rejected after its push)");
  std::int32_t unit_lvl = level;
  if (level_index) {
    const RarityRow* ro = rarity_row(db, o.rarity);
    if (!ro) return std::unexpected(unknown_rarity(o));
    const CardDef& u = db.card(unit);
    const RarityRow* ru = rarity_row(db, u.rarity);
    if (!ru) return std::unexpected(unknown_rarity(u));
    unit_lvl = checked_add(checked_add(checked_sub(level, ro->relative_level), *level_index), ru->relative_level);
  }
  // Only the check matters here, and the multiplier itself is discarded.
  if (auto m = level_multiplier(db, unit, unit_lvl); !m) return std::unexpected(m.error());
  return unit_lvl;
}

std::expected<std::int32_t, std::string> release_level(const CardDb& db, CardRow row, std::int32_t level) {
  const CardDef& c = db.card(row);
  // The spell wins; the death projectile is used only when the card has no spell.
  const std::optional<SpellDef>& effect = c.spell ? c.spell : c.death_projectile;
  if (effect)
    if (auto* spawn = released_spawn(effect->shape); spawn && *spawn)
      return unit_level(db, row, (*spawn)->unit, (*spawn)->level_index, level);
  return std::unexpected(c.name + " releases no units");
}

// A summoned unit gets no level_index, so it runs at the summoning card's own level.
std::expected<std::int32_t, std::string> summon_level(const CardDb& db, CardRow row, std::int32_t level) {
  const CardDef& c = db.card(row);
  if (c.spell)
    if (auto* s = c.spell->shape.get<shape::Summon>()) return unit_level(db, row, s->unit, std::nullopt, level);
  return std::unexpected(c.name + " summons no unit");
}

std::expected<void, std::string> check_levels(const CardDb& db, CardRow card, std::int32_t level) {
  std::vector<std::pair<CardRow, std::int32_t>> visited;
  return check_levels_in(db, card, level, visited);
}

// visited holds the (card, level) pairs already checked. A card reached along several paths, or
// through a cycle, is therefore checked once per level, and the recursion ends.
std::expected<void, std::string> check_levels_in(const CardDb& db, CardRow card, std::int32_t level,
                                                 std::vector<std::pair<CardRow, std::int32_t>>& visited) {
  const std::pair<CardRow, std::int32_t> key{card, level};
  if (std::find(visited.begin(), visited.end(), key) != visited.end()) return {};
  visited.push_back(key);
  if (auto m = level_multiplier(db, card, level); !m) return std::unexpected(m.error());
  for (const UnitLink& link : units_of(db, card)) {
    std::int32_t unit_lvl = level;
    // A released unit takes its level from the card's spell or death projectile through
    // release_level, not from the link's level_index.
    if (link.kind == UnitLink::SpellRelease) {
      auto l = release_level(db, card, level);
      if (!l) return std::unexpected(l.error());
      unit_lvl = *l;
    } else if (link.kind == UnitLink::VariantForm) {
      if (link.unit == kUnresolved)
        return std::unexpected(db.card(card).name + ": variant form unresolved (the card was rejected after its push)");
    } else {
      auto l = unit_level(db, card, link.unit, link.level_index, level);
      if (!l) return std::unexpected(l.error());
      unit_lvl = *l;
    }
    if (auto r = check_levels_in(db, link.unit, unit_lvl, visited); !r) return r;
  }
  return {};
}

}  // namespace kobrant
