/*
 * Builds and resets the configured engine object. BattleObject::build validates its arguments,
 * applies calibration overrides and options, takes the process-wide card table and forms the
 * catalogue of card rows. Anything invalid is refused as a value or runtime error. The shared
 * table (card database, core card view, unit type names) is built once in a function-local static,
 * and every object holds it through shared_ptr. build also derives a catalogue id for each table
 * row, so forms and released units carry the id of the catalogue card that reaches them. reset
 * hands the object's settings to try_new and swaps in the new battle.
 */
#include "battle/battle_object.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <set>
#include <string_view>

#include "card/level.hpp"
#include "card/rarity.hpp"
#include "card/unit_links.hpp"
#include "fixed/error.hpp"
#include "calib/calib_overrides.hpp"
#include "calib/calib_quote.hpp"

namespace kobrant {

// Sets the order of the default catalogue: qualifying cards with these names come first, in this
// order, and the rest follow in table order. Names missing from the table are skipped.
const std::array<const char*, 136> kCanonicalCardOrder{
    "Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Balloon", "Witch", "Barbarians", "Golem",
    "Skeletons", "Valkyrie", "SkeletonArmy", "Bomber", "Musketeer", "BabyDragon", "Prince", "Wizard",
    "MiniPekka", "SpearGoblins", "GiantSkeleton", "HogRider", "MinionHorde", "IceWizard", "RoyalGiant",
    "SkeletonWarriors", "Princess", "DarkPrince", "ThreeMusketeers", "LavaHound", "IceSpirits", "FireSpirits",
    "Miner", "ZapMachine", "Bowler", "RageBarbarian", "BattleRam", "InfernoDragon", "IceGolemite", "MegaMinion",
    "BlowdartGoblin", "GoblinGang", "ElectroWizard", "AngryBarbarians", "Hunter", "AxeMan", "Assassin",
    "RoyalRecruits", "DarkWitch", "Bats", "Ghost", "RamRider", "MiniSparkys", "Rascals", "MovingCannon",
    "MegaKnight", "SkeletonBalloon", "DartBarrell", "Wallbreakers", "RoyalHogs", "GoblinGiant", "Fisherman",
    "EliteArcher", "ElectroDragon", "Firecracker", "MightyMiner", "ElixirGolem", "BattleHealer", "SkeletonKing",
    "ArcherQueen", "GoldenKnight", "SuperIceGolemite", "Monk", "SuperArcher", "RoyalRecruits_Chess",
    "SkeletonDragons", "SuperHogRiderTerry", "WitchMother", "ElectroSpirit", "ElectroGiant", "PrinceBuff",
    "Phoenix", "TriWizards", "GoblinDemolisher", "GoblinMachine", "SuspiciousBush", "SuperKnight",
    "SkeletonWarriors_SpookyChess", "GiantBuffer", "Berserker", "MergeMaiden_Normal", "MergeMaiden_Mounted",
    "Ronin", "Cannon", "GoblinHut", "Mortar", "InfernoTower", "BombTower", "BarbarianHut", "Tesla",
    "Elixir Collector", "Xbow", "Tombstone", "FirespiritHut", "BarbarianLauncher", "GoblinCage", "GoblinDrill",
    "GoblinPartyHut", "Fireball", "Arrows", "Rage", "Rocket", "GoblinBarrel", "Freeze", "Mirror", "Lightning",
    "Zap", "Poison", "Graveyard", "Log", "Tornado", "Clone", "Earthquake", "BarbLog", "Heal", "Snowball",
    "RoyalDelivery", "WarmSpell", "DarkMagic", "GoblinCurse", "MergeMaiden", "Vines", "MinionGiant",
    "LittlePrince", "Goblinstein", "BossBandit"};

namespace {

using Build = std::expected<BattleObject, BattleBuildError>;

// Bad arguments are tagged Value; a card table that cannot serve is tagged Runtime.
BattleBuildError value_error(std::string message) { return {BattleBuildError::Value, std::move(message)}; }
BattleBuildError runtime_error(std::string message) { return {BattleBuildError::Runtime, std::move(message)}; }

bool is_crown_tower_name(std::string_view name) { return name == "KingTower" || name == "PrincessTower"; }

// Looks up a caller's card name and refuses rows that cannot be catalogue cards: crown towers,
// hero forms, units a spell releases and evolved forms. An unknown name reports the reason
// recorded for it in db.refused, else "not in cards.json".
std::expected<CardRow, std::string> resolve_card_name(const CardDb& db, const std::string& name) {
  const auto found = db.names.find(name);
  if (found == db.names.end()) {
    std::string reason = "not in cards.json";
    for (const Refusal& r : db.refused)
      if (r.first == name) {
        reason = r.second;
        break;
      }
    return std::unexpected("card " + calib_quoted_prefix(name) + " is not simulable: " + reason);
  }
  const CardRow row = found->second;
  const CardDef& card = db.card(row);
  if (is_crown_tower_name(card.name)) return std::unexpected(calib_quoted(name) + " is a crown tower, not a card");
  if (card.form_of)
    return std::unexpected(calib_quoted(name) +
                           " is a hero form: name its base card and mark it with form 2 in reset's forms");
  if (card.summon_only) return std::unexpected(calib_quoted(name) + " is a unit a spell releases, not a card");
  if (card.evo)
    return std::unexpected(calib_quoted(name) +
                           " is an evolved form: list its base card and mark it in reset's forms");
  return row;
}

// Crown towers, summon-only units and evolved forms are excluded. So is any row whose name maps in
// db.names to a different row; only the row a name resolves to can qualify.
std::vector<CardRow> default_catalogue(const CardDb& db) {
  std::vector<CardRow> qualifying;
  for (std::size_t r = 0; r < db.cards.size(); ++r) {
    const CardDef& c = db.cards[r];
    if (is_crown_tower_name(c.name) || c.summon_only || c.evo) continue;
    const auto owner = db.names.find(c.name);
    if (owner == db.names.end() || owner->second != r) continue;
    qualifying.push_back(static_cast<CardRow>(r));
  }
  std::vector<CardRow> out;
  // Each canonical name takes the first untaken qualifying row with that name, and taken stops a
  // row appearing twice. For example, qualifying rows Foo and Knight yield Knight, then Foo.
  std::vector<bool> taken(qualifying.size(), false);
  for (const char* name : kCanonicalCardOrder)
    for (std::size_t i = 0; i < qualifying.size(); ++i)
      if (!taken[i] && db.card(qualifying[i]).name == name) {
        taken[i] = true;
        out.push_back(qualifying[i]);
        break;
      }
  for (std::size_t i = 0; i < qualifying.size(); ++i)
    if (!taken[i]) out.push_back(qualifying[i]);
  return out;
}

// The catalogue id every row counts as: its own, or that of the catalogue card whose form or
// unit it is, the first to reach it breadth first.
std::vector<std::int32_t> catalogue_ids(const CardDb& db, const std::vector<CardRow>& catalogue) {
  // A row that no catalogue card reaches keeps -1; in_catalogue marks the rows that own their id.
  std::vector<std::int32_t> id(db.cards.size(), -1);
  std::vector<bool> in_catalogue(db.cards.size(), false);
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    id.at(catalogue[i]) = static_cast<std::int32_t>(i);
    in_catalogue.at(catalogue[i]) = true;
  }
  // link calls this only for rows marked in_catalogue, so the result is always set where it is
  // dereferenced.
  auto first_position = [&](CardRow base) -> std::optional<std::int32_t> {
    for (std::size_t i = 0; i < catalogue.size(); ++i)
      if (catalogue[i] == base) return static_cast<std::int32_t>(i);
    return std::nullopt;
  };
  // The first wave holds every catalogue card with its own id; link adds hero and evolved forms of
  // catalogue cards with their base's id.
  std::vector<std::pair<std::int32_t, CardRow>> wave;
  for (std::size_t i = 0; i < catalogue.size(); ++i) wave.emplace_back(static_cast<std::int32_t>(i), catalogue[i]);
  auto link = [&](CardRow base, CardRow form) {
    if (base >= id.size() || !in_catalogue[base] || form >= id.size()) return;
    const std::int32_t j = *first_position(base);
    // A form that already has an id keeps it, including a form that is itself in the catalogue.
    if (id[form] == -1) id[form] = j;
    wave.emplace_back(j, form);
  };
  for (const auto& [base, form] : db.hero_form_index) link(base, form);
  for (const auto& e : db.evolution_index) link(e[0], e[2]);

  // Breadth first: each wave passes its ids to the units its rows release and to a ReRoll
  // ability's unit. A row outside the catalogue is queued at most once, so cycles end.
  std::vector<bool> reached(db.cards.size(), false);
  while (!wave.empty()) {
    std::vector<std::pair<std::int32_t, CardRow>> next;
    auto reach = [&](std::int32_t from, CardRow row) {
      if (row >= id.size()) return;
      // The first wave to reach a row fixes its id; later waves leave it.
      if (id[row] == -1) id[row] = from;
      if (!in_catalogue[row] && !reached[row]) {
        reached[row] = true;
        next.emplace_back(id[row], row);
      }
    };
    for (const auto& [from, row] : wave) {
      for (const UnitLink& u : units_of(db, row)) reach(from, u.unit);
      const CardDef& card = db.card(row);
      if (card.ability)
        if (const auto* reroll = std::get_if<effect::ReRoll>(&card.ability->effect)) reach(from, reroll->unit);
    }
    wave = std::move(next);
  }
  // An evolved form that is still unreached takes its base's id, which stays -1 if the base was
  // also unreached.
  for (const auto& e : db.evolution_index)
    if (e[2] < id.size() && id[e[2]] == -1 && e[0] < id.size()) id[e[2]] = id[e[0]];
  return id;
}

// The calibration the object's battles run under; one the options cannot be written over is
// refused by reset.
std::expected<Calib, std::string> battles_calib(const BattleObject& obj) {
  // The object's overrides are passed by pointer, null for none. An error means the options cannot
  // be applied over that calibration.
  return effective_calib(obj.own_calib ? &*obj.own_calib : nullptr, obj.options);
}

}  // namespace

namespace {

// Every Battle of a process reads the one embedded card table: it is parsed, judged and indexed
// once, on the first Battle, and shared read-only from then on.
struct SharedTable {
  // The three parts are shared by every BattleObject of the process, so none of them may be
  // mutated after build_shared_table.
  std::shared_ptr<const CardDb> db;
  std::shared_ptr<const CoreCards> cards;
  std::shared_ptr<const UnitTypes> unit_types;
};

std::expected<SharedTable, std::string> build_shared_table() {
  auto loaded = CardDb::load();
  if (!loaded) return std::unexpected(loaded.error());
  SharedTable t;
  t.db = std::make_shared<const CardDb>(std::move(*loaded));
  const CardDb& db = *t.db;
  auto types = std::make_shared<UnitTypes>();
  // Unit type names are the sorted, distinct unit_name values of all non-spell cards.
  std::set<std::string> names;
  for (const CardDef& c : db.cards)
    if (c.kind != CardKind::Spell) names.insert(c.unit_name);
  types->names.assign(names.begin(), names.end());
  types->of_row.assign(db.cards.size(), -1);
  for (std::size_t r = 0; r < db.cards.size(); ++r) {
    const CardDef& c = db.cards[r];
    if (c.kind == CardKind::Spell) continue;
    // Each non-spell row finds its index by binary search, so rows that share a unit name share an
    // index. For example, Knight, Giant and Archer sort to Archer 0, Giant 1, Knight 2.
    const auto at = std::lower_bound(types->names.begin(), types->names.end(), c.unit_name);
    types->of_row[r] = static_cast<std::int32_t>(at - types->names.begin());
  }
  t.unit_types = std::move(types);
  t.cards = core_cards_of(t.db);
  return t;
}

// Built under the static's own lock, so that threads constructing their first Battles at once
// share one table.
const std::expected<SharedTable, std::string>& shared_table() {
  // A failed load is cached too, so every later build reports the same error without trying again.
  static const std::expected<SharedTable, std::string> table = build_shared_table();
  return table;
}

}  // namespace

// Checks run in this order: slot mapping, overrides, options, shared table, catalogue names and
// duplicates, levels, tower rows, tower ladders, card values. The first failure returns, and the
// partly filled object is discarded.
Build BattleObject::build(const BattleBuildArgs& args) {
  BattleObject obj;
  // The state view indexes its three tower slots with these.
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < 3; ++k)
      if (const std::int32_t v = args.slot_of_k[t][k]; v < 0 || v > 2)
        return std::unexpected(value_error("slot_of_k[" + std::to_string(t) + "][" + std::to_string(k) + "] = " +
                                           std::to_string(v) + " is not 0, 1 or 2"));
  // An empty override map counts as none: own_calib stays unset and the shipped calibration
  // applies.
  if (args.calibration_overrides && !args.calibration_overrides->empty()) {
    std::vector<CalibOverride> list;
    for (const auto& [name, text] : *args.calibration_overrides) list.push_back({name, text});
    auto applied = apply_calibration_overrides(list);
    if (!applied) return std::unexpected(value_error(applied.error()));
    obj.own_calib = std::move(applied->calib);
    obj.overrides = std::move(applied->applied);
  }
  auto options = parse_calib_options(args.path_search, args.ground_y_clamp, args.ground_deploy_point,
                                     args.death_spawn_pushback, args.tap_snap);
  if (!options) return std::unexpected(value_error(options.error()));
  obj.options = *options;

  const auto& table = shared_table();
  // A table that failed to load is a Runtime error, not a fault in the arguments.
  if (!table) return std::unexpected(runtime_error(card_table_failure(table.error())));
  const std::shared_ptr<const CardDb>& db = table->db;

  // Given names keep the caller's order; without names the default catalogue is used.
  if (args.card_names) {
    for (const std::string& name : *args.card_names) {
      auto row = resolve_card_name(*db, name);
      if (!row) return std::unexpected(value_error(row.error()));
      obj.catalogue.push_back(*row);
    }
  } else {
    obj.catalogue = default_catalogue(*db);
  }
  {
    // Duplicates are judged by row, so any two names that resolve to the same row are refused.
    std::set<CardRow> seen;
    for (CardRow row : obj.catalogue)
      if (!seen.insert(row).second)
        return std::unexpected(value_error("card " + calib_quoted(db->card(row).name) + " listed twice"));
  }

  if (args.level)
    if (auto ok = judge_level("level", *args.level); !ok) return std::unexpected(value_error(ok.error()));
  if (args.tower_level)
    if (auto ok = judge_level("tower_level", *args.tower_level); !ok)
      return std::unexpected(value_error(ok.error()));
  obj.level = args.level;
  obj.tower_level = args.tower_level;
  // db must be set before card_level, which falls back to the highest level in db's rarity table
  // when no level was given.
  obj.db = db;
  const std::int32_t level = obj.card_level();
  // Every catalogue card must have data at the effective card level.
  for (CardRow row : obj.catalogue)
    if (auto ok = check_levels(*db, row, level); !ok)
      return std::unexpected(value_error("level " + std::to_string(level) + ": " + ok.error()));
  const std::int32_t towers = obj.tower_level_value();
  // The crown towers are checked at the tower level, which defaults to the card level.
  for (const char* name : {"KingTower", "PrincessTower"}) {
    const auto row = db->find(name);
    if (!row) return std::unexpected(runtime_error(std::string("cards.json has no ") + name));
    if (auto ok = check_levels(*db, *row, towers); !ok)
      return std::unexpected(value_error("tower_level " + std::to_string(towers) + ": " + ok.error()));
  }
  // A rate the object's own towers cannot count at its tower level is refused here, where the
  // override comes in, instead of at every reset.
  if (auto ok = tower_ladders_fit(obj.own_calib ? *obj.own_calib : shipped_calib(), towers); !ok)
    return std::unexpected(value_error("tower_level " + std::to_string(towers) + ": " + ok.error()));
  // Likewise a card value the card cannot carry, which every reset would refuse.
  if (const auto calib = battles_calib(obj); calib)
    if (auto with = CardDb::with_values(*calib, db); !with) return std::unexpected(value_error(with.error()));

  // The derived ids and shared pointers are filled only after every check has passed.
  obj.catalogue_id_of_row = catalogue_ids(*db, obj.catalogue);
  obj.unit_types = table->unit_types;
  obj.slot_of_k = args.slot_of_k;
  obj.cards = table->cards;
  return obj;
}

std::int32_t BattleObject::card_level() const {
  return level ? *level : highest_table_level(db->rarities);
}

std::int32_t BattleObject::tower_level_value() const {
  if (tower_level) return *tower_level;
  return card_level();
}

std::expected<void, std::string> BattleObject::set_command_delay(std::uint32_t blue, std::uint32_t red) {
  // Judged against the battle that could end the soonest; reset judges the delay again against the
  // battle it starts.
  const auto calib = battles_calib(*this);
  // If the calibration cannot be formed, the bound uses the shipped calibration; reset refuses
  // that configuration anyway.
  const std::uint64_t end = earliest_end_tick(calib ? *calib : shipped_calib());
  // The longest delay is the number of ticks from the earliest end to kLastTick, or zero if the
  // end is at or past it. For example, if the end were 100 and kLastTick 150, delays up to 50
  // would pass.
  const std::uint64_t longest = end < kLastTick ? kLastTick - end : 0;
  for (const auto& [name, delay] : {std::pair{"blue", blue}, std::pair{"red", red}})
    if (delay > longest)
      return std::unexpected(std::string(name) + " " + std::to_string(delay) + " is beyond " +
                             std::to_string(longest) +
                             ", the longest command delay a battle can count to its end with");
  // Both delays are stored only when both pass; a refusal leaves the previous pair in place.
  command_delay_ticks = {blue, red};
  return {};
}

// On refusal the running battle and the step log are left untouched.
std::expected<void, std::string> BattleObject::reset(const ResetArgs& args) {
  ResetObject o;
  o.cards = cards;
  o.catalogue = catalogue;
  // o points into this object's own_calib, and that pointer is valid only for the duration of this
  // call.
  o.own_calib = own_calib ? &*own_calib : nullptr;
  o.options = options;
  o.card_level = card_level();
  o.tower_level = tower_level_value();
  o.command_delay_ticks = command_delay_ticks;
  auto fresh = try_new(o, args);
  if (!fresh) return std::unexpected(fresh.error());
  state = std::move(*fresh);
  // The log belongs to the replaced battle, so it is emptied along with it.
  step_log.clear();
  return {};
}

}  // namespace kobrant
