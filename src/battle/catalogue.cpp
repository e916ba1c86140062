/*
 * Answers two catalogue questions without running a battle: a JSON array with one row of card
 * facts per catalogue card, and the unit hitpoint rows a card puts on the board at a level. Both
 * first resolve the calibration and card database through battle_inputs, so a failure there
 * becomes the returned error. Variant cards take their stats from their first option and their
 * units from every option. unit_hitpoints walks unit links recursively with Walk, which keeps a
 * visited list of (card row, level) pairs and a list of rows with duplicates removed.
 */
#include "battle/catalogue.hpp"

#include <algorithm>
#include <memory>

#include "card/level.hpp"
#include "card/rarity.hpp"
#include "card/unit_links.hpp"
#include "fixed/error.hpp"
#include "battle/state_json.hpp"

namespace kobrant {

namespace {

// The calibration and database the object's battles run under.
std::expected<std::pair<Calib, std::shared_ptr<const CardDb>>, std::string> battle_inputs(const BattleObject& obj) {
  // Uses the object's own calibration when it has one and passes null otherwise, letting
  // effective_calib combine it with the options.
  auto calib = effective_calib(obj.own_calib ? &*obj.own_calib : nullptr, obj.options);
  if (!calib) return std::unexpected(calib.error());
  auto db = CardDb::with_values(*calib, obj.db);
  if (!db) return std::unexpected(db.error());
  return std::pair{std::move(*calib), std::move(*db)};
}

const shape::Variant* variant_of(const CardDef& c) {
  return c.spell ? c.spell->shape.get<shape::Variant>() : nullptr;
}

CardRow stat_row(const CardDb& db, CardRow row) {
  // Follows each Variant card's first option until it reaches a card that is not a Variant. The
  // 65536-step guard turns a cycle into an internal failure instead of an endless loop.
  for (int guard = 0; guard < 65536; ++guard) {
    const shape::Variant* v = variant_of(db.card(row));
    if (!v) return row;
    if (v->options.empty()) internal_failure("a Variant card without options: " + db.card(row).name);
    row = v->options.front().card;
  }
  internal_failure("a cycle of Variant cards");
}

// The order of these tests decides the code. Mirror is 6, tunnelling spells 4, other tunnelling
// cards 5, troops 0 and buildings 1; only then does a spell's placement matter. For example, an
// AnywhereButWater spell gives 2 when the calibration lets spawning spells go anywhere, and 4
// otherwise.
int placement_code(const CardDb& db, const Calib& calib, const CardDef& s) {
  const bool tunnels = s.spawn_pathfind && s.can_deploy_on_enemy_side;
  if (s.spell && s.spell->shape.get<shape::Mirror>()) return 6;
  if (s.kind == CardKind::Spell && tunnels) return 4;
  if (s.kind != CardKind::Spell && tunnels) return 5;
  if (s.kind == CardKind::Troop) return 0;
  if (s.kind == CardKind::Building) return 1;
  (void)db;
  if (!s.spell || std::holds_alternative<PlacementAnywhere>(s.spell->placement)) return 2;
  if (std::holds_alternative<PlacementAnywhereButWater>(s.spell->placement))
    return calib.spawning_spell_water == SpawningSpellWater::Anywhere ? 2 : 4;
  // What is left is troop territory: 3 when the spell may also land on buildings, otherwise 0.
  return std::get<PlacementTroopTerritory>(s.spell->placement).on_buildings ? 3 : 0;
}

// A card counts as a champion only when its ability effect is one of these eight kinds.
bool is_champion(const CardDef& c) {
  if (!c.ability) return false;
  const auto& e = c.ability->effect;
  return std::holds_alternative<effect::DashChain>(e) || std::holds_alternative<effect::Deflect>(e) ||
         std::holds_alternative<effect::SelfBuff>(e) || std::holds_alternative<effect::WarpBack>(e) ||
         std::holds_alternative<effect::LaneSwitch>(e) || std::holds_alternative<effect::SoulSummon>(e) ||
         std::holds_alternative<effect::Guard>(e) || std::holds_alternative<effect::Tether>(e);
}

// Index of the first catalogue entry equal to this row, or -1 when the row is absent.
std::int32_t first_position(const BattleObject& obj, CardRow row) {
  for (std::size_t i = 0; i < obj.catalogue.size(); ++i)
    if (obj.catalogue[i] == row) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace

std::expected<std::string, std::string> catalogue_json(const BattleObject& obj) {
  auto inputs = battle_inputs(obj);
  if (!inputs) return std::unexpected(inputs.error());
  const Calib& calib = inputs->first;
  const CardDb& db = *inputs->second;
  // Uses the object's chosen level, or the highest level in the rarity tables when none is set.
  const std::int32_t level = obj.level ? *obj.level : highest_table_level(db.rarities);
  // Indexed by the stat card's kind value when the row is written.
  static constexpr const char* kKinds[] = {"TROOP", "BUILDING", "SPELL"};

  std::string out = "[";
  for (std::size_t i = 0; i < obj.catalogue.size(); ++i) {
    const CardRow c = obj.catalogue[i];
    const CardDef& card = db.card(c);
    // Stats come from the stat row sr, while the name, elixir, variants, hero cost, champion flag
    // and evolution cycles come from the catalogue card c.
    const CardRow sr = stat_row(db, c);
    const CardDef& s = db.card(sr);
    const bool spell = s.kind == CardKind::Spell;
    std::int64_t hp = 0;
    if (!spell) {
      auto pct = level_multiplier(db, sr, level);
      if (!pct) return std::unexpected(pct.error());
      // Integer scaling truncates: 1000 hitpoints at 127 percent gives 1270.
      hp = std::int64_t{s.hitpoints} * *pct / 100;
    }
    std::string footprint = "null";
    if (s.kind == CardKind::Building) {
      std::int64_t r = s.collision_radius;
      // Under the morph-footprint calibration, a building that morphs takes its radius from the
      // morph card.
      if (s.spawn_pathfind && s.spawn_pathfind->morph &&
          calib.spawn_pathfind_destination == SpawnPathfindDestination::ClientTileCentreMorphFootprint)
        r = db.card(*s.spawn_pathfind->morph).collision_radius;
      // Tiles are the ceiling of 2r / 18000, plus one. A radius of 10000 gives (20000 + 17999) /
      // 18000 = 2, then 3 tiles; a radius of 0 gives 1.
      footprint = std::to_string((2 * r + 17999) / 18000 + 1);
    }
    std::string variants = "null";
    if (const shape::Variant* v = variant_of(card)) {
      variants = "[";
      for (std::size_t k = 0; k < v->options.size(); ++k) {
        const VariantOption& o = v->options[k];
        if (k) variants += ',';
        variants += '[';
        variants += std::to_string(o.trigger_milli);
        variants += ',';
        // Each option is written as [trigger_milli, catalogue position or -1, elixir].
        variants += std::to_string(first_position(obj, o.card));
        variants += ',';
        variants += std::to_string(db.card(o.card).elixir);
        variants += ']';
      }
      variants += "]";
    }
    std::string hero = "null";
    // Uses the first hero form whose base is this card. Hero stays null when there is none, or
    // when that form has no ability.
    for (const auto& [base, form] : db.hero_form_index)
      if (base == c) {
        if (db.card(form).ability) hero = std::to_string(db.card(form).ability->cost);
        break;
      }
    std::int32_t evo_cycle = 0;
    // Only an evolution entry with flag 1 counts; the first match supplies the cycle count.
    for (const auto& [base, flag, form] : db.evolution_index)
      if (base == c && flag == 1) {
        if (const auto& evo = db.card(form).evo) evo_cycle = evo->cycles;
        break;
      }

    if (i) out += ',';
    // Row order: name, placement code, elixir, count, radius, flying, hitpoints, footprint, kind,
    // variants, hero cost, champion, evolution cycles.
    out += '[';
    append_json_string(out, card.name);
    out += ',' + std::to_string(placement_code(db, calib, s));
    out += ',' + std::to_string(card.elixir);
    // Spells report a count and a radius of 0, and never flying.
    out += ',' + std::to_string(spell ? 0 : s.count);
    out += ',' + std::to_string(spell ? 0 : s.collision_radius);
    out += (!spell && s.flying_height > 0) ? ",true" : ",false";
    out += ',' + std::to_string(hp);
    out += ',' + footprint;
    out += ",\"";
    out += kKinds[static_cast<int>(s.kind)];
    out += "\",";
    out += variants + ',' + hero + (is_champion(card) ? ",true," : ",false,") + std::to_string(evo_cycle) + ']';
  }
  out += ']';
  return out;
}

namespace {

// Holds the state of one unit_hitpoints query. visited stops a (unit, level) pair from being
// walked twice, and rows collects the unique (role, name, hitpoints) results in the order they are
// found.
struct Walk {
  const CardDb& db;
  const Calib& calib;
  std::int32_t asked;
  std::vector<std::pair<CardRow, std::int32_t>> visited;
  std::vector<UnitHitpoints> rows;

  // Every error is prefixed with the level that was asked for, not with the level of the unit
  // being walked.
  std::string fail(const std::string& text) const { return "level " + std::to_string(asked) + ": " + text; }

  // These units produce no hitpoint row, but walk still follows their links.
  bool has_spell_block_summon_only(const CardDef& c) const { return c.summon_only && c.spell.has_value(); }

  std::expected<std::int64_t, std::string> scaled(CardRow row, std::int32_t level) const {
    auto pct = level_multiplier(db, row, level);
    if (!pct) return std::unexpected(fail(pct.error()));
    return std::int64_t{db.card(row).hitpoints} * *pct / 100;
  }

  // A null role means the link adds no row but is still walked, unless skip is set. VariantForm is
  // always skipped, and BuffDeathSpawn is skipped when the calibration uses the victim's level.
  // ScheduledSpawn counts as a death spawn only when the owner's death area holds scheduled
  // entries.
  const char* role_of(const CardDef& owner, UnitLink::Kind kind, bool& skip) const {
    skip = false;
    switch (kind) {
      case UnitLink::SpellRelease: return "release";
      case UnitLink::PeriodicSpawner: return "spawn";
      case UnitLink::DeathSpawn: return "death_spawn";
      case UnitLink::SecondSummon: return "second_summon";
      case UnitLink::DeathProjectile: return "death_spawn";
      case UnitLink::SpellSummon: return "release";
      case UnitLink::LifeState:
      case UnitLink::UndergroundMorph: return "spawn";
      case UnitLink::AttachedRider:
      case UnitLink::SummonMember: return "second_summon";
      case UnitLink::VariantForm: skip = true; return nullptr;
      case UnitLink::BuffDeathSpawn:
        skip = calib.buff_death_spawn_level == BuffDeathSpawnLevel::VictimLevel;
        return "death_spawn";
      case UnitLink::Transformation: return nullptr;
      case UnitLink::ScheduledSpawn:
        return owner.death_area_effect && scheduled_entries_of(owner.death_area_effect->shape) ? "death_spawn"
                                                                                              : "release";
      case UnitLink::HeroAbility:
      case UnitLink::EvolvedForm: return "spawn";
      case UnitLink::DeploySpawnArea: return "second_summon";
    }
    return nullptr;
  }

  // Each link's level comes from release_level for spell releases and from unit_level otherwise,
  // and that level is used both to scale the row and to recurse.
  std::expected<void, std::string> walk(CardRow owner, std::int32_t level) {
    for (const UnitLink& u : units_of(db, owner)) {
      bool skip = false;
      const char* role = role_of(db.card(owner), u.kind, skip);
      if (skip) continue;
      auto lv = u.kind == UnitLink::SpellRelease ? release_level(db, owner, level)
                                                 : unit_level(db, owner, u.unit, u.level_index, level);
      if (!lv) return std::unexpected(fail(lv.error()));
      const std::int32_t ul = *lv;
      // A link back to the owner at the same level is skipped, which stops a card from recursing
      // into itself.
      if (u.unit == owner && ul == level) continue;
      const CardDef& unit = db.card(u.unit);
      if (role && !has_spell_block_summon_only(unit)) {
        auto hp = scaled(u.unit, ul);
        if (!hp) return std::unexpected(hp.error());
        UnitHitpoints row{role, unit.unit_name, *hp};
        // Tuples compare on all three fields, so the same name with a different role or hitpoint
        // value adds a new row.
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(std::move(row));
      }
      const std::pair<CardRow, std::int32_t> key{u.unit, ul};
      // The key includes the level, so the same unit reached at two levels is walked once for each
      // level.
      if (std::find(visited.begin(), visited.end(), key) == visited.end()) {
        visited.push_back(key);
        if (auto ok = walk(u.unit, ul); !ok) return ok;
      }
    }
    return {};
  }
};

}  // namespace

// Rejects an id outside the catalogue, then checks the level through level_multiplier on the card
// itself, so a bad level fails even for a spell with no units.
std::expected<std::vector<UnitHitpoints>, std::string> unit_hitpoints(const BattleObject& obj, std::int64_t card_id,
                                                                      std::int32_t level) {
  if (card_id < 0 || static_cast<std::uint64_t>(card_id) >= obj.catalogue.size())
    return std::unexpected("unknown card id " + std::to_string(card_id));
  const CardRow card = obj.catalogue[static_cast<std::size_t>(card_id)];
  auto inputs = battle_inputs(obj);
  if (!inputs) return std::unexpected(inputs.error());
  const CardDb& db = *inputs->second;
  Walk w{db, inputs->first, level, {}, {}};
  if (auto pct = level_multiplier(db, card, level); !pct) return std::unexpected(w.fail(pct.error()));
  std::vector<CardRow> own{card};
  // A Variant card is replaced by all of its options, both for the own rows and as roots of the
  // walk.
  if (const shape::Variant* v = variant_of(db.card(card))) {
    own.clear();
    for (const VariantOption& o : v->options) own.push_back(o.card);
  }
  // Every root is marked visited before any walk starts, so a link from one option back to another
  // is not walked again.
  for (CardRow r : own) w.visited.emplace_back(r, level);
  for (CardRow r : own) {
    const CardDef& c = db.card(r);
    // Spells, and summon-only cards with a spell block, get no own row.
    if (c.kind == CardKind::Spell || w.has_spell_block_summon_only(c)) continue;
    auto hp = w.scaled(r, level);
    if (!hp) return std::unexpected(hp.error());
    // Own rows come first in the result, ahead of every row the walk adds.
    w.rows.emplace_back("own", c.unit_name, *hp);
  }
  for (CardRow r : own)
    if (auto ok = w.walk(r, level); !ok) return std::unexpected(ok.error());
  return std::move(w.rows);
}

}  // namespace kobrant
