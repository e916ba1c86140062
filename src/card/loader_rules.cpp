/*
 * Implements the shared loader tests declared in loader_rules.hpp. Most of them take card data
 * that has already been parsed and answer with a yes or no, a pointer into the caller's vectors,
 * or a text that names why a row is refused. Pointers from hero_row_of, found_card and shape_leaf
 * point into data the caller owns. They stay valid only while that data is unchanged. Each refusal
 * text is built with text::fmt.
 */
#include "card/loader_rules.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "cardtable/text.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"

namespace kobrant {

std::optional<std::string> rider_shape(const CardDef& rider, bool other_things, std::string_view row_name) {
  // Every rider refusal is prefixed with "units.<row_name>", so the message names the row that
  // carried the rider.
  auto refuse = [&](const std::string& phrase) {
    return text::fmt("units.{}: an attached rider that {} is not simulated", row_name, phrase);
  };
  // The checks run in order and the first one that fails gives the message, so a building that
  // also charges reports only "is a building".
  if (rider.kind != CardKind::Troop) return refuse("is a building");
  if (other_things || rider.death_damage > 0)
    return refuse(
        "leaves something on the board of its own besides its dismount (a spawn, an area, a projectile or a death blow)");
  // A death spawn of exactly one unit is the one thing a rider may leave. A count of 0 is refused
  // here as well, and so is a count of 3.
  if (rider.death_spawn && rider.death_spawn->count != 1)
    return refuse(text::fmt("leaves {} units where it dies", rider.death_spawn->count));
  if (rider.charge || rider.jump || rider.dash || rider.special)
    return refuse("moves on its own (a charge, a leap, a dash or a hook)");
  if (rider.kamikaze) return refuse("dies on its own hit");
  return std::nullopt;
}

std::optional<std::vector<std::int32_t>> positive_list(const std::optional<std::vector<std::int32_t>>& list) {
  // An empty list is treated as absent, and a single entry below 1 drops the whole list. For
  // example, {3, 0, 2} gives nothing.
  if (!list || list->empty()) return std::nullopt;
  for (auto v : *list)
    if (v < 1) return std::nullopt;
  return list;
}

const Refusal* hero_row_of(const std::vector<Refusal>& refused_hero_forms, std::string_view card_name) {
  // The label for "knight" is "knight_hero". If two entries share a label, the first one wins.
  const std::string label = std::string(card_name) + "_hero";
  for (const auto& entry : refused_hero_forms)
    if (entry.first == label) return &entry;
  return nullptr;
}

std::optional<std::string> name_or_default(const std::optional<std::string>& name,
                                           const std::optional<std::string>& fallback) {
  // The fallback is used only when the name is absent, so a present empty string is kept.
  return name ? name : fallback;
}

namespace {
const CardDef* found_card(std::optional<CardRow> found, const std::vector<CardDef>& cards) {
  if (!found) return nullptr;
  // An absent lookup gives null. A row index past the loaded cards is an internal failure instead,
  // because the row should have come from this same table.
  if (*found >= cards.size()) internal_failure("card row past the loaded cards");
  return &cards[*found];
}

bool outside(const std::vector<std::string>& kinds, std::initializer_list<std::string_view> allowed) {
  // True when any kind falls outside the allowed set. An empty kinds list gives false.
  return std::any_of(kinds.begin(), kinds.end(), [&](const std::string& k) {
    return std::find(allowed.begin(), allowed.end(), k) == allowed.end();
  });
}
}  // namespace

bool is_troop_row(std::optional<CardRow> found, const std::vector<CardDef>& cards) {
  const CardDef* c = found_card(found, cards);
  return c && c->kind == CardKind::Troop;
}

bool is_not_summon_only(std::optional<CardRow> found, const std::vector<CardDef>& cards) {
  const CardDef* c = found_card(found, cards);
  return c && !c->summon_only;
}

bool has_non_unit_entry(const std::vector<std::vector<std::int32_t>>& waves) {
  for (const auto& wave : waves) {
    if (wave.size() != 1 && wave.size() != 2) return true;
    for (std::int32_t v : wave) {
      // The negation is checked, so -1 has magnitude 1. {-1, 1} passes, while {2}, {}, or {1, 1,
      // 1} makes the result true. An empty list of waves gives false.
      const std::int32_t magnitude = v < 0 ? checked_neg(v) : v;
      if (magnitude != 1) return true;
    }
  }
  return false;
}

bool is_unsupported_action(const std::vector<std::string>& kinds) {
  return outside(kinds, {"ActionKill", "ActionGroup", "ActionSpawn", "ActionPlayEffect", "ActionSpawnToLocation",
                         "ActionRunOnMatchingUnitsInGroup", "ActionRunActionIfUnitGroupContains"});
}

bool has_unread_spear_action(const std::vector<std::string>& kinds) {
  return outside(kinds, {"ActionGroup", "ActionFilter", "ActionInterval", "ActionPlayEffect", "ActionSetVariable",
                         "ActionWaitToActivate", "ActionSetAnimationModifier", "ActionSetAttackSequenceIndex"});
}

bool name_not_in(const std::vector<std::string>& kinds, const std::vector<std::string>& accepted) {
  // This is the same test as outside, but the accepted names come as a runtime vector.
  return std::any_of(kinds.begin(), kinds.end(), [&](const std::string& k) {
    return std::find(accepted.begin(), accepted.end(), k) == accepted.end();
  });
}

bool loaded_name_filter(const std::vector<CardDef>& members, const std::map<std::string, CardRow>& names) {
  // One member name already loaded is enough. An empty member list gives false.
  return std::any_of(members.begin(), members.end(), [&](const CardDef& m) { return names.contains(m.name); });
}

const shape::ScheduledArea* shape_leaf(const SpellShape& start) {
  const SpellShape* s = &start;
  // Walks down through Echo, Fuse, a pulsing area's child and a strike's delivery until it reaches
  // a ScheduledArea. A pulsing area with no child, a strike with no delivery, or any other shape
  // ends the walk with null.
  for (;;) {
    if (auto* a = s->get<shape::ScheduledArea>()) return a;
    if (auto* e = s->get<shape::Echo>()) {
      s = &*e->then;
    } else if (auto* f = s->get<shape::Fuse>()) {
      s = &*f->then;
    } else if (auto* p = s->get<shape::PulsingAreaEffect>(); p && p->child) {
      s = &**p->child;
    } else if (auto* st = s->get<shape::Strikes>(); st && st->def->delivery) {
      s = &**st->def->delivery;
    } else {
      return nullptr;
    }
  }
}

bool is_blank_block(const BuffDef& b) {
  // Every rate and percent must be zero and every flag unset. Fields not listed here, such as
  // invisibility and shares, do not make a buff non-blank.
  return b.speed_pct == 0 && b.hit_speed_pct == 0 && b.spawn_speed_pct == 0 && b.damage_per_second == 0 &&
         b.heal_per_second == 0 && b.attract_pct == 0 && b.damage_reduction == 0 && b.damage_pct == 0 &&
         !b.death_spawn && !b.unkillable && !b.no_pushed_by_ally && !b.no_pushed_by_enemy && !b.no_damage;
}

std::vector<std::string> sorted_names(std::vector<std::string> names) {
  // Uses std::string's operator<, so "ab" sorts before "abc".
  std::stable_sort(names.begin(), names.end());
  return names;
}

// Each refusal text ends with "; not simulated", after the part of the unit being refused.
std::string enchant_refusal(std::string_view reason) { return text::fmt("the unit's enchant: {}; not simulated", reason); }
std::string idle_buff_refusal(std::string_view buff_name, std::string_view reason) {
  return text::fmt("the unit's idle buff {}: {}; not simulated", buff_name, reason);
}
std::string transform_refusal(std::string_view reason) {
  return text::fmt("the unit's transformation: {}; not simulated", reason);
}

}  // namespace kobrant
