// The enchant tables of the loaded cards: the attacker shares and excluded units, named in the
// card table, bound to card rows once every row is in and every failed row has lost its names.
#include <algorithm>
#include <map>
#include <set>

#include "card/load_state.hpp"

namespace kobrant {

// For each card with an enchant, lists the rows still named in the database that the enchant
// scales as attackers, with their two per-mille shares, and the named units it excludes. It runs
// after failed rows have lost their names.
void Loader::resolve_enchants() {
  std::set<CardRow> live;
  // live is exactly the set of rows that are still named, so failed and refused rows are never
  // bound.
  for (const auto& [name, row] : db.names) live.insert(row);
  for (std::size_t c = 0; c < db.cards.size(); ++c) {
    if (!db.cards[c].enchant) continue;
    EnchantDef& enchant = *db.cards[c].enchant;
    std::map<std::string, std::int32_t> share;
    // When a name appears more than once among the multipliers, the later share wins.
    for (const auto& [name, per_mille] : enchant.multipliers) share.insert_or_assign(name, per_mille);
    std::vector<std::tuple<CardRow, std::int32_t, std::int32_t>> per_attacker;
    std::vector<CardRow> excluded;
    for (CardRow w : live) {
      const CardDef& unit = db.card(w);
      // Spell rows are never attackers or excluded units.
      if (unit.spell) continue;
      if (std::find(enchant.excluded_units.begin(), enchant.excluded_units.end(), unit.unit_name) !=
          enchant.excluded_units.end())
        excluded.push_back(w);
      std::optional<std::string> custom, projectile;
      // The unit's raw record supplies the names of its first projectile and its usual projectile,
      // when they are strings.
      if (auto it = tables.units->find(unit.unit_name); it != tables.units->end())
        if (const json::Value* raw = it->second.find("raw"); raw && raw->as_object()) {
          if (const json::Value* v = raw->find("CustomFirstProjectile"); v && v->as_string()) custom = *v->as_string();
          if (const json::Value* v = raw->find("Projectile"); v && v->as_string()) projectile = *v->as_string();
        }
      std::vector<std::string> candidates;
      // The candidates are tried in this order: a distinct custom first projectile, then the
      // projectile, then the unit's own name, and the first one with a share wins. For example,
      // with Projectile P and shares {P:500, U:800}, unit U gets 500.
      if (custom && custom != projectile) candidates.push_back(*custom);
      if (projectile) candidates.push_back(*projectile);
      candidates.push_back(unit.unit_name);
      std::optional<std::int32_t> own, spawned;
      for (const auto& name : candidates)
        if (auto it = share.find(name); it != share.end()) {
          own = it->second;
          break;
        }
      // The second share comes from the name of the projectile that the unit's projectile spawns.
      if (projectile)
        if (auto it = tables.projectiles->find(*projectile); it != tables.projectiles->end())
          if (const json::Value* sp = it->second.find("spawn_projectile"); sp && sp->as_object())
            if (const json::Value* s = sp->find("name"); s && s->as_string())
              if (auto found = share.find(*s->as_string()); found != share.end()) spawned = found->second;
      // A side with no share defaults to 1000 per mille, and a unit with neither share is left
      // out.
      if (own || spawned) per_attacker.emplace_back(w, own.value_or(1000), spawned.value_or(1000));
    }
    enchant.per_attacker = std::move(per_attacker);
    enchant.excluded = std::move(excluded);
  }
}

}  // namespace kobrant
