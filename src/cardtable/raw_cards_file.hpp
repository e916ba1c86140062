#pragma once
// The whole card table document: its version, the card and tower rows, the rarity rows and the
// named area effect objects, read at once, and the tables the card loader reads row by row
// later (units, projectiles, globals, evolutions, hero forms), kept as parsed values. Read from
// text only.
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/raw_area_effect.hpp"
#include "cardtable/raw_card.hpp"
#include "cardtable/raw_rarity.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawCardsFile {
  std::string version;
  std::vector<RawCard> cards;
  std::vector<RawCard> towers;
  std::map<std::string, json::Value> units;
  std::map<std::string, RawRarity> rarities;
  std::map<std::string, RawAreaEffect> area_effect_objects;
  std::map<std::string, json::Value> projectiles;
  std::map<std::string, json::Value> globals;
  std::vector<json::Value> evolutions;
  std::vector<json::Value> hero_forms;

  static constexpr auto json_record() {
    using R = RawCardsFile;
    return json::record<R>("RawCardsFile", json::defaulted("version", &R::version),
                           json::required("cards", &R::cards), json::defaulted("towers", &R::towers),
                           json::defaulted("units", &R::units), json::defaulted("rarities", &R::rarities),
                           json::defaulted("area_effect_objects", &R::area_effect_objects),
                           json::defaulted("projectiles", &R::projectiles), json::defaulted("globals", &R::globals),
                           json::defaulted("evolutions", &R::evolutions),
                           json::defaulted("hero_forms", &R::hero_forms));
  }

  // The whole text; only whitespace may follow the document.
  static std::expected<RawCardsFile, std::string> deserialize_text(std::string_view text);
  static std::string_view expecting() { return json::RecordInfo<RawCardsFile>::name_text(); }
};

KOBRANT_JSON_RECORD_EXTERN(RawCardsFile);

}  // namespace kobrant
