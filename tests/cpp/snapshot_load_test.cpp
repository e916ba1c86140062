// Save and load: the document's form, the round trip, and one faulty snapshot per check of the
// load, each written from a real battle's record with one value spoiled.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "snapshot_battle_support.hpp"
#include "arena/shipped_arena.hpp"
#include "battle/battle_object.hpp"
#include "battle/state_json.hpp"
#include "card/effect_block.hpp"
#include "json/parse.hpp"
#include "snapshot/snapshot.hpp"
#include "state/reset.hpp"

namespace kobrant {
namespace snapshot_load_test {

BattleObject& object() {
  static BattleObject obj = [] {
    auto built = BattleObject::build(BattleBuildArgs{std::nullopt, {{{0, 1, 2}, {0, 1, 2}}}});
    if (!built) throw std::runtime_error(built.error().message);
    return std::move(*built);
  }();
  return obj;
}

// Decks by card name, as catalogue ids.
std::vector<std::int64_t> deck_of(std::initializer_list<const char*> names) {
  const BattleObject& obj = object();
  std::vector<std::int64_t> ids;
  for (const char* name : names)
    for (std::size_t i = 0; i < obj.catalogue.size(); ++i)
      if (obj.db->cards[obj.catalogue[i]].name == name) ids.push_back(static_cast<std::int64_t>(i));
  return ids;
}
const std::vector<std::int64_t>& deck() {
  static const auto d = deck_of({"Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"});
  return d;
}

// The object's cards and a mirror and a variant spell after them, for the checks that refuse
// such a card.
std::shared_ptr<const CardDb> with_mirror() {
  static const std::shared_ptr<const CardDb> db = [] {
    auto d = std::make_shared<CardDb>(*object().db);
    CardDef mirror{};
    mirror.name = "MirrorSpell";
    mirror.kind = CardKind::Spell;
    mirror.spell = SpellDef{shape::Mirror{}, PlacementAnywhere{}};
    d->cards.push_back(mirror);
    CardDef variant = mirror;
    variant.name = "VariantSpell";
    variant.spell = SpellDef{shape::Variant{}, PlacementAnywhere{}};
    d->cards.push_back(variant);
    // And an evolved form of the first card that turns back into it, for the evolution counters
    // and the scheduled transforms.
    CardDef evolved = d->cards[0];
    evolved.name += "Evo";
    evolved.form_of = CardRow{0};
    evolved.evo = EvoDef{};
    evolved.transform_at_hp = TransformDef{50, CardRow{0}};
    d->evolved_rows.push_back(static_cast<CardRow>(d->cards.size()));
    d->cards.push_back(evolved);
    return std::shared_ptr<const CardDb>(std::move(d));
  }();
  return db;
}

// A battle a few seconds into a fight: units on the board, shots in the air.
const BattleState& fight() {
  static const std::unique_ptr<BattleState> st = [] {
    BattleObject& obj = object();
    ResetArgs args;
    args.seed = 5;
    args.decks = {deck(), deck()};
    if (auto r = obj.reset(args); !r) throw std::runtime_error(r.error());
    std::vector<StepCommandRun> log;
    obj.run_ticks(95, log);  // past the deploy lockout
    for (int i = 0; i < 8; ++i) {
      (void)obj.step_commands({{0, i % 4, 160000, 200000 + 10000 * i}, {1, (i + 1) % 4, 150000, 380000}});
      obj.run_ticks(30, log);
    }
    return std::make_unique<BattleState>(*obj.state);
  }();
  return *st;
}

std::expected<BattleState, std::string> load(std::string_view text) {
  return BattleState::load(text, object().db, shipped_arena().clone());
}

Snapshot record_of(const BattleState& st) {
  auto snap = json::from_text<Snapshot>(st.save());
  if (!snap) throw std::runtime_error(snap.error());
  return std::move(*snap);
}

// The load's answer to the fight's snapshot with one change made to its record, against the
// cards with a mirror.
std::string refusal(const std::function<void(Snapshot&)>& spoil) {
  Snapshot snap = record_of(fight());
  snap.cards_fingerprint = with_mirror()->cards_fingerprint();
  spoil(snap);
  auto st = BattleState::load(json::to_text(snap), with_mirror(), shipped_arena().clone());
  return st ? std::string("loaded") : st.error();
}

std::uint16_t row_where(const std::function<bool(const CardDef&)>& pred) {
  const CardDb& db = *with_mirror();
  for (std::uint16_t r = 0; r < db.cards.size(); ++r)
    if (pred(db.cards[r])) return r;
  throw std::runtime_error("no such card row");
}

// The top-level keys in the order written.
std::vector<std::string> keys_of(const std::string& text) {
  json::Cursor c(text);
  std::vector<std::string> keys;
  c.peek_ws();
  c.bump();
  bool first = true;
  for (;;) {
    auto key = c.map_next_key(first);
    if (!key || !key->present) break;
    keys.emplace_back(key->text);
    if (!c.map_colon() || !c.skip_value()) break;
  }
  return keys;
}

TEST(SnapshotSave, DocumentFormAndOrder) {
  const BattleState& st = fight();
  const std::string text = st.save();
  EXPECT_EQ(text.rfind("{\"format\":20,\"cards_fingerprint\":", 0), 0u);
  EXPECT_EQ(text, st.save());
  EXPECT_EQ(text.find_first_of(" \n\t\r"), std::string::npos);
  const std::string tail = "\"state_hash\":" + std::to_string(st.state_hash(false)) + "}";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_NE(text.find("\"outcome\":null"), std::string::npos);

  std::vector<std::string> expected = {"format", "cards_fingerprint", "arena_fingerprint", "calib", "path_model",
                                       "push_model", "footprint_model"};
  for (std::string_view k : kBattleSavedFields)
    if (k != "calib" && k != "client_rng") expected.emplace_back(k);
  expected.insert(expected.begin() + 7, expected[7]);  // tower_sight_reading stands after the models
  expected.erase(expected.begin() + 7);
  expected.push_back("state_hash");
  EXPECT_EQ(keys_of(text), expected);  // 54 members: no client value

  // The model codes after the copy are the copy's models, each as its code.
  for (unsigned k = 0; k < 3; ++k) {
    BattleState m = st;
    m.calib.push_model = static_cast<PushModel>(k);
    m.calib.path_model = static_cast<PathModel>(k + 1);
    const std::string codes = ",\"path_model\":" + std::to_string(k + 1) + ",\"push_model\":" + std::to_string(k) + ",";
    EXPECT_NE(m.save().find(codes), std::string::npos) << codes;
  }

  BattleState with = st;
  with.client_rng = 7;
  const auto keys = keys_of(with.save());
  ASSERT_EQ(keys.size(), 55u);
  EXPECT_EQ(keys[47], "client_rng");
}

TEST(SnapshotSave, FreshBattleWritesEmptyBuffers) {
  BattleObject& obj = object();
  ResetArgs args;
  args.decks = {deck(), deck()};
  ASSERT_TRUE(obj.reset(args).has_value());
  const std::string text = obj.state->save();
  EXPECT_NE(text.find(",\"dmg\":{\"hits\":[]},"), std::string::npos);
  EXPECT_NE(text.find(",\"projectiles\":[],"), std::string::npos);
  EXPECT_NE(text.find(",\"grid16402\":null,"), std::string::npos);
}

TEST(SnapshotLoad, RoundTripKeepsBytesAndHashes) {
  const BattleState& st = fight();
  const std::string text = st.save();
  auto loaded = load(text);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->save(), text);
  // Both battles run on alike.
  BattleState a = st;
  for (int t = 0; t < 120; ++t) {
    a.tick_once();
    loaded->tick_once();
    ASSERT_EQ(a.state_hash(false), loaded->state_hash(false)) << "tick " << t;
  }
}

TEST(SnapshotLoad, RandomBattlesSavedMidFlightRunOnAlike) {
  BattleObject& obj = object();
  // The cards a reset accepts; a deck of others is refused.
  const std::vector<std::int64_t> playable = snapshot_battle_support::playable(obj);
  ASSERT_GE(playable.size(), 8u);
  std::mt19937_64 rng(21);
  for (int battle = 0; battle < 10; ++battle) {
    ResetArgs args;
    args.seed = rng();
    args.decks.assign(2, {});
    for (auto& deck : args.decks)
      while (deck.size() < 8) {
        const std::int64_t id = playable[rng() % playable.size()];
        if (std::find(deck.begin(), deck.end(), id) == deck.end()) deck.push_back(id);
      }
    ASSERT_TRUE(obj.reset(args).has_value());
    const std::uint32_t save_at = static_cast<std::uint32_t>(rng() % 300);
    std::vector<StepCommandRun> log;
    std::unique_ptr<BattleState> copy;
    // The same calls on the copy: its state is swapped into the object for them.
    auto on_copy = [&](auto&& call) {
      std::swap(obj.state, copy);
      call();
      std::swap(obj.state, copy);
    };
    for (std::uint32_t t = 0; t < 400 && !decided(obj.state->outcome); ++t) {
      if (t == save_at) {
        auto l = load(obj.state->save());
        ASSERT_TRUE(l.has_value()) << l.error();
        copy = std::make_unique<BattleState>(std::move(*l));
      }
      std::vector<StepCommand> cmds;
      if (t % 15 == 0)
        cmds.push_back(StepCommand{static_cast<std::int64_t>(t / 15 % 2), static_cast<std::int64_t>(rng() % 4),
                                   static_cast<std::int32_t>(20000 + rng() % 280000),
                                   static_cast<std::int32_t>(30000 + rng() % 500000)});
      (void)obj.step_commands(cmds);
      obj.run_ticks(1, log);
      if (copy) {
        on_copy([&] {
          (void)obj.step_commands(cmds);
          obj.run_ticks(1, log);
        });
        ASSERT_EQ(copy->state_hash(false), obj.state->state_hash(false)) << "battle " << battle << " tick " << t;
      }
    }
  }
}

struct Refused {
  const char* what;
  std::string text;
  std::string message;
};

TEST(SnapshotLoad, ReaderRefusals) {
  const std::string good = fight().save();
  std::string ticked = good;
  {
    Snapshot snap = record_of(fight());
    snap.tick += 1;
    ticked = json::to_text(snap);
  }
  auto replace = [&](std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::vector<Refused> cases = {
      {"empty", "", "snapshot: EOF while parsing a value at line 1 column 0"},
      {"no format", "{}", "snapshot: missing field `format` at line 1 column 2"},
      {"old format", R"({"format":19})", "snapshot format 19 != engine format 20"},
      {"twice", R"({"format":20,"format":20})", "snapshot: duplicate field `format` at line 1 column 21"},
      {"array", "[20]", "snapshot: invalid length 1, expected struct Snapshot with 55 elements at line 1 column 4"},
      {"two elements", "[20,1]", "snapshot: trailing characters at line 1 column 5"},
      {"text after", good + " x", "snapshot: trailing characters at line 1 column "},
      {"path code", replace(good, "\"path_model\":", "\"path_model\":9,\"x\":"),
       "snapshot: unknown PathModel code 9 at line 1 column "},
      // The first code past each model's variants, in the copy and at the top level.
      {"path code 4", replace(good, "\"path_model\":", "\"path_model\":4,\"x\":"),
       "snapshot: unknown PathModel code 4 at line 1 column "},
      {"push code 3", replace(good, "\"push_model\":", "\"push_model\":3,\"x\":"),
       "snapshot: unknown PushModel code 3 at line 1 column "},
      {"top path code 4", replace(good, "},\"path_model\":", "},\"path_model\":4,\"x\":"),
       "snapshot: unknown PathModel code 4 at line 1 column "},
      {"top push code 3", replace(good, "},\"path_model\":", "},\"push_model\":3,\"path_model\":"),
       "snapshot: unknown PushModel code 3 at line 1 column "},
  };
  for (const Refused& c : cases) {
    auto st = load(c.text);
    ASSERT_FALSE(st.has_value()) << c.what;
    EXPECT_EQ(st.error().substr(0, c.message.size()), c.message) << c.what;
  }
  // The saved hash, then the one the loaded state rebuilds to: lowercase hexadecimal.
  BattleState later = fight();
  later.tick += 1;
  auto hex = [](std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return std::string(text);
  };
  auto t = load(ticked);
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error(), "snapshot self-check failed: saved hash " + hex(fight().state_hash(false)) + ", rebuilt " +
                           hex(later.state_hash(false)));
  // Only whitespace may follow the document; a key the reader does not know is passed over.
  EXPECT_TRUE(load(good + " \n\t").has_value());
  EXPECT_TRUE(load(replace(good, "{\"format\":20,", "{\"format\":20,\"extra\":[1,{}],")).has_value());
}

TEST(SnapshotLoad, BoundToCardDataArenaAndAValidCalibration) {
  const std::string good = fight().save();
  auto other = std::make_shared<CardDb>(*object().db);
  other->cards[0].hitpoints += 1;
  auto st = BattleState::load(good, other, shipped_arena().clone());
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), "snapshot was saved against different card data");

  Arena arena = shipped_arena().clone();
  arena.height += 1;
  st = BattleState::load(good, object().db, std::move(arena));
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), "snapshot was saved against a different arena");

  // A copy whose knockback options the engine cannot run together.
  Snapshot snap = record_of(fight());
  snap.calib.knock_stacking = KnockStacking::VectorSum;
  snap.calib.knock_law = KnockLaw::Client16402;
  st = load(json::to_text(snap));
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().rfind("snapshot: knockback.STACKING = VectorSum", 0), 0u) << st.error();
}

struct Spoiled {
  const char* what;
  std::function<void(Snapshot&)> spoil;
};

TEST(SnapshotLoad, EveryInconsistentTableIsRefused) {
  const CardDb& db = *with_mirror();
  const auto cards = static_cast<std::uint16_t>(db.cards.size());
  const std::uint16_t mirror = row_where([](const CardDef& c) { return c.spell && c.spell->shape.get<shape::Mirror>(); });
  const std::uint16_t variant = row_where([](const CardDef& c) { return c.spell && c.spell->shape.get<shape::Variant>(); });
  const std::uint16_t turning = row_where([](const CardDef& c) { return c.transform_at_hp.has_value(); });
  const std::uint16_t plain = row_where([](const CardDef& c) { return !c.enchant && !c.ability && !c.transform_at_hp; });
  const Snapshot base = record_of(fight());
  const std::uint32_t n = static_cast<std::uint32_t>(base.ents.alive.size());
  ASSERT_GT(n, 8u);
  std::uint32_t dead = n;
  for (std::uint32_t s = 0; s < n; ++s)
    if (!base.ents.alive[s]) dead = s;
  const std::uint32_t unit = 6;  // the first unit after the six towers
  ASSERT_TRUE(base.ents.alive[unit]);
  const EntityId unit_id{unit, base.ents.generation[unit]};
  const std::vector<Spoiled> cases = {
      // Models and cell size.
      {"path model", [](Snapshot& s) { s.path_model.value = PathModel::LaneFlow; s.calib.path_model = PathModel::GridAStar; }},
      {"bucket cell", [](Snapshot& s) { s.bucket_subtiles = 8999; }},
      // Column lengths.
      {"long chase", [](Snapshot& s) { s.ents.chase_last_pos.push_back(Vec2{}); }},
      // The free stack, the counters and the uids.
      {"free past", [n](Snapshot& s) { s.ents.free.push_back(n); }},
      {"free live", [unit](Snapshot& s) { s.ents.free.push_back(unit); }},
      {"team seq", [unit](Snapshot& s) { s.ents.team_seq[unit] = s.ents.team_counter[team_index(s.ents.team[unit])]; }},
      {"creation seq", [unit](Snapshot& s) { s.ents.creation_seq[unit] = s.ents.creation_counter; }},
      {"one uid twice", [unit](Snapshot& s) {
         s.ents.team_seq[unit] = s.ents.team_seq[team_index(s.ents.team[unit]) == 0 ? 0 : 3];
       }},
      // Handles and rows anywhere.
      {"target", [n, unit](Snapshot& s) { s.ents.target[unit] = EntityId{n, 0}; }},
      {"death queue", [n](Snapshot& s) { s.death_queue.push_back(EntityId{n + 5, 0}); }},
      {"hand row", [cards](Snapshot& s) { s.players[1].hand[0] = cards; }},
      {"buff row", [&db, unit](Snapshot& s) { s.ents.buffs[unit * 4].id = static_cast<std::uint16_t>(db.buffs.size() + 1); }},
      {"forms", [](Snapshot& s) { s.forms[0].assign(8, 3); }},
      // The sixteen checks.
      {"lifetime", [n](Snapshot& s) { s.lifetime_acc.assign(n + 1, 0); }},
      {"card cell", [cards, dead](Snapshot& s) { s.ents.card[dead == s.ents.alive.size() ? 0 : dead] = cards; }},
      {"hero past", [n](Snapshot& s) { s.hero_units.push_back(HeroUnit{EntityId{n, 0}}); }},
      {"hero without ability", [unit_id](Snapshot& s) { s.hero_units.push_back(HeroUnit{unit_id}); }},
      {"hero row", [plain](Snapshot& s) { s.players[0].heroes.push_back(plain); }},
      {"spawn row", [cards](Snapshot& s) { s.spawn_queue.push_back(PendingSpawn{Team::Blue, cards}); }},
      {"mirror cell", [mirror, unit](Snapshot& s) { s.ents.card[unit] = mirror; }},
      {"variant cell", [variant, unit](Snapshot& s) { s.ents.card[unit] = variant; }},
      {"mirror spell", [mirror](Snapshot& s) { s.spells.push_back(Spell{Team::Blue, mirror}); }},
      {"mirror spawn", [mirror](Snapshot& s) { s.spawn_queue.push_back(PendingSpawn{Team::Blue, mirror}); }},
      {"mirror played", [mirror](Snapshot& s) { s.players[1].last_played = mirror; }},
      {"evo counter", [plain](Snapshot& s) { s.players[0].evo.push_back(EvoCounter{plain, plain, 0}); }},
      {"evo counter form", [](Snapshot& s) { s.players[0].evo.push_back(EvoCounter{0, 0, 0}); }},
      {"enchant cell", [plain, unit](Snapshot& s) { s.ents.enchant[unit] = EnchantSlot{EntityId{}, plain, 1, 0, 0}; }},
      {"enchant shot", [plain](Snapshot& s) {
         Projectile shot;
         shot.enchant = EnchantPayload{EntityId{}, plain, 1};
         s.projectiles.push_back(shot);
       }},
      {"enchant pending", [plain](Snapshot& s) {
         s.effects.enchants.push_back(EnchantOn{EntityId{}, EnchantPayload{EntityId{}, plain, 1}});
       }},
      {"enchant picks", [unit](Snapshot& s) { s.ents.enchant_picks[unit].push_back(EntityId{}); }},
      {"transform", [plain, unit_id](Snapshot& s) {
         s.scheduled.push_back(Scheduled{0, TransformAction{unit_id, plain}});
       }},
      {"transform into", [turning, unit_id](Snapshot& s) {
         s.ents.card[unit_id.index] = turning;
         const std::uint16_t into = with_mirror()->cards[turning].transform_at_hp->unit == 0 ? 1 : 0;
         s.scheduled.push_back(Scheduled{0, TransformAction{unit_id, into}});
       }},
      {"scheduled buff", [&db, unit_id](Snapshot& s) {
         s.scheduled.push_back(Scheduled{0, BuffAction{unit_id, static_cast<std::uint16_t>(db.buffs.size())}});
       }},
      // Runs the passes could not step.
      {"slap phase", [unit_id](Snapshot& s) { s.slaps.runs.push_back(SlapRun{unit_id, 4}); }},
      {"spin begun later", [unit_id](Snapshot& s) { s.spins.push_back(SpinRun{unit_id, 0, false, s.tick + 1}); }},
  };
  for (const Spoiled& c : cases) EXPECT_EQ(refusal(c.spoil), "snapshot entity tables are inconsistent") << c.what;
  // Stale handles below the slot count pass the checks; a longer optional column is cut.
  Snapshot stale = base;
  stale.death_queue.push_back(EntityId{0, 77});
  stale.hero_units.push_back(HeroUnit{EntityId{dead == n ? 0 : dead, 77}});
  // A transform whose unit is gone passes though the slot's card turns into another row.
  const auto& held = db.cards[base.ents.card[unit]].transform_at_hp;
  const std::uint16_t other = held && held->unit == plain ? mirror : plain;
  stale.scheduled.push_back(Scheduled{0, TransformAction{EntityId{unit, unit_id.generation + 1}, other}});
  EXPECT_TRUE(check_snapshot_tables(stale, db).has_value());
  EXPECT_EQ(refusal([](Snapshot& s) { s.ents.source.push_back(1); s.ents.dash_mark.push_back(3); }), "loaded");
}

// The hash a self-check refusal says the state rebuilds to; none for any other answer.
std::optional<std::uint64_t> rebuilt_hash(const std::expected<BattleState, std::string>& st) {
  constexpr std::string_view kRebuilt = ", rebuilt 0x";
  if (st || !st.error().starts_with("snapshot self-check failed")) return std::nullopt;
  return std::stoull(st.error().substr(st.error().find(kRebuilt) + kRebuilt.size()), nullptr, 16);
}

// The load of a record under the hash its state rebuilds to, when that is all it refuses.
std::expected<BattleState, std::string> load_rehashed(Snapshot snap) {
  auto st = load(json::to_text(snap));
  const auto hash = rebuilt_hash(st);
  if (!hash) return st;
  snap.state_hash = *hash;
  return load(json::to_text(snap));
}

// The same with one column of its entity table left out of the text.
std::expected<BattleState, std::string> load_omitting(const Snapshot& snap, std::string_view column) {
  auto doc = json::parse(json::to_text(snap));
  if (!doc) throw std::runtime_error(doc.error());
  json::Object& ents = *doc->find("ents")->as_object();
  std::erase_if(ents, [&](const json::Member& m) { return m.first == column; });
  auto st = load(json::write_compact(*doc));
  const auto hash = rebuilt_hash(st);
  if (!hash) return st;
  *doc->find("state_hash") = json::Value(*hash);
  return load(json::write_compact(*doc));
}

// The copy's own card values are applied before the card-data fingerprint is taken: a battle
// saved under them loads into an object without them.
TEST(SnapshotLoad, TheCopysCardValuesComeBeforeTheFingerprint) {
  Snapshot valued = record_of(fight());
  valued.calib.card_values = CardValues::Client16402;
  valued.calib.card_value_overrides = {CardValue{"Giant", CardValueColumn::Hitpoints, 999}};
  valued.calib.card_values_table = object().db->version;
  auto run_db = CardDb::with_values(valued.calib, object().db);
  ASSERT_TRUE(run_db.has_value()) << run_db.error();
  ASSERT_NE((*run_db)->cards_fingerprint(), object().db->cards_fingerprint());
  valued.cards_fingerprint = (*run_db)->cards_fingerprint();
  auto st = load_rehashed(valued);
  EXPECT_TRUE(st.has_value()) << st.error();
}

// Plays on a loaded battle until units stand in reused and new slots.
void play_on(BattleState& st) {
  BattleObject& obj = object();
  auto battle = std::make_unique<BattleState>(std::move(st));
  std::swap(obj.state, battle);
  std::vector<StepCommandRun> log;
  for (int i = 0; i < 6; ++i) {
    (void)obj.step_commands({{0, i % 4, 160000, 200000}, {1, (i + 2) % 4, 150000, 380000}});
    obj.run_ticks(25, log);
  }
  std::swap(obj.state, battle);
  st = std::move(*battle);
}

// Every per-slot column of the saved entity table cut to one cell, and emptied as an omitted
// column reads: a column the load pads loads, and units are then made in every slot; any other
// is refused by its name. So are the lifetime lists, which may stop short of the table.
TEST(SnapshotLoad, EveryColumnCutShortIsPaddedOrRefusedByName) {
  const Snapshot base = record_of(fight());
  const std::size_t n = base.ents.alive.size();
  ASSERT_FALSE(base.ents.free.empty()) << "a freed slot, to be reused after the load";
  auto all_lengths_hold = [n](const BattleState& st) {
    bool ok = st.lifetime_ms.size() >= n && st.lifetime_acc.size() >= n;
    st.ents.for_each_column([&](const ColumnInfo& info, const auto& col) {
      if constexpr (requires { col.find(std::size_t{0}); })
        ok = ok && col.size() == st.ents.alive.size() * (info.shape == ColumnShape::Quad ? kBuffSlotsPerUnit : 1);
    });
    return ok && st.lifetime_ms.size() >= st.ents.alive.size() && st.lifetime_acc.size() >= st.ents.alive.size();
  };
  std::size_t per_slot = 0;
  for (const std::size_t keep : {std::size_t{1}, std::size_t{0}}) {
    for (const ColumnInfo& column : kEntityColumns) {
      Snapshot snap = base;
      bool cut = false;
      snap.ents.for_each_column([&](const ColumnInfo& info, auto& col) {
        if constexpr (requires { col.resize(std::size_t{0}); col.find(std::size_t{0}); })
          if (info.index == column.index) {
            col.resize(keep);
            cut = true;
          }
      });
      if (!cut) continue;
      per_slot += keep;
      auto st = load_rehashed(snap);
      const std::string what = std::string(column.name) + " cut to " + std::to_string(keep);
      if (!column.may_miss) {
        // A table cut at its slot count itself is refused at its first column.
        const bool slots = column.name == "alive";
        const std::string cells = column.shape == ColumnShape::Quad ? " slots of 4" : " slots";
        EXPECT_EQ(st ? "loaded" : st.error(), "snapshot: ents." + std::string(slots ? "generation" : column.name) +
                                                  " has " + std::to_string(slots ? n : keep) + " cells for " +
                                                  std::to_string(slots ? keep : n) + cells)
            << what;
        continue;
      }
      ASSERT_TRUE(st.has_value()) << what << ": " << st.error();
      const std::uint32_t made = st->ents.creation_counter;
      play_on(*st);
      EXPECT_GT(st->ents.creation_counter, made) << what;
      EXPECT_TRUE(all_lengths_hold(*st)) << what;
    }
    if (keep == 0) {
      // Left out of the text: a column the load pads reads as empty, any other is missing.
      for (const ColumnInfo& column : kEntityColumns) {
        auto st = load_omitting(base, column.name);
        if (!column.may_miss) {
          EXPECT_TRUE(!st && st.error().starts_with("snapshot: missing field `" + std::string(column.name) + "`"))
              << column.name << ": " << (st ? "loaded" : st.error());
          continue;
        }
        ASSERT_TRUE(st.has_value()) << column.name << " left out: " << st.error();
        play_on(*st);
        EXPECT_TRUE(all_lengths_hold(*st)) << column.name << " left out";
      }
    }
    for (const bool acc : {false, true}) {
      Snapshot snap = base;
      if (acc) {
        snap.lifetime_acc.resize(keep);
      } else {
        snap.lifetime_ms.resize(keep);
      }
      auto st = load_rehashed(snap);
      ASSERT_TRUE(st.has_value()) << st.error();
      EXPECT_TRUE(all_lengths_hold(*st));
      play_on(*st);
      EXPECT_TRUE(all_lengths_hold(*st));
    }
  }
  EXPECT_EQ(per_slot, 105u);  // every column but the free stack and the two counters
}

// Numbers a battle cannot reach from reset, each refused by name before the battle runs on it.
// A spell of a card that has one in flight, changed by `edit`.
Spell spell_of(std::uint16_t card, const std::function<void(Spell&)>& edit) {
  Spell sp{};
  sp.card = card;
  sp.level = 1;
  edit(sp);
  return sp;
}

TEST(SnapshotLoad, NumbersOutsideTheBattlesBoundsAreRefused) {
  const std::uint32_t unit = 6;
  const EntityId unit_id{unit, fight().ents.generation[unit]};
  const std::uint16_t plain = row_where([](const CardDef& c) { return !c.enchant && !c.ability && !c.transform_at_hp; });
  const std::uint16_t spell = row_where([](const CardDef& c) {
    return c.spell && !c.spell->shape.get<shape::Mirror>() && !c.spell->shape.get<shape::Variant>() &&
           block_at_depth(c, 0) != nullptr;
  });
  // Stamps lie within half the tie-break's room past the end of overtime.
  const std::int64_t stamps = static_cast<std::int64_t>(overtime_end_tick(fight().calib) + kTiebreakTicks / 2);
  struct Bound {
    const char* what;
    std::function<void(Snapshot&)> spoil;
    std::string message;
  };
  const std::vector<Bound> bounds = {
      {"calib", [](Snapshot& s) { s.calib.max_mana = 1001; }, "snapshot: calib.max_mana = 1001 is outside 1 to 1000"},
      {"pushback length", [](Snapshot& s) { s.calib.max_pushback_length = 1000001; },
       "snapshot: calib.max_pushback_length = 1000001 is outside 1 to 1000000"},
      {"calib refill", [](Snapshot& s) { s.calib.hand_refill_ms[1] = -1; },
       "snapshot: calib.hand_refill_ms[1] = -1 is outside 0 to 600000"},
      {"mana unit", [](Snapshot& s) { s.mana_unit = 0; }, "snapshot: mana_unit 0 is not the 28000 its calibration gives"},
      {"mana rate", [](Snapshot& s) { s.mana_rate[1] += 1; }, "snapshot: mana_rate[1] "},
      // Past the last start tick, a battle that goes on is held to what its tie-break still needs
      // and the stamps' room past it.
      {"tick", [](Snapshot& s) { s.tick = 4294967295u; }, "snapshot: tick 4294967295 is beyond 42278"},
      {"delay", [](Snapshot& s) { s.command_delay_ticks[1] = 4227858431u; }, "snapshot: command_delay_ticks[1] 4227858431 is beyond "},
      {"level", [](Snapshot& s) { s.card_level[0] = 1000000000; },
       "snapshot: card_level[0] 1000000000 is outside -1000000 to 1000000"},
      {"deck ladder", [](Snapshot& s) { s.card_level[0] = 999999; }, "snapshot: card_level[0] 999999: "},
      {"tower ladder", [](Snapshot& s) { s.tower_level[1] = 999999; }, "snapshot: tower_level[1] 999999: "},
      {"unit level", [unit](Snapshot& s) { s.ents.level[unit] = -1000001; },
       "snapshot: ents.level[6] -1000001 is outside -1000000 to 1000000"},
      {"position", [unit](Snapshot& s) { s.ents.pos[unit].y = 2147483647; },
       "snapshot: ents.pos.y 2147483647 is outside -54000 to 630000"},
      // Points: the arena (324000 x 576000) widened by three tiles each way, and no further.
      {"point past the left", [unit](Snapshot& s) { s.ents.pos[unit].x = -54001; },
       "snapshot: ents.pos.x -54001 is outside -54000 to 378000"},
      {"point past the top", [unit](Snapshot& s) { s.ents.pos[unit].y = 630001; },
       "snapshot: ents.pos.y 630001 is outside -54000 to 630000"},
      // A live unit stands on the arena itself.
      {"live unit off the arena", [unit](Snapshot& s) { s.ents.pos[unit].x = -1; },
       "snapshot: ents.pos[6].x -1 is outside 0 to 324000, the arena a live unit (Knight) stands on"},
      // A shot's points reach a line's length farther, as far as the card table's lines go.
      {"shot aim", [](Snapshot& s) { s.projectiles.push_back(Projectile{}); s.projectiles.back().aim.x = 2147483647; },
       "snapshot: projectiles.aim.x 2147483647 is outside -"},
      {"push source", [unit, &s_ = fight()](Snapshot& s) {
         s.effects.knocks.push_back(KnockPush{EntityId{unit, s_.ents.generation[unit]}, Vec2{21001, 0}, 100});
       }, "snapshot: effects.knocks.src.x 21001 is outside -3000 to 21000"},
      {"ladder end", [unit](Snapshot& s) { s.ents.push_target[unit].y = 75001; },
       "snapshot: ents.push_target.y 75001 is outside -43000 to 75000"},
      // A stopped ladder keeps the -25 of its last step; a running one never steps below 0.
      {"running ladder", [unit](Snapshot& s) { s.ents.push_active[unit] = true; s.ents.push_speed[unit] = -1; },
       "snapshot: ents.push_speed[6] -1 is below 0, the least an active knockback ladder steps at"},
      {"facing", [unit](Snapshot& s) { s.ents.facing[unit].x = -257; },
       "snapshot: ents.facing.x -257 is outside -256 to 256"},
      {"carry", [](Snapshot& s) { s.projectiles.push_back(Projectile{}); s.projectiles.back().frac.y = 65536; },
       "snapshot: projectiles.frac.y 65536 is outside -65535 to 65535"},
      {"displacement", [unit](Snapshot& s) { s.ents.knock_rem[unit].x = 18000001; },
       "snapshot: ents.knock_rem.x 18000001 is outside -18000000 to 18000000"},
      {"radius", [unit](Snapshot& s) { s.ents.radius[unit] = -2147483647 - 1; }, "snapshot: ents.radius -2147483648 is outside "},
      {"body radius", [unit](Snapshot& s) { s.ents.radius[unit] = 1000001; },
       "snapshot: ents.radius 1000001 is outside -1000000 to 1000000"},
      {"other radius", [unit](Snapshot& s) { s.ents.death_slide_radius[unit] = 18000001; },
       "snapshot: ents.death_slide_radius 18000001 is outside -18000000 to 18000000"},
      {"damage", [unit](Snapshot& s) { s.ents.damage[unit] = 2147483647; },
       "snapshot: ents.damage 2147483647 is outside -1073741824 to 1073741824"},
      {"speed", [unit](Snapshot& s) { s.ents.speed[unit] = -1000000000; },
       "snapshot: ents.speed -1000000000 is outside 0 to 1000000"},
      {"timer", [](Snapshot& s) { s.players[0].refill_ms = -2147483647 - 1; },
       "snapshot: players.refill_ms -2147483648 is outside -536870912 to 536870912"},
      {"counter", [](Snapshot& s) { s.ents.creation_counter = 4294967295u; },
       "snapshot: ents.creation_counter 4294967295 is outside 0 to 2147483648"},
      {"mana", [](Snapshot& s) { s.players[1].mana = -1; }, "snapshot: players[1].mana -1 is outside 0 to 280000"},
      {"bucket cell", [](Snapshot& s) { s.bucket_subtiles = 18000001; }, "snapshot: bucket_subtiles 18000001 is above 18000000"},
      // The calibration's fields of their own shapes.
      {"tower hitpoint rate", [](Snapshot& s) { s.calib.tower_hp_pct.king = 1001; },
       "snapshot: calib.tower_hp_pct.king = 1001 is outside -100 to 1000"},
      {"tower damage rate", [](Snapshot& s) { s.calib.tower_dmg_pct.after_cap = -2147483647 - 1; },
       "snapshot: calib.tower_dmg_pct.after_cap = -2147483648 is outside -100 to 1000"},
      {"pulsing offset", [](Snapshot& s) { s.calib.pulsing_area_offsets.back().second = -1; },
       "snapshot: calib.pulsing_area_offsets[1] = -1 is outside 0 to 536870912"},
      {"clone hitpoints", [](Snapshot& s) { s.calib.clone_hitpoints.first = 0; },
       "snapshot: calib.clone_hitpoints[0] = 0 is outside 1 to 1000000"},
      // Every number of every record, by what it holds.
      {"spell level", [spell](Snapshot& s) { s.spells.push_back(spell_of(spell, [](Spell& sp) { sp.level = -2147483647 - 1; })); },
       "snapshot: spells.level -2147483648 is outside -1000000 to 1000000"},
      {"spell pulse", [spell](Snapshot& s) { s.spells.push_back(spell_of(spell, [](Spell& sp) { sp.pulse = 2147483647; })); },
       "snapshot: spells.pulse 2147483647 is outside -16777216 to 16777216"},
      {"buff pulse", [unit](Snapshot& s) { s.ents.buffs[unit * 4].pulse_amount = 16777217; },
       "snapshot: ents.buffs.pulse_amount 16777217 is outside -16777216 to 16777216"},
      {"roll length", [spell](Snapshot& s) {
         s.spells.push_back(spell_of(spell, [](Spell& sp) { sp.motion = RollingMotion{Vec2{}, 0, 2147483647, {}}; }));
       }, "snapshot: spells.motion.len 2147483647 is outside -536870912 to 536870912"},
      {"roll travelled", [spell](Snapshot& s) {
         s.spells.push_back(spell_of(spell, [](Spell& sp) { sp.motion = RollingMotion{Vec2{}, -2147483647 - 1, 0, {}}; }));
       }, "snapshot: spells.motion.travelled -2147483648 is outside -536870912 to 536870912"},
      // As far as card values set it: an offset of up to 1000 from 100.
      {"crown share", [](Snapshot& s) { s.projectiles.push_back(Projectile{}); s.projectiles.back().crown_pct = 1101; },
       "snapshot: projectiles.crown_pct 1101 is outside -100 to 1100"},
      {"buff time", [unit](Snapshot& s) { s.ents.buffs[unit * 4].ms = 2147483647; },
       "snapshot: ents.buffs.ms 2147483647 is outside -536870912 to 536870912"},
      {"spawn wave", [unit](Snapshot& s) { s.ents.spawn_wave_left[unit] = 268435456; },
       "snapshot: ents.spawn_wave_left[6] 268435456 is outside 0 to "},
      // A blow lands saturated at the i32 minimum: only a live unit is held above it.
      {"hitpoints", [unit](Snapshot& s) { s.ents.hp[unit] = -2147483647 - 1; },
       "snapshot: ents.hp[6] -2147483648 is outside -536870912 to 2147483647, the room a live unit (Knight) keeps"},
      {"shield", [unit](Snapshot& s) { s.ents.shield[unit] = -2147483647 - 1; },
       "snapshot: ents.shield -2147483648 is outside -1073741824 to 2147483647"},
      {"spawn tick", [unit](Snapshot& s) { s.ents.spawn_tick[unit] = 4294967295u; },
       "snapshot: ents.spawn_tick 4294967295 is outside 0 to " + std::to_string(stamps)},
      {"fall", [unit_id, plain](Snapshot& s) { s.falls.push_back(FallRun{unit_id, plain, 4294967295u}); },
       "snapshot: falls.land_at 4294967295 is outside 0 to " + std::to_string(stamps)},
      {"crown strike", [unit_id](Snapshot& s) { s.warps.strikes.push_back(StrikeRun{unit_id, 0, 4294967295u}); },
       "snapshot: warps.strikes.crown_from 4294967295 is outside 0 to " + std::to_string(stamps)},
      {"rage ghost", [plain](Snapshot& s) {
         RageGhostRun r;
         r.card = plain;
         r.made = 4294967295u;
         s.evo.rage_ghosts.push_back(r);
       }, "snapshot: evo.rage_ghosts.made 4294967295 is outside 0 to " + std::to_string(stamps)},
      {"command cost", [](Snapshot& s) { s.commands.push_back(PendingCommand{}); s.commands.back().cost = 1073741824; },
       "snapshot: commands.cost 1073741824 is outside 0 to 1000000"},
      // A stamp may lie as far past the end as a command's delay reaches.
      {"delayed command", [stamps](Snapshot& s) {
         s.command_delay_ticks[0] = 1000;
         s.commands.push_back(PendingCommand{});
         s.commands.back().due = static_cast<std::uint32_t>(stamps + 1001);
       }, "snapshot: commands.due " + std::to_string(stamps + 1001) + " is outside 0 to " + std::to_string(stamps + 1000)},
  };
  for (const Bound& b : bounds) {
    const std::string got = refusal(b.spoil);
    EXPECT_EQ(got.substr(0, b.message.size()), b.message) << b.what << ": " << got;
  }
}

// A slot's generation counts its reuses, each a creation: the battle's own snapshots hold it below
// the creation counter. A migrated snapshot's counter was rebuilt from its slot count, so there a
// slot reused more often than that still loads.
TEST(SnapshotLoad, AGenerationStaysBelowTheCreationCounterUnlessMigrated) {
  const CardDb& db = *with_mirror();
  for (const bool migrated : {false, true}) {
    Snapshot snap = record_of(fight());
    const std::uint32_t made = snap.ents.creation_counter;
    snap.ents.generation[6] = made;
    ASSERT_TRUE(check_snapshot_tables(snap, db).has_value());
    const auto ok = check_snapshot_bounds(snap, db, shipped_arena(), migrated);
    if (migrated) {
      EXPECT_TRUE(ok.has_value()) << ok.error();
    } else {
      ASSERT_FALSE(ok.has_value());
      EXPECT_EQ(ok.error(), "snapshot: ents.generation[6] " + std::to_string(made) + " is outside 0 to " +
                                std::to_string(made - 1) + ", the reuses ents.creation_counter " +
                                std::to_string(made) + " counts");
    }
  }
}

// A live unit at one corner of the arena, pushed from the far corner of the bounds and as wide
// as a body may be: the loaded battle runs on without an overflow.
TEST(SnapshotLoad, PointsAtTheEdgesOfTheBoundsRunOn) {
  struct Corner {
    const char* what;
    Vec2 unit;  // subtiles
    Vec2 src;   // millitiles
    std::int32_t radius;
  };
  const std::vector<Corner> corners = {
      {"unit low left, source high right", {0, 0}, {21000, 35000}, 1000000},
      {"unit high right, source low left", {324000, 576000}, {-3000, -3000}, 1000000},
      {"unit low right, source high left", {324000, 0}, {-3000, 35000}, 9000},
      {"unit high left, source low right", {0, 576000}, {21000, -3000}, 9000},
  };
  for (const Corner& c : corners) {
    BattleState st = fight();
    std::uint32_t u = 0;
    while (u < st.ents.alive.size() &&
           !(st.ents.alive[u] && st.ents.kind[u] == EntityKind::Troop && !st.ents.flying[u] && st.ents.deploy_ms[u] == 0))
      ++u;
    ASSERT_LT(u, st.ents.alive.size());
    st.ents.pos[u] = c.unit;
    st.ents.radius[u] = c.radius;
    st.ents.mass[u] = std::nullopt;
    // The longest push the calibration takes, from the far corner.
    st.calib.max_pushback_length = 1000000;
    st.effects.knocks.push_back(KnockPush{EntityId{u, st.ents.generation[u]}, c.src, 1000000});
    auto loaded = BattleState::load(st.save(), object().db, shipped_arena().clone());
    ASSERT_TRUE(loaded) << c.what << ": " << loaded.error();
    loaded->tick_once();
    EXPECT_TRUE(loaded->ents.push_active[u]) << c.what;
    for (int t = 0; t < 60; ++t) loaded->tick_once();
  }
}

TEST(SnapshotLoad, MissingOptionalColumnsArePadded) {
  Snapshot snap = record_of(fight());
  const std::size_t n = snap.ents.alive.size();
  snap.ents.for_each_column([](const ColumnInfo& info, auto& col) {
    if constexpr (requires { col.resize(std::size_t{0}); col.find(std::size_t{0}); })
      if (info.may_miss) col.resize(0);
  });
  ASSERT_TRUE(check_snapshot_tables(snap, *object().db).has_value());
  std::size_t padded = 0;
  snap.ents.for_each_column([&](const ColumnInfo& info, const auto& col) {
    if constexpr (requires { col.find(std::size_t{0}); })
      if (info.may_miss) {
        EXPECT_EQ(col.size(), n) << info.name;
        ++padded;
      }
  });
  EXPECT_EQ(padded, 55u);
  for (std::size_t s = 0; s < n; ++s) {
    EXPECT_EQ(snap.ents.chase_last_pos[s], snap.ents.pos[s]);
    EXPECT_EQ(snap.ents.source[s], 0xFFFF);
  }
}

// A loaded battle may hold a spell of any motion; each has its row in the state view.
TEST(SnapshotLoad, StateViewHasARowForEverySpellMotion) {
  BattleState st = fight();
  st.spells.clear();
  const Vec2 p{1000, 2000};
  const std::vector<SpellMotion> motions = {
      FlightMotion{p, Vec2{5, 6}, {}, 120},
      AirborneMotion{p, Vec2{7, 8}, {}, {}, 0},
      RollingMotion{p, 300, 900, {EntityId{0, 0}}},
      CaptureRollMotion{p, 40, 0, {}},
      AreaMotion{p},
      PulsingMotion{Pulse{p, 101, 0}},
      FuseMotion{p, 49},
      StrikesMotion{p, 0, 51, 2, {EntityId{}, EntityId{}, EntityId{}}},
      ScheduledMotion{p, 0, 0b1011},
      AttachedMotion{EntityId{}, p, 0, 149, 0},
  };
  for (const SpellMotion& m : motions) st.spells.push_back(Spell{Team::Red, 0, 1, 0, 0, m});
  const BattleObject& obj = object();
  const StateViewTables tables{obj.catalogue_id_of_row, obj.unit_types->of_row, obj.slot_of_k, obj.overrides};
  auto text = write_state_json(st, *obj.db, tables);
  ASSERT_TRUE(text.has_value()) << text.error();
  auto doc = json::parse(*text);
  ASSERT_TRUE(doc.has_value());
  std::vector<std::string> rows;
  for (const json::Value& row : *doc->find("spells")->as_array()) {
    json::Array cells = *row.as_array();
    cells.erase(cells.begin(), cells.begin() + 2);  // team and card
    rows.push_back(json::write_compact(json::Value(std::move(cells))));
  }
  // motion, x, y, aim x, aim y, delay ticks, travelled, length, hits, ticks flown
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "[0,1000,2000,5,6,3,0,0,0,0]", "[1,1000,2000,7,8,0,0,0,0,0]",
                      "[2,1000,2000,1000,1400,0,300,900,1,0]", "[2,1000,2000,1000,2000,0,40,0,0,0]",
                      "[3,1000,2000,1000,2000,0,0,0,0,0]", "[4,1000,2000,1000,2000,3,0,0,0,0]",
                      "[5,1000,2000,1000,2000,1,0,0,0,0]", "[6,1000,2000,1000,2000,2,2,0,3,0]",
                      "[7,1000,2000,1000,2000,0,3,0,0,0]", "[4,1000,2000,1000,2000,3,0,0,0,0]"}));
}

}  // namespace snapshot_load_test
}  // namespace kobrant
