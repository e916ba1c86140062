#pragma once
// What the load hands to every converter besides the buff table: the document's object tables
// and the card globals.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "card/card_def.hpp"
#include "card/card_globals.hpp"
#include "cardtable/raw_area_effect.hpp"
#include "card/spell_def.hpp"
#include "card/unit_use.hpp"
#include "json/value.hpp"

namespace kobrant {

struct LoadTables {
  const std::map<std::string, RawAreaEffect>* area_effect_objects = nullptr;
  const std::map<std::string, json::Value>* units = nullptr;
  const std::map<std::string, json::Value>* projectiles = nullptr;
  CardGlobals globals;
};

// The successful result of a row's conversion: the definition, the row's display name, and the
// rows it names with the way it uses each.
struct UnitConversion {
  CardDef def;
  std::optional<std::string> display_name;
  std::vector<NamedUse> uses;
};

// An area or projectile object converted for its owner, with the rows it names in turn.
struct ShapeConversion {
  SpellShape shape;
  std::vector<NamedUse> uses;
};
struct SpellConversion {
  SpellDef spell;
  std::vector<NamedUse> uses;
};

}  // namespace kobrant
