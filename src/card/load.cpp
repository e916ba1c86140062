/*
 * Builds a CardDb from the card-table JSON in a fixed order of steps. It parses the document and
 * takes the rarity rows and globals. It converts each card and tower row and hands the uses of
 * every kept row to a Loader. The Loader's worklist then loads the named units, and later steps
 * fail, bind and clean up rows in a set order. Evolutions, fallback crown towers, enchants and
 * hero forms follow. Last, the buff table that all the conversions filled is copied into the
 * database. A row refused along the way is recorded in one of the database's refused lists and
 * loading goes on; a parse, globals or push_card error aborts the whole load.
 */
#include <algorithm>

#include "card/buff_table.hpp"
#include "card/card_db.hpp"
#include "card/convert_unit.hpp"
#include "card/fallback_towers.hpp"
#include "card/load_state.hpp"
#include "cardtable/raw_cards_file.hpp"
#include "card/unit_links.hpp"
#include "fixed/error.hpp"

namespace kobrant {

// Loads from the text embedded in the program, through the same path as any other table text.
std::expected<CardDb, std::string> CardDb::load() { return load_text(embedded::cards_json); }

std::expected<CardDb, std::string> CardDb::load_text(std::string_view text) {
  // 1. Parse.
  auto parsed = RawCardsFile::deserialize_text(text);
  if (!parsed) return std::unexpected("cards.json: " + parsed.error());
  RawCardsFile& doc = *parsed;

  // 2. Rarity rows: the table's own section, else the shipped rarities.csv.
  std::vector<RarityRow> rarities;
  // A rarity section in the document replaces the shipped rows entirely, and a single bad entry in
  // it aborts the whole load.
  if (!doc.rarities.empty()) {
    for (const auto& [name, raw] : doc.rarities) {
      auto row = rarity_of(name, raw);
      if (!row) return std::unexpected(row.error());
      rarities.push_back(std::move(*row));
    }
  } else {
    rarities = shipped_rarities();
  }

  // 3. Globals.
  auto globals = card_globals_of(doc.globals);
  if (!globals) return std::unexpected(globals.error());

  // 4. The empty database.
  CardDb db;
  db.rarities = std::move(rarities);
  db.version = doc.version;
  db.globals = *globals;
  db.source = TableSource::Embedded;
  BuffTable table;
  // LoadTables only points into doc, so doc must outlive the loader and every conversion; it does,
  // because both live until load_text returns.
  const LoadTables tables{&doc.area_effect_objects, &doc.units, &doc.projectiles, *globals};
  // The loader's pending, worklist, memo, failure and binding lists all start empty; the
  // deploy-area map is filled by the next step.
  Loader loader{db, table, tables, {}, {}, {}, {}, {}, {}, {}, {}};

  // 5. Cards that deploy through an area, by name (a later row of the same name wins).
  for (const auto& row : doc.cards)
    if (row.deploy_area_effect) loader.deploy_area_of.insert_or_assign(row.name, *row.deploy_area_effect);

  // 6. Played rows: cards, then towers.
  for (auto* list : {&doc.cards, &doc.towers}) {
    for (auto& raw : *list) {
      // The name and ignore list are copied out first, because raw is moved into convert_unit and
      // not read again.
      const std::string name = raw.name;
      std::optional<std::vector<std::string>> ignore = raw.ignore_buffs;
      auto conv = convert_unit(std::move(raw), table, tables);
      if (!conv) {
        // A failed conversion refuses only this row, and the loop moves on to the next one.
        db.refused.emplace_back(name, conv.error());
        continue;
      }
      // The converted rarity has to match a rarity row by name; otherwise the row is refused
      // without being pushed.
      if (std::none_of(db.rarities.begin(), db.rarities.end(),
                       [&](const RarityRow& r) { return r.name == conv->def.rarity; })) {
        db.refused.emplace_back(name, "rarity " + conv->def.rarity + " not in rarities.csv");
        continue;
      }
      // Unlike a failed conversion, a push_card error stops the whole load.
      auto row = CardDb::push_card(db, std::move(conv->def), conv->display_name);
      if (!row) return std::unexpected(row.error());
      CardDef& def = db.cards.back();
      // The first summon member is bound to the card's own new row.
      if (def.summon_members && !def.summon_members->empty()) def.summon_members->front().unit = *row;
      // The uses are only collected here; the worklist does not run until every card and tower row
      // has been pushed, so unit lookups can find any played card.
      loader.collect_uses(*row, std::move(conv->uses));
      // Ignored buffs are kept by name; after_worklist maps them to buff rows once the buff table
      // is complete.
      if (ignore && !ignore->empty()) loader.ignore_lists.emplace_back(*row, std::move(*ignore));
    }
  }

  // 7-8. The worklist and the checks after it.
  loader.run_worklist();
  // after_worklist and then bind_variants may fail rows that were pushed above. Those rows keep
  // their index but lose their names.
  loader.after_worklist();
  // 9. Variant forms.
  loader.bind_variants();

  // 10. Evolutions.
  for (auto& element : doc.evolutions) {
    // When an evolution element has no readable name, its refusal is recorded under "?".
    std::string label = "?";
    std::optional<std::string> base;
    if (element.as_object()) {
      if (const json::Value* n = element.find("name"); n && n->as_string()) label = *n->as_string();
      if (const json::Value* f = element.find("form_of"); f && f->as_string()) base = *f->as_string();
    }
    // load_evolutions as shown ends in a refusal on every path, so each evolution element ends up
    // in refused_evolutions.
    if (auto r = CardDb::load_evolutions(db, std::move(element), table, tables); !r) {
      // The base form is recorded only when form_of is a string.
      if (base) db.refused_evolution_bases.emplace_back(*base, r.error());
      db.refused_evolutions.emplace_back(label, std::move(r.error()));
    }
  }

  // 11. Crown towers the table lacks.
  if (!db.names.contains("KingTower") || !db.names.contains("PrincessTower")) {
    // The fallback tower text is parsed only when at least one of the two crown tower names is
    // missing; a failure to parse it is treated as an internal failure, not a table error.
    auto fallback = RawCardsFile::deserialize_text(fallback_towers_json());
    if (!fallback) internal_failure("fallback towers parse");
    // The fallback rows convert against the fallback document's own objects and default globals,
    // not the loaded document's.
    const LoadTables fallback_tables{&fallback->area_effect_objects, &fallback->units, &fallback->projectiles,
                                     CardGlobals{}};
    for (auto& raw : fallback->cards) {
      // Towers the table already has are skipped. The uses of the fallback rows are not collected,
      // so no worklist runs for them, and a failed conversion here aborts the load.
      if (db.names.contains(raw.name)) continue;
      auto conv = convert_unit(std::move(raw), table, fallback_tables);
      if (!conv) return std::unexpected(conv.error());
      auto row = CardDb::push_card(db, std::move(conv->def), conv->display_name);
      if (!row) return std::unexpected(row.error());
    }
  }

  // 12. Enchant tables.
  loader.resolve_enchants();

  // 13. Hero forms.
  for (auto& element : doc.hero_forms) {
    std::string label;
    if (const json::Value* n = element.find("name"); n && n->as_string()) label = *n->as_string();
    // A hero form without a readable name is recorded under an empty label.
    if (auto r = CardDb::load_hero_forms(db, std::move(element), table, tables); !r)
      db.refused_hero_forms.emplace_back(label, r.error());
  }

  // 14. Finish.
  db.buffs = table.defs;
  db.buff_names.clear();
  // buff_names holds one joined name per buff row, at the same index as that row in buffs.
  for (std::size_t b = 0; b < table.size(); ++b) db.buff_names.push_back(table.joined_names(static_cast<BuffRow>(b)));
  return db;
}

}  // namespace kobrant
