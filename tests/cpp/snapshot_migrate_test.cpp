// Format-3 snapshots: the rows and card text that format knew, the migration's rewrite of a
// parsed document step by step, and a whole load of a migrated snapshot. Every card database
// the engine ships holds format-3 rows, whose text no longer cuts; the later steps run on
// databases without any.
#include <gtest/gtest.h>

#include <functional>

#include "arena/shipped_arena.hpp"
#include "calib/calib_shipped.hpp"
#include "fixed/fnv.hpp"
#include "json/parse.hpp"
#include "snapshot/migrate_format3.hpp"
#include "snapshot/snapshot.hpp"
#include "state/reset.hpp"

namespace kobrant {
namespace snapshot_migrate_test {

// Every field other than name, kind, damage and range is value-initialised, so optional parts such
// as spell, evo and projectile start empty and each test sets only what its case needs.
CardDef card(CardKind kind, std::int32_t damage = 0, std::int32_t range = 0) {
  CardDef c{};
  c.name = "C";
  c.kind = kind;
  c.damage = damage;
  c.range = range;
  return c;
}

// A database whose only card is a spell: no format-3 row, fingerprint of "[]".
std::shared_ptr<const CardDb> spell_only() {
  // Built once and shared by every test; its current fingerprint is what a successful migration
  // writes back into the document.
  static const std::shared_ptr<const CardDb> db = [] {
    auto d = std::make_shared<CardDb>();
    CardDef mirror = card(CardKind::Spell);
    mirror.name = "MirrorSpell";
    mirror.spell = SpellDef{shape::Mirror{}, PlacementAnywhere{}};
    d->cards.push_back(mirror);
    return std::shared_ptr<const CardDb>(std::move(d));
  }();
  return db;
}

// Kept rows are listed by index in table order; troops count unless they are summon-only or have
// an evo, spells never count, and a building counts only once it has damage, range or a
// projectile, as rows 5, 6 and 7 show against row 4.
TEST(SnapshotFormat3, RowsThatFormatKnew) {
  CardDb db;
  CardDef spell = card(CardKind::Spell);
  spell.spell = SpellDef{};
  CardDef summoned = card(CardKind::Troop);
  summoned.summon_only = true;
  CardDef evolved = card(CardKind::Troop);
  evolved.evo = EvoDef{};
  CardDef shooting = card(CardKind::Building);
  shooting.projectile = ProjectileDef{};
  db.cards = {card(CardKind::Troop),        // 0: a troop of no damage or range still counts
              spell, summoned, evolved,     // 1 to 3: never
              card(CardKind::Building),     // 4: a building that cannot attack
              card(CardKind::Building, 5),  // 5
              card(CardKind::Building, 0, 1), shooting};
  EXPECT_EQ(v3_card_rows(db), (std::vector<CardRow>{0, 5, 6, 7}));
}

// Building the text of any card now fails, so a fingerprint over one or more rows carries the same
// error, while an empty row list hashes the two-character text "[]", the same value `doc` stores
// as its fingerprint.
TEST(SnapshotFormat3, TodaysCardTextNoLongerCuts) {
  auto text = debug_text_v3(card(CardKind::Troop, 10, 1000));
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), "format-3 snapshot: CardDef Debug layout changed; the v3 fingerprint cannot be rebuilt");
  CardDb db;
  db.cards = {card(CardKind::Troop)};
  EXPECT_EQ(cards_fingerprint_v3(db, {0}).error(), text.error());
  EXPECT_EQ(cards_fingerprint_v3(db, {}).value(), fnv1a64("[]"));
}

// A small format-3 document over `spell_only`.
json::Value doc(std::string_view ents = R"({"alive":[true,true,true,true],"spawn_tick":[5,3,5,0],)"
                                        R"("team":["Blue","Red","Blue","Red"],"slow_ms":[0,0,0,0]})") {
  // The stored fingerprint is the one an empty row list gives, so migration against a database
  // with no format-3 row gets past the card check; the calib carries only the old speed key, and
  // effects is a bare number that migration must replace.
  const std::string text = R"({"format":3,"cards_fingerprint":)" + std::to_string(fnv1a64("[]")) +
                           R"(,"calib":{"speed_to_subtiles_per_tick":18,"tick_order":"Client16402"},"ents":)" +
                           std::string(ents) +
                           R"(,"spawn_queue":[{"deploy_ms":300,"owner":{"index":1,"generation":0}}],)"
                           R"("spells":[1],"effects":7})";
  auto v = json::parse(text);
  // A fixture that fails to parse is a broken test, so it throws instead of returning a value.
  if (!v) throw std::runtime_error(v.error());
  return std::move(*v);
}

// The second key is followed only when the first was found; anything missing is reported as the
// text "absent" so it can be compared like any other result.
std::string at(const json::Value& v, std::string_view path1, std::string_view path2 = {}) {
  const json::Value* x = v.find(path1);
  if (x && !path2.empty()) x = x->find(path2);
  return x ? json::write_compact(*x) : "absent";
}

// A record's text as a kept value writes it: members in key order.
template <class T>
std::string kept(const T& v) {
  // Round-tripping through the writer and the parser gives the same member order the migration's
  // output has, so the two texts compare equal.
  return json::write_compact(*json::parse(json::to_text(v)));
}

TEST(SnapshotFormat3, MigrationRewritesTheDocument) {
  json::Value v = doc();
  auto table = migrate_format3(v, *spell_only());
  ASSERT_TRUE(table.has_value()) << table.error();
  // The row table is empty because `spell_only` holds no format-3 row.
  EXPECT_TRUE(table->empty());
  EXPECT_EQ(at(v, "format"), "20");
  EXPECT_EQ(at(v, "cards_fingerprint"), std::to_string(spell_only()->cards_fingerprint()));
  // The copy keeps what it held and takes the older law, or the moved speed, for the rest.
  EXPECT_EQ(at(v, "calib", "tick_order"), "\"Client16402\"");
  EXPECT_EQ(at(v, "calib", "projectile_speed_to_subtiles_per_tick"), "18");
  EXPECT_EQ(at(v, "calib", "crown_rounding"), "\"Floor\"");
  // Entities are numbered by spawn tick with ties kept in index order: ticks [5,3,5,0] put entity
  // 3 (tick 0) first, then entity 1 (tick 3), then entities 0 and 2 (tick 5), giving [2,1,3,0].
  EXPECT_EQ(at(v, "ents", "creation_seq"), "[2,1,3,0]");
  // The counter is the number of entities numbered, here four.
  EXPECT_EQ(at(v, "ents", "creation_counter"), "4");
  // Facing comes from team: Blue gets (0,256), Red gets (0,-256).
  EXPECT_EQ(at(v, "ents", "facing"), R"([{"x":0,"y":256},{"x":0,"y":-256},{"x":0,"y":256},{"x":0,"y":-256}])");
  // The columns format 3 lacked, each slot at its start value.
  const std::pair<const char*, const char*> added[] = {
      {"retarget_on_resume", "false"}, {"knock_rem", R"({"x":0,"y":0})"}, {"knock_ms", "0"},
      {"seg_dir", R"({"x":0,"y":0})"},  {"move_ticks", "0"},               {"hide", "\"Up\""},
      {"hide_ms", "0"},                {"spawn_ms", "0"},                  {"spawn_wave_left", "0"},
      {"spawned_by", "null"},          {"charge_progress", "0"},           {"charged", "false"},
      {"avoid_offset", "0"},           {"push_target", R"({"x":0,"y":0})"}, {"push_speed", "0"},
      {"push_active", "false"},        {"jumping", "false"},               {"attack_load_ms", "0"},
      {"stomp_clock", "0"},
  };
  // Each added column has one start value per entity, four here, the length of alive.
  for (const auto& [column, cell] : added) {
    const std::string c(cell);
    EXPECT_EQ(at(v, "ents", column), "[" + c + "," + c + "," + c + "," + c + "]") << column;
  }
  // The slow column format 3 had is removed rather than carried over.
  EXPECT_EQ(at(v, "ents", "slow_ms"), "absent");
  const json::Value* buffs = v.find("ents")->find("buffs");
  // Four entities get sixteen buff slots, each equal to a default BuffSlot; with no entities the
  // column is empty.
  ASSERT_EQ(buffs->as_array()->size(), 16u);
  EXPECT_EQ(json::write_compact((*buffs->as_array())[0]), kept(BuffSlot{}));
  // Both fields of each queued spawn become null, whatever they held before.
  EXPECT_EQ(at(v, "spawn_queue"), R"([{"deploy_ms":null,"owner":null}])");
  EXPECT_EQ(at(v, "spells"), "[]");
  // The old effects value 7 is dropped and replaced by a default EffectBuffer.
  EXPECT_EQ(at(v, "effects"), kept(EffectBuffer{}));

  // With equal ticks the numbering falls back to index order; alive holds numbers rather than
  // booleans and the migration still succeeds, and an empty team list gives an empty facing list.
  json::Value same_ticks = doc(R"({"alive":[1,1,1],"spawn_tick":[0,0,0],"team":[]})");
  ASSERT_TRUE(migrate_format3(same_ticks, *spell_only()).has_value());
  EXPECT_EQ(at(same_ticks, "ents", "creation_seq"), "[0,1,2]");
  EXPECT_EQ(at(same_ticks, "ents", "facing"), "[]");
  json::Value empty = doc(R"({"alive":[],"spawn_tick":[],"team":[]})");
  ASSERT_TRUE(migrate_format3(empty, *spell_only()).has_value());
  EXPECT_EQ(at(empty, "ents", "creation_counter"), "0");
  EXPECT_EQ(at(empty, "ents", "buffs"), "[]");
}

// One spoiled document: a label for the failure output, the change made to a fresh `doc`, and the
// exact error expected.
struct Refusal {
  const char* what;
  std::function<void(json::Value&)> spoil;
  std::string message;
};

TEST(SnapshotFormat3, MigrationRefusals) {
  const std::string card_data = "snapshot was saved against different card data (format-3 fingerprint)";
  // Parses the value and appends it under the key, then settles the object; cases below go through
  // it to overwrite keys the document already has, such as cards_fingerprint and spawn_tick.
  auto put = [](json::Value& v, std::string_view path, std::string_view key, std::string_view value) {
    json::Value* o = path.empty() ? &v : v.find(path);
    auto parsed = json::parse(value);
    o->as_object()->emplace_back(std::string(key), std::move(*parsed));
    json::settle_object(*o->as_object());
  };
  // Removes every member with that key from the top level or from the named child object.
  auto drop = [](json::Value& v, std::string_view path, std::string_view key) {
    json::Object* o = (path.empty() ? &v : v.find(path))->as_object();
    std::erase_if(*o, [&](const json::Member& m) { return m.first == key; });
  };
  // A top level that is not an object and every fingerprint fault report the same card-data error;
  // missing parts read "no …", columns the migration would add read "already has …", and spawn
  // ticks must be whole, non-negative and exactly as many as the four alive entries.
  const std::vector<Refusal> cases = {
      {"a list", [](json::Value& v) { v = json::Value(json::Array{}); }, card_data},
      {"no fingerprint", [&](json::Value& v) { drop(v, "", "cards_fingerprint"); }, card_data},
      {"fingerprint text", [&](json::Value& v) { put(v, "", "cards_fingerprint", "\"1\""); }, card_data},
      {"fingerprint plus one",
       [&](json::Value& v) { put(v, "", "cards_fingerprint", std::to_string(fnv1a64("[]") + 1)); }, card_data},
      {"no calib", [&](json::Value& v) { drop(v, "", "calib"); }, "format-3 snapshot: no calib"},
      {"no speed", [&](json::Value& v) {
         // Having only the new key is still refused: migration needs the old speed key to move.
         drop(v, "calib", "speed_to_subtiles_per_tick");
         put(v, "calib", "projectile_speed_to_subtiles_per_tick", "18");
       }, "format-3 snapshot: no speed_to_subtiles_per_tick"},
      {"no ents", [&](json::Value& v) { put(v, "", "ents", "[]"); }, "format-3 snapshot: no ents"},
      {"no alive", [&](json::Value& v) { drop(v, "ents", "alive"); }, "format-3 snapshot: no ents.alive"},
      {"hide", [&](json::Value& v) { put(v, "ents", "hide", "[]"); }, "format-3 snapshot: already has ents.hide"},
      {"knock and hide", [&](json::Value& v) {
         // Both columns are present, yet the error names knock_ms, so knock_ms is checked before
         // hide.
         put(v, "ents", "hide", "[]");
         put(v, "ents", "knock_ms", "[]");
       }, "format-3 snapshot: already has ents.knock_ms"},
      {"buffs", [&](json::Value& v) { put(v, "ents", "buffs", "[]"); }, "format-3 snapshot: already has ents.buffs"},
      {"no spawn ticks", [&](json::Value& v) { drop(v, "ents", "spawn_tick"); }, "format-3 snapshot: no ents.spawn_tick"},
      {"negative tick", [&](json::Value& v) { put(v, "ents", "spawn_tick", "[5,-1,0,0]"); },
       "format-3 snapshot: ents.spawn_tick entry"},
      {"fraction", [&](json::Value& v) { put(v, "ents", "spawn_tick", "[5,1.5,0,0]"); },
       "format-3 snapshot: ents.spawn_tick entry"},
      {"short ticks", [&](json::Value& v) { put(v, "ents", "spawn_tick", "[5]"); },
       "format-3 snapshot: ents.spawn_tick length"},
      {"long ticks", [&](json::Value& v) { put(v, "ents", "spawn_tick", "[5,0,0,0,0]"); },
       "format-3 snapshot: ents.spawn_tick length"},
      {"creation seq", [&](json::Value& v) { put(v, "ents", "creation_seq", "[]"); },
       "format-3 snapshot: already has ents.creation_seq"},
      {"creation counter", [&](json::Value& v) { put(v, "ents", "creation_counter", "0"); },
       "format-3 snapshot: already has ents.creation_counter"},
      {"no team", [&](json::Value& v) { drop(v, "ents", "team"); }, "format-3 snapshot: no ents.team"},
      {"green", [&](json::Value& v) { put(v, "ents", "team", "[\"Blue\",\"Green\"]"); },
       "unknown variant `Green`, expected `Blue` or `Red`"},
      {"facing", [&](json::Value& v) { put(v, "ents", "facing", "[]"); }, "format-3 snapshot: already has ents.facing"},
      {"no spawn queue", [&](json::Value& v) { drop(v, "", "spawn_queue"); }, "format-3 snapshot: no spawn_queue"},
      {"spawn entry", [&](json::Value& v) { put(v, "", "spawn_queue", "[{},3]"); },
       "format-3 snapshot: spawn_queue entry"},
  };
  // Each case spoils its own fresh document, so one case cannot leak into the next.
  for (const Refusal& c : cases) {
    json::Value v = doc();
    c.spoil(v);
    auto r = migrate_format3(v, *spell_only());
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
  // The shipped cards hold format-3 rows: every format-3 snapshot ends at the first step.
  auto shipped = CardDb::load();
  ASSERT_TRUE(shipped.has_value());
  json::Value v = doc();
  // The error is the one debug_text_v3 returns, reached before any other part of the document is
  // looked at.
  EXPECT_EQ(migrate_format3(v, *shipped).error(),
            "format-3 snapshot: CardDef Debug layout changed; the v3 fingerprint cannot be rebuilt");
}

// The mirror and a plain spell of one level after it: still no format-3 row.
std::shared_ptr<const CardDb> two_spells() {
  // A copy of the mirror database with a Common rarity and a second spell at row 1; neither card
  // is a format-3 row, so row 1 has no entry in the row table.
  static const std::shared_ptr<const CardDb> db = [] {
    auto d = std::make_shared<CardDb>(*spell_only());
    d->rarities.push_back(RarityRow{"Common", {}, 1, 0});
    CardDef plain = card(CardKind::Spell);
    plain.name = "PlainSpell";
    plain.rarity = "Common";
    plain.spell = SpellDef{};
    d->cards.push_back(plain);
    return std::shared_ptr<const CardDb>(std::move(d));
  }();
  return db;
}

// A whole battle written the way format 3 wrote it: no units, so no card row to carry over
// unless `lay` puts one in.
std::string format3_text(std::uint32_t tick, const std::function<void(BattleState&)>& lay = {},
                         std::shared_ptr<const CardDb> db = spell_only()) {
  // The state is saved by today's writer and then edited back into format-3 shape, so the test
  // depends on `save` writing the top-level keys this function rewrites.
  BattleState st;
  auto cards = std::make_shared<CoreCards>();
  cards->db = std::move(db);
  st.cards = std::move(cards);
  st.arena = shipped_arena().clone();
  st.calib = shipped_calib_clone();
  st.tick = tick;
  const ElixirRates elixir = elixir_rates(st.calib);
  st.mana_unit = elixir.unit;
  st.mana_rate = elixir.rate;
  if (lay) lay(st);
  auto v = json::parse(st.save());
  json::Object& top = *v->as_object();
  for (json::Member& m : top) {
    if (m.first == "format") m.second = json::Value(std::uint64_t{3});
    if (m.first == "cards_fingerprint") m.second = json::Value(fnv1a64("[]"));
    // The hash is recomputed with the flag set, because the load checks a migrated snapshot
    // against that hash of the migrated state.
    if (m.first == "state_hash") m.second = json::Value(st.state_hash(true));
  }
  json::Object& ents = *v->find("ents")->as_object();
  // Columns the migration adds are stripped, since it refuses any document that already has one of
  // them.
  std::erase_if(ents, [](const json::Member& m) {
    for (std::string_view added : {"retarget_on_resume", "knock_rem", "knock_ms", "seg_dir", "move_ticks", "hide",
                                   "hide_ms", "spawn_ms", "spawn_wave_left", "spawned_by", "charge_progress",
                                   "charged", "avoid_offset", "push_target", "push_speed", "push_active", "jumping",
                                   "attack_load_ms", "stomp_clock", "buffs", "creation_seq", "creation_counter",
                                   "facing"})
      if (m.first == added) return true;
    return false;
  });
  return json::write_compact(*v);
}

TEST(SnapshotFormat3, AMigratedSnapshotLoadsUnderTheOlderHash) {
  // No entity was laid, so the migrated counter is zero.
  auto st = BattleState::load(format3_text(40), spell_only(), shipped_arena().clone());
  ASSERT_TRUE(st.has_value()) << st.error();
  EXPECT_EQ(st->tick, 40u);
  EXPECT_EQ(st->ents.creation_counter, 0u);

  std::string wrong = format3_text(40);
  // Nine is the length of the text "tick":40, so the replacement keeps the same width; a different
  // tick no longer matches the saved hash.
  wrong.replace(wrong.find("\"tick\":40"), 9, "\"tick\":41");
  auto refused = BattleState::load(wrong, spell_only(), shipped_arena().clone());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().rfind("snapshot self-check failed: saved hash 0x", 0), 0u);
  EXPECT_TRUE(refused.error().ends_with(" (format-3 hash of the migrated state)")) << refused.error();

  // What the migration leaves must still read as a snapshot.
  std::string unreadable = format3_text(40);
  // The hash check is never reached here: migration accepts the negative tick, and reading the
  // migrated document fails, with the migration named in the error.
  unreadable.replace(unreadable.find("\"tick\":40"), 9, "\"tick\":-4");
  refused = BattleState::load(unreadable, spell_only(), shipped_arena().clone());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().rfind("snapshot (migrated from format 3): invalid value: integer `-4`", 0), 0u)
      << refused.error();
}

// After the hash matched, the rows the battle plays by go through the row table; 65535 stays.
// No card table today has a format-3 row whose text cuts, so the table is empty and any other
// row in a hand, a queue, a pending spawn or the entity table is an index past it: an internal
// failure.
TEST(SnapshotFormat3, TheRowTableRemapsTheRowsTheBattlePlaysBy) {
  // The snapshot is written and loaded against the same two-spell database, so the fingerprint
  // check passes and only the row mapping can fail.
  auto load = [](const std::function<void(BattleState&)>& lay) {
    return BattleState::load(format3_text(40, lay, two_spells()), two_spells(), shipped_arena().clone());
  };
  // A hand that holds only empty slots loads unchanged.
  auto empty = load([](BattleState& st) { st.players[0].hand = {kEmptyHandSlot, kEmptyHandSlot}; });
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(empty->players[0].hand, (std::vector<std::uint16_t>{kEmptyHandSlot, kEmptyHandSlot}));

  // Each case places row 1 in one spot the battle plays by; the empty table has no entry for it.
  const std::pair<const char*, std::function<void(BattleState&)>> rows[] = {
      {"hand", [](BattleState& st) { st.players[1].hand = {kEmptyHandSlot, 1}; }},
      {"queue", [](BattleState& st) { st.players[0].queue = {1}; }},
      {"pending spawn", [](BattleState& st) { st.spawn_queue.push_back(PendingSpawn{Team::Red, 1, 1}); }},
      {"unit", [](BattleState& st) {
         NewEntity unit;
         unit.level = 1;
         unit.pos = Vec2{9000, 9000};
         unit.hp = 100;
         unit.card = 1;
         st.ents.source[st.ents.insert(unit).index] = kNoCard;  // only its card row to remap
       }},
  };
  for (const auto& [what, lay] : rows) {
    // These rows must throw InternalError instead of returning either a state or an error value;
    // reaching the next line in either way is a failure.
    try {
      auto st = load(lay);
      ADD_FAILURE() << what << ": " << (st ? "loaded" : st.error());
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(), "format-3 card row 1 past the row table") << what;
    }
  }
}

}  // namespace snapshot_migrate_test
}  // namespace kobrant
