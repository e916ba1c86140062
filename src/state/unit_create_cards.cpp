/*
 * Builds and queries the battle's per-row card summary. core_cards_of walks the loaded database
 * once and copies each card's battle facts into a CoreCard at the same row. It then runs later
 * passes that mark ghost-pair, evolved and hero rows, record refusal reasons and copy the name
 * index. It keeps the database, so the level lookups forward to it. Without a database, as with a
 * summary filled through push, level_multiplier works from each card's own bounds, table and
 * ladder, and check_levels_in checks only the card itself.
 */
#include "state/unit_create_cards.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "card/loader_rules.hpp"
#include "card/unit_links.hpp"
#include "fixed/checked.hpp"
#include "state/records_text.hpp"

namespace kobrant {

// The new row is the current size, so rows follow insertion order, and checked_cast stops a table
// past the uint16 range from wrapping. emplace leaves an existing name alone, so after a repeated
// name row_of still finds the earlier card while both rows stay in cards.
std::uint16_t CoreCards::push(CoreCard card) {
  const auto row = checked_cast<std::uint16_t>(cards.size());
  names.emplace(card.name, row);
  cards.push_back(std::move(card));
  return row;
}

// An unknown name gives nullopt rather than failing the way card() does on a bad row.
std::optional<std::uint16_t> CoreCards::row_of(std::string_view name) const {
  const auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

void CoreCards::row_outside() { internal_failure("card row outside the card table"); }

// The card's own mechanic is checked before any of its units'. puts_down already lists every row
// however deep, so a flat loop covers them. Example: a card with none of its own, whose second
// unit has a trail every 0 ms, yields "its <unit name>: a spear trail every 0 ms".
std::string CoreCards::unbuilt_within(std::uint16_t row) const {
  const CoreCard& c = card(row);
  if (!c.unbuilt.empty()) return c.unbuilt;
  for (const std::uint16_t r : c.puts_down) {
    const CoreCard& unit = card(r);
    if (!unit.unbuilt.empty()) return fmt("its {}: {}", unit.name, unit.unbuilt);
  }
  return {};
}

// With a database the lookup is forwarded whole. Otherwise the unified level is shifted by
// relative_level and must land in 1..level_count. It is then indexed from the base level, into the
// card's level_table if it has one, else into 100 at the base followed by the rarity ladder.
std::expected<std::int32_t, std::string> CoreCards::level_multiplier(std::uint16_t row, std::int32_t level) const {
  if (db) return kobrant::level_multiplier(*db, row, level);
  const CoreCard& c = card(row);
  const std::int32_t local = checked_sub(level, c.relative_level);
  if (local < 1 || local > c.level_count)
    return std::unexpected(fmt("{} ({}) has no level {} (local {}, valid 1..={})", c.name, c.rarity, level,
                                       local, c.level_count));
  // Without an explicit base, the first local level is the base. Example: relative_level 2, no
  // level_base, level 5 gives local 3 (within 1..16), base 3 and index 2, so with no table the
  // answer is ladder[1].
  const std::int32_t base = c.level_base ? *c.level_base : checked_add(c.relative_level, 1);
  const std::int32_t index = checked_sub(level, base);
  if (index < 0) return std::unexpected(fmt("{}: level {} is below its base level {}", c.name, level, base));
  const auto too_short = [&] {
    return std::unexpected(fmt("{}: multiplier table too short for level {} (base {})", c.name, level, base));
  };
  if (c.level_table) {
    if (static_cast<std::size_t>(index) >= c.level_table->size()) return too_short();
    return (*c.level_table)[static_cast<std::size_t>(index)];
  }
  // On the ladder path the base level itself is 100 percent, which is why ladder index 0 belongs
  // to the level above the base.
  if (index == 0) return 100;
  if (static_cast<std::size_t>(index - 1) >= c.ladder.size()) return too_short();
  return c.ladder[static_cast<std::size_t>(index - 1)];
}

// The database check follows the units the card puts down and takes a visited list, started empty
// on each call. By hand, only the card's own multiplier is looked up and its value is dropped.
std::expected<void, std::string> CoreCards::check_levels_in(std::uint16_t row, std::int32_t level) const {
  if (db) {
    std::vector<std::pair<CardRow, std::int32_t>> visited;
    return kobrant::check_levels_in(*db, row, level, visited);
  }
  auto m = level_multiplier(row, level);
  if (!m) return std::unexpected(std::move(m.error()));
  return {};
}

namespace {

// The first mechanic of the card that the battle core would have to run and cannot.
std::string unbuilt_mechanic(const CardDef& c) {
  // Only an evolution's spear is examined here. Every other card returns empty, which
  // unbuilt_within reads as playable.
  if (c.evo && c.evo->spear) {
    // The trail drops one area per interval: an interval under 1 ms would drop them for ever,
    // and the drops cast the card's own landing area.
    if (c.evo->spear->trail_every_ms < 1) return fmt("a spear trail every {} ms", c.evo->spear->trail_every_ms);
    if (!c.projectile_area) return "a spear trail with no landing area to drop";
  }
  return {};
}

bool gives_champion_button(const CardDef& c) {
  if (!c.ability) return false;
  return std::visit(
      [](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        return std::is_same_v<E, effect::DashChain> || std::is_same_v<E, effect::Deflect> ||
               std::is_same_v<E, effect::SelfBuff> || std::is_same_v<E, effect::WarpBack> ||
               std::is_same_v<E, effect::LaneSwitch> || std::is_same_v<E, effect::SoulSummon> ||
               std::is_same_v<E, effect::Guard> || std::is_same_v<E, effect::Tether>;
      },
      c.ability->effect);
}

}  // namespace

// Each database card is pushed in order, so output row r mirrors database row r. The later passes
// index out->cards by database rows and depend on that.
std::shared_ptr<const CoreCards> core_cards_of(std::shared_ptr<const CardDb> db) {
  auto out = std::make_shared<CoreCards>();
  for (std::size_t r = 0; r < db->cards.size(); ++r) {
    const CardDef& c = db->cards[r];
    CoreCard k;
    k.name = c.name;
    // Any kind other than spell or building becomes a troop.
    k.kind = c.kind == CardKind::Spell      ? CoreCardKind::Spell
             : c.kind == CardKind::Building ? CoreCardKind::Building
                                            : CoreCardKind::Troop;
    k.rarity = c.rarity;
    k.level_table = c.level_table;
    k.level_base = c.level_base;
    k.hitpoints = c.hitpoints;
    k.damage = c.damage;
    k.shield_hitpoints = c.shield_hitpoints;
    k.death_damage = c.death_damage;
    k.collision_radius = c.collision_radius;
    k.mass = c.mass;
    k.speed = c.speed;
    k.stop_movement_after_ms = c.stop_movement_after_ms;
    k.wait_ms = c.wait_ms;
    k.deploy_time_ms = c.deploy_time_ms;
    k.flying_height = c.flying_height;
    k.lifetime_ms = c.lifetime_ms;
    k.load_time_ms = c.load_time_ms;
    k.load_first_hit = c.load_first_hit;
    k.starts_visible = c.starts_visible;
    k.summon_only = c.summon_only;
    k.omit_from_starting_hand = c.omit_from_starting_hand;
    k.ignore_resurrect = c.ignore_resurrect;
    k.no_deploy_size = c.no_deploy_size;
    if (c.mana) {
      k.mana = CoreMana{c.mana->on_death, c.mana->on_death_for_opponent, std::nullopt};
      if (c.mana->collect) k.mana->generate_time_ms = c.mana->collect->second;
    }
    // A pathfinding spawn supplies both speed and morph, while a lane-switch ability supplies only
    // the speed. With neither, tunnel_speed stays 0.
    k.spawn_pathfind = c.spawn_pathfind.has_value();
    if (c.spawn_pathfind) {
      k.tunnel_speed = c.spawn_pathfind->speed;
      k.morph = c.spawn_pathfind->morph;
    } else if (const auto* lane = c.ability ? std::get_if<effect::LaneSwitch>(&c.ability->effect) : nullptr) {
      // A champion that switches lanes travels under ground at its switch's pace.
      k.tunnel_speed = lane->speed;
    }
    k.drill = c.evo && c.evo->drill;
    k.fall = c.evo && c.evo->fall;
    k.ring_on_start = c.evo && c.evo->ring && c.evo->ring->on_start;
    if (c.hide) {
      k.hide_up_time_ms = c.hide->up_time_ms;
      k.hide_time_ms = c.hide->hide_time_ms;
    }
    if (c.spawner)
      k.spawner = CoreSpawner{c.spawner->start_time_ms, c.spawner->pause_time_ms,
                              c.spawner->source == SpawnSource::ActionInterval};
    k.attach = c.attach.has_value();
    if (c.attach) {
      k.attach_on_arc = c.attach->radius.has_value();
      k.rider = CoreCard::Rider{c.attach->unit, c.attach->number};
    }
    if (c.life_state) k.life_state_action_delay_ms = c.life_state->action_delay_ms;
    k.champion = gives_champion_button(c);
    // soul_cap is the limit less the base, and checked_sub fails rather than wrapping.
    if (c.ability) {
      if (const auto* soul = std::get_if<effect::SoulSummon>(&c.ability->effect))
        k.soul_cap = checked_sub(soul->limit, soul->base);
    }
    k.unbuilt = unbuilt_mechanic(c);
    k.puts_down = rows_put_down(*db, static_cast<CardRow>(r));
    out->cards.push_back(std::move(k));
  }
  // Ghost pairs are marked only after every row exists, since a pair may name a later row. Unit
  // rows outside the table are skipped.
  for (const CardDef& c : db->cards) {
    if (!c.evo || !c.evo->ghost) continue;
    for (const PairUnit& u : c.evo->ghost->pair)
      if (u.unit < out->cards.size()) out->cards[u.unit].ghost_pair = true;
  }
  // Each evolved row is flagged, and its base, when form_of names one, records the evolved row. If
  // two evolved rows share a base, the later one in evolved_rows is kept.
  for (const CardRow r : db->evolved_rows) {
    CoreCard& evolved = out->cards.at(r);
    evolved.is_evolved_form = true;
    if (const auto& base = db->cards.at(r).form_of) out->cards.at(*base).evolution = r;
  }
  for (const auto& [base, hero] : db->hero_form_index) {
    out->cards.at(hero).is_hero_form = true;
    out->cards.at(base).hero_form = hero;
  }
  // The reasons the table refused a card's forms; the first refused row of a card speaks.
  for (const auto& [base, reason] : db->refused_evolution_bases) {
    // Base names the database cannot find are passed over.
    if (const auto row = db->find(base); row && out->cards.at(*row).evolution_refusal.empty())
      out->cards.at(*row).evolution_refusal = reason;
  }
  for (CoreCard& card : out->cards) {
    // Every row is looked up by name among the refused hero forms, and a match's second element is
    // the reason kept.
    if (const Refusal* hero = hero_row_of(db->refused_hero_forms, card.name)) card.hero_form_refusal = hero->second;
  }
  // The name index is copied from the database rather than built through push, so it matches the
  // database's own lookups.
  for (const auto& [name, row] : db->names) out->names.emplace(name, row);
  // Only the first clone flag is read, and an unset flag counts as false.
  out->clone_preserve_shield = db->globals.clone_flags[0].value_or(false);
  // The database is moved in last, after every read through db above. From here on, the level
  // lookups forward to it.
  out->db = std::move(db);
  return out;
}

// Returns a fresh vector on each call. Entry 0 is the percent one level above the base, following
// the ladder indexing in level_multiplier.
std::vector<std::int32_t> core_common_ladder() {
  return {110, 121, 133, 146, 160, 176, 193, 212, 233, 256, 281, 309, 339, 372, 409};
}

}  // namespace kobrant
