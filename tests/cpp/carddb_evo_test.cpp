/*
 * Tests for the evolution loaders. `barrage_of` and `capture_roll_of` turn raw JSON-backed records
 * into simulation values, scaling milli-units and appending buff rows to a shared `BuffTable`.
 * `CardDb::load_evolutions` sends each evolution entry through them. The helpers build a valid raw
 * record from fixed JSON plus a caller-supplied suffix. Each test then checks either the converted
 * numbers or the exact refusal text produced when one field is bent out of range.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "card/card_db.hpp"
#include "card/evo_blocks.hpp"
#include "card/load_tables.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_evo_test {

// Builds a barrage that passes every check, with one bomb, radius 2000, one buff hit (-1) and
// ground hits on. `extra` is spliced in before the closing brace, so it must be empty or begin
// with a comma.
RawBarrage barrage(const std::string& extra) {
  auto v = json::parse(R"({"bombs":[{"h":3,"v":17,"life_ms":1300}],"radius_milli":2000,"buff":"Bomb","buff_time_ms":100,)"
                       R"("buff_damage_per_second":120,"buff_hit_frequency_ms":-1,"hits_ground":true)" + extra + "}");
  EXPECT_TRUE(v) << extra;
  auto r = RawBarrage::deserialize_value(std::move(*v));
  EXPECT_TRUE(r && *r) << extra;
  return **r;
}

TEST(CarddbEvo, Barrage) {
  BuffTable table;
  auto b = barrage_of(barrage(R"(,"pushback_milli":1000,"buff_crown_tower_damage_per_hit":40)"), table);
  ASSERT_TRUE(b) << b.error();
  // Bomb offsets scale by 9000 per unit: h 3 gives 27000 and v 17 gives 153000, while life_ms 1300
  // is kept as is.
  EXPECT_EQ(b->bombs, (std::vector<BarrageBomb>{{27000, 153000, 1300}}));
  EXPECT_EQ(b->crown_damage, 40);
  const auto* p = b->shot.shape.get<shape::Projectile>();
  ASSERT_TRUE(p && p->hit);
  ASSERT_TRUE(p->hit->buff);
  // One bomb is one hit of the buff's damage per second, with the buff's row for its time.
  const SpellHit hit{.damage = 120, .crown_pct = 100, .radius = 45000, .hits_ground = true, .only_enemies = true,
                     .knockback = KnockbackDef{18000, false}, .buff = BuffApply{p->hit->buff->buff, 100}};
  // The radius 2000 maps to 45000 and the pushback of 1000 milli maps to a knockback of 18000. The
  // buff id is taken from the converted value itself, since only the table decides which row it
  // is.
  EXPECT_EQ(*p, (shape::Projectile{1, hit, 1, 0, std::nullopt}));
  EXPECT_TRUE(std::holds_alternative<PlacementAnywhere>(b->shot.placement));
  // The row only marks the time: every number 0, crown and building percents included.
  BuffDef empty;
  empty.crown_pct = 0;
  empty.building_pct = 0;
  EXPECT_EQ(table.defs[p->hit->buff->buff], empty);
  EXPECT_EQ(table.names[p->hit->buff->buff], std::vector<std::string>{"Bomb"});
  // A second barrage of the same buff gets a row of its own.
  auto again = barrage_of(barrage(""), table);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(again->crown_damage, 0);
  EXPECT_FALSE(again->shot.shape.get<shape::Projectile>()->hit->knockback);
  // A negative crown damage is clamped to 0 rather than refused, and an absent hits_ground reads
  // as false.
  RawBarrage r = barrage(R"(,"buff_crown_tower_damage_per_hit":-5)");
  r.hits_ground.reset();
  auto bare = barrage_of(r, table);
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->crown_damage, 0);
  EXPECT_FALSE(bare->shot.shape.get<shape::Projectile>()->hit->hits_ground);
}

TEST(CarddbEvo, BarrageRefusals) {
  BuffTable table;
  // Returns the refusal text. On an unexpected success it returns an empty string, so the
  // following EXPECT_EQ also fails and shows it.
  auto refusal = [&](RawBarrage raw) {
    auto b = barrage_of(raw, table);
    EXPECT_FALSE(b);
    return b ? std::string() : b.error();
  };
  RawBarrage r = barrage("");
  r.bombs.clear();
  EXPECT_EQ(refusal(r), "a barrage with no bombs");
  r = barrage("");
  r.buff_hit_frequency_ms.reset();
  // The refusal prints the optional in a Some/None form, so an absent value and a wrong value give
  // distinct messages.
  EXPECT_EQ(refusal(r), "a barrage buff with HitFrequency None, not the one hit (-1) this loader reads");
  r.buff_hit_frequency_ms = 500;
  EXPECT_EQ(refusal(r), "a barrage buff with HitFrequency Some(500), not the one hit (-1) this loader reads");
  r = barrage("");
  r.radius_milli = 2500;
  // The radius must equal 2000 exactly, so values on either side of it are refused.
  EXPECT_EQ(refusal(r), "a barrage projectile of Radius 2500; the reach was measured beside 2000");
  r.radius_milli = 1500;
  EXPECT_EQ(refusal(r), "a barrage projectile of Radius 1500; the reach was measured beside 2000");
  r = barrage("");
  r.buff_damage_per_second = 0;
  EXPECT_EQ(refusal(r), "a barrage buff with no DamagePerSecond");
  r = barrage("");
  r.radius_milli.reset();
  EXPECT_EQ(refusal(r), "a barrage projectile with no Radius");
  r = barrage("");
  r.buff_time_ms = 0;
  EXPECT_EQ(refusal(r), "a barrage buff with no BuffTime");
  // None of the refusals above has added a buff row, so each of those checks runs before the row
  // is appended.
  EXPECT_EQ(table.size(), 0u);
  r = barrage("");
  // The zero-life bomb goes after the valid one, so the non-empty bomb check passes and the bomb
  // check itself is reached.
  r.bombs.push_back(RawBarrageBomb{0, 0, 0});
  EXPECT_EQ(refusal(r), "a barrage bomb with LifeDuration 0");
  EXPECT_EQ(table.size(), 1u);  // the row was appended before the bombs were read
}

RawCapture capture(const std::string& extra) {
  auto v = json::parse(
      R"({"roll_speed":200,"roll_len_milli":5000,"radius_milli":1500,"damage":100,"hits_ground":true,"drag_ms":300,)"
      R"("hit_buff":{"name":"Chill","speed_multiplier_raw":-30},"hit_buff_ms":2000,)"
      R"("hold_buff":{"name":"Hold","speed_multiplier_raw":-100,"hit_speed_multiplier_raw":-100},)"
      R"("release_buff":{"name":"Dazed","hit_speed_multiplier_raw":-50},"release_ms":500,"max_units":3)" + extra + "}");
  EXPECT_TRUE(v) << extra;
  auto r = RawCapture::deserialize_value(std::move(*v));
  EXPECT_TRUE(r && *r) << extra;
  return **r;
}

TEST(CarddbEvo, CaptureRoll) {
  BuffTable table;
  // Milli lengths and the roll speed scale by 18: speed 200 gives 3600, length 5000 gives 90000,
  // radius 1500 gives 27000 and hide 100 gives 1800. The flight speed argument 700 passes through
  // unchanged.
  auto c = capture_roll_of(capture(R"(,"hide_distance_milli":100)"), 700, table);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->flight_speed, 700);
  EXPECT_EQ(c->roll_speed, 3600);
  EXPECT_EQ(c->roll_len, 90000);
  ASSERT_TRUE(c->hit.buff);
  EXPECT_EQ(c->hit, (SpellHit{.damage = 100, .crown_pct = 100, .radius = 27000, .hits_ground = true,
                              .only_enemies = true, .buff = BuffApply{c->hit.buff->buff, 2000}}));
  EXPECT_EQ(table.names[c->hold], std::vector<std::string>{"Hold"});
  EXPECT_EQ(c->release.time_ms, 500);
  EXPECT_EQ(c->hide_distance, 1800);
  EXPECT_EQ(c->max_units, 3);
  // A negative hide distance clamps to 0. The passes below reuse the same table, so each one
  // appends further rows.
  EXPECT_EQ(capture_roll_of(capture(R"(,"hide_distance_milli":-40,"crown_tower_damage_percent":25)"), 1, table)->hide_distance, 0);
  // Crown percent defaults to 100 and is replaced by `crown_tower_damage_percent` when that field
  // is present.
  EXPECT_EQ(capture_roll_of(capture(R"(,"crown_tower_damage_percent":25)"), 1, table)->hit.crown_pct, 25);
  RawCapture ground_less = capture("");
  ground_less.hits_ground.reset();
  EXPECT_FALSE(capture_roll_of(ground_less, 1, table)->hit.hits_ground);
}

TEST(CarddbEvo, CaptureRollRefusals) {
  BuffTable table;
  auto refusal = [&](RawCapture raw) {
    auto c = capture_roll_of(raw, 1, table);
    EXPECT_FALSE(c);
    return c ? std::string() : c.error();
  };
  RawCapture r = capture("");
  r.drag_ms = 250;
  // The drag must be exactly 300 ms; a different value and an absent one are both refused.
  EXPECT_EQ(refusal(r), "the capture roll: a drag of Some(250) ms, where it was measured at 300");
  r.drag_ms.reset();
  EXPECT_EQ(refusal(r), "the capture roll: a drag of None ms, where it was measured at 300");
  // A hold stops both movement and attacks.
  for (auto [speed, hit_speed] : {std::pair{-99, -99}, std::pair{-99, -100}, std::pair{-100, -99}}) {
    r = capture("");
    r.hold_buff->speed_multiplier_raw = speed;
    r.hold_buff->hit_speed_multiplier_raw = hit_speed;
    EXPECT_EQ(refusal(r), "the capture roll: a hold that is not a full stop") << speed << " " << hit_speed;
  }
  // Each case starts from a fresh valid capture and breaks one field. The expected text shows
  // which part of the roll the loader names as the carrier of a refused buff.
  const struct {
    void (*clear)(RawCapture&);
    const char* text;
  } cases[] = {
      {[](RawCapture& c) { c.hit_buff.reset(); }, "the capture roll: no hit buff"},
      {[](RawCapture& c) { c.hold_buff.reset(); }, "the capture roll: no hold buff"},
      {[](RawCapture& c) { c.release_buff.reset(); }, "the capture roll: no release buff"},
      {[](RawCapture& c) { c.damage.reset(); }, "the capture roll: no damage"},
      {[](RawCapture& c) { c.radius_milli = 0; }, "the capture roll: no radius"},
      {[](RawCapture& c) { c.roll_speed.reset(); }, "the capture roll: no roll speed"},
      {[](RawCapture& c) { c.roll_len_milli = -1; }, "the capture roll: no roll length"},
      {[](RawCapture& c) { c.roll_len_milli = 0; }, "the capture roll: no roll length"},
      {[](RawCapture& c) { c.max_units = 0; }, "the capture roll: no unit count"},
      // A refused buff names the part of the roll that carries it.
      {[](RawCapture& c) { c.hold_buff = RawBuff{}; },
       "the capture's hold: buff  has no multiplier, damage or heal: its mechanic is not in the columns"},
      {[](RawCapture& c) { c.release_buff = RawBuff{}; },
       "the release's buff: buff  has no multiplier, damage or heal: its mechanic is not in the columns"},
      {[](RawCapture& c) { c.release_ms.reset(); }, "the release's buff: buff Dazed without BuffTime"},
      {[](RawCapture& c) { c.hit_buff = RawBuff{}; },
       "the roll's hit buff: buff  has no multiplier, damage or heal: its mechanic is not in the columns"},
      {[](RawCapture& c) { c.hit_buff_ms.reset(); }, "the roll's hit buff: buff Chill without BuffTime"},
  };
  for (const auto& c : cases) {
    RawCapture raw = capture("");
    c.clear(raw);
    EXPECT_EQ(refusal(raw), c.text);
  }
}

}  // namespace
}  // namespace kobrant


namespace kobrant {
namespace carddb_evo_test {

// Expects `load_evolutions` to refuse `json` and returns its message. `db` and `table` are shared
// across calls, while each call gets a fresh `LoadTables`.
std::string evolution_refusal(CardDb& db, BuffTable& table, const std::string& json) {
  auto v = json::parse(json);
  EXPECT_TRUE(v) << json;
  LoadTables tables;
  auto r = CardDb::load_evolutions(db, std::move(*v), table, tables);
  EXPECT_FALSE(r) << json;
  return r ? std::string() : r.error();
}

TEST(CarddbEvo, EvolutionRows) {
  CardDb db;
  BuffTable table;
  // An entry missing its basic fields is refused with a message that starts with "evolutions: ".
  EXPECT_EQ(evolution_refusal(db, table, R"({"name":"Cannon_Evo"})").rfind("evolutions: ", 0), 0u);
  const std::string head = R"({"name":"Cannon_Evo","form_of":"Cannon","kind":"building","rarity":"Common",)";
  // Errors from the barrage loader come through without a prefix.
  EXPECT_EQ(evolution_refusal(db, table, head + R"("evo_barrage":{"bombs":[]}})"), "a barrage with no bombs");
  // The capture roll is tied to the base form, and a building base such as Cannon is refused.
  EXPECT_EQ(evolution_refusal(db, table, head + R"("evo_capture":{"drag_ms":300}})"),
            "the capture roll of Cannon needs a base form that is a projectile spell");
  // Even a barrage that converts ends in a refusal about the evolved form's index entry, which is
  // raised after the barrage itself has been read.
  EXPECT_EQ(evolution_refusal(db, table, head + R"("evo_barrage":{"bombs":[{"h":1,"v":1,"life_ms":1}],"radius_milli":2000,)"
                                                R"("buff_time_ms":1,"buff_damage_per_second":1,"buff_hit_frequency_ms":-1}})"),
            "an evolved form's entry in the evolution index is not converted by this loader yet; not simulated");
}

}  // namespace
}  // namespace kobrant
