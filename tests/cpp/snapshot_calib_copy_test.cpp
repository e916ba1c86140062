// The calibration copy written as text and as a kept value, and read back in both forms.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "snapshot_calib_support.hpp"

namespace kobrant {
namespace snapshot_calib_copy_test {

using namespace calib_copy_test;

// Commas and members of the outermost object, strings and nested values passed over.
std::pair<std::size_t, std::size_t> top_commas_and_colons(std::string_view text) {
  // Only punctuation at depth 1, directly inside the outermost object, is counted: for
  // {"a":1,"b":[1,2]} the result is one comma and two colons, because the comma inside the array
  // sits at depth 2.
  std::size_t commas = 0, colons = 0;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (in_string) {
      // A backslash skips the character after it, so an escaped quote such as \" does not end the
      // string early.
      if (ch == '\\') ++i;
      else if (ch == '"') in_string = false;
      continue;
    }
    // Once a quote opens a string, colons and commas inside keys or string values are ignored
    // until the closing quote.
    if (ch == '"') in_string = true;
    else if (ch == '{' || ch == '[') ++depth;
    else if (ch == '}' || ch == ']') --depth;
    else if (depth == 1 && ch == ',') ++commas;
    else if (depth == 1 && ch == ':') ++colons;
  }
  return {commas, colons};
}

// A record far from the shipped one: extreme integers, absent options, escapes, every column.
Calib unusual() {
  // The record starts from a clone of the shipped values, so every field not set below keeps its
  // shipped value.
  Calib c = shipped_calib_clone();
  // The smallest and largest i32 test both ends of the range; zero iterations tests the zero case.
  c.tick_ms = std::numeric_limits<std::int32_t>::min();
  c.speed_to_subtiles_per_tick = std::numeric_limits<std::int32_t>::max();
  c.separation_iterations = 0;
  // An emptied optional is written as null, as ValueFormsOfTheUnusualRecord checks.
  c.repath_interval_ticks.reset();
  c.dash_chain_cooldown_ms = -7;
  c.push_model = PushModel::EqualSplit;
  c.path_model = PathModel::LaneFlow;
  c.footprint_model = FootprintModel::StaticBitmap;
  // A negative distance is used so the Beyond payload keeps its sign through the round trip.
  c.tower_cancel_range = TowerCancelRange::beyond_by(-42);
  c.hand_refill_ms = {1000, 1001, 1002};
  c.clone_hitpoints = {-1, 2147483647};
  c.tower_hp_pct = {100, 75, 10};
  c.post_kill_wait_units = {"Quote\"d", "Back\\slash", "New\nline", std::string("\x01\x1f", 2), "Gr\xc3\xbc\xc3\x9f"};
  // The three cleared collections test the empty case; card_values_table then writes as an empty
  // string, not an empty array.
  c.death_ring_units.clear();
  c.card_values_table.clear();
  c.pulsing_area_offsets.clear();
  // One override is given for each of the five CardValueColumn variants that the reader lists, and
  // the first card name contains a quote that must be escaped.
  c.card_value_overrides = {{"A\"b", CardValueColumn::Hitpoints, -5},
                            {"B", CardValueColumn::ProjectileDamage, 0},
                            {"C", CardValueColumn::CrownTowerDamagePercent, 1},
                            {"D", CardValueColumn::AreaHitSpeed, 2},
                            {"E", CardValueColumn::AreaBuffTime, 3}};
  return c;
}

TEST(CalibCopy, ShippedTextFrame) {
  std::string text = copy_text(shipped_calib());
  // The text form begins with tick_ms, the first declared field, although the sorted value tree
  // begins with a different key.
  EXPECT_TRUE(text.starts_with("{\"tick_ms\":")) << text.substr(0, 40);
  // push_model is written as a numeric code, while territory_model is written as a quoted variant
  // name.
  EXPECT_NE(text.find("\"push_model\":0,"), std::string::npos);
  EXPECT_NE(text.find("\"territory_model\":\"EnemyTowerNoDeployRects\","), std::string::npos);
  EXPECT_TRUE(text.ends_with(cat("\"stomp_schedule\":\"", variant_name(shipped_calib().stomp_schedule), "\"}")));
  // The copy is compact: it contains no space, tab or line break anywhere.
  EXPECT_EQ(text.find_first_of(" \t\n\r"), std::string::npos);
  auto [commas, colons] = top_commas_and_colons(text);
  // 430 top-level members need 429 separating commas and 430 key colons; punctuation inside nested
  // values is not counted.
  EXPECT_EQ(commas, 429u);
  EXPECT_EQ(colons, 430u);
  EXPECT_EQ(copy_text(shipped_calib()), text);
}

TEST(CalibCopy, WritingTheSameRecordTwiceGivesTheSameBytes) {
  EXPECT_EQ(copy_text(unusual()), copy_text(unusual()));
}

TEST(CalibCopy, RoundTripsThroughEveryReader) {
  // The same checks are run on the shipped record and on the far-off record.
  for (const Calib& calib : {shipped_calib(), unusual()}) {
    std::string text = copy_text(calib);
    Both both = read_both(text);
    // read_both runs both readers on the same text; each result holds either a Calib or an error
    // string.
    ASSERT_TRUE(both.text) << both.text.error();
    ASSERT_TRUE(both.value) << both.value.error();
    EXPECT_EQ(*both.text, calib);
    EXPECT_EQ(*both.value, calib);

    // The value tree is the parse of the text, and reads back too.
    json::Value tree = serialize_calib_value(calib);
    // The value tree has one member per field, the same 430 as the text form.
    EXPECT_EQ(tree.as_object()->size(), 430u);
    EXPECT_EQ(tree, *json::parse(text));
    // The tree is moved into the reader, so a fresh tree is built below for the positional array.
    auto from_tree = deserialize_calib_value(std::move(tree));
    ASSERT_TRUE(from_tree) << from_tree.error();
    EXPECT_EQ(*from_tree, calib);

    // The array of the same 430 values, in declaration order.
    json::Value again = serialize_calib_value(calib);
    std::string array = "[";
    for (const CalibCopyField& f : calib_copy_fields()) {
      // A comma goes before every element except the first, which is detected by the string still
      // being just "[".
      if (array.size() > 1) array += ',';
      array += json::write_compact(*again.find(f.key));
    }
    array += "]";
    // Both readers also accept the fields as an array of values in field order, with no keys.
    Both by_position = read_both(array);
    ASSERT_TRUE(by_position.text) << by_position.text.error();
    ASSERT_TRUE(by_position.value) << by_position.value.error();
    EXPECT_EQ(*by_position.text, calib);
    EXPECT_EQ(*by_position.value, calib);
  }
}

TEST(CalibCopy, ValueFormsOfTheUnusualRecord) {
  json::Value tree = serialize_calib_value(unusual());
  const json::Object& o = *tree.as_object();
  // The value tree's members are in key order, so the alphabetically first and last field names
  // sit at its ends.
  EXPECT_EQ(o.front().first, "ability_unit_first_update");
  EXPECT_EQ(o.back().first, "zero_step_waypoint_test");
  auto text_of = [&](std::string_view key) { return json::write_compact(*tree.find(key)); };
  // i32 minimum is written exactly, with no rounding or overflow.
  EXPECT_EQ(text_of("tick_ms"), "-2147483648");
  EXPECT_EQ(text_of("repath_interval_ticks"), "null");
  // A newtype variant is written as a one-key map that holds its payload.
  EXPECT_EQ(text_of("tower_cancel_range"), "{\"Beyond\":-42}");
  EXPECT_EQ(text_of("hand_refill_ms"), "[1000,1001,1002]");
  EXPECT_EQ(text_of("tower_hp_pct"), "{\"after_cap\":10,\"king\":100,\"princess\":75}");
  EXPECT_EQ(text_of("path_model"), "0");
  EXPECT_EQ(text_of("death_ring_units"), "[]");
  EXPECT_EQ(text_of("card_values_table"), "\"\"");
  EXPECT_EQ(*tree.find("card_value_overrides")->as_array()->front().find("card")->as_string(), "A\"b");
  // The negative minimum must read as a signed integer and the positive maximum as an unsigned
  // one.
  EXPECT_TRUE(tree.find("tick_ms")->as_int());
  EXPECT_TRUE(tree.find("speed_to_subtiles_per_tick")->as_uint());

  std::string text = copy_text(unusual());
  EXPECT_NE(text.find("\"tick_ms\":-2147483648,\"speed_to_subtiles_per_tick\":2147483647,"), std::string::npos);
  EXPECT_NE(text.find("\"repath_interval_ticks\":null,"), std::string::npos);
  EXPECT_NE(text.find("\"push_model\":2,"), std::string::npos);
  EXPECT_NE(text.find("\"tower_hp_pct\":{\"king\":100,\"princess\":75,\"after_cap\":10},"), std::string::npos);
  EXPECT_NE(text.find(R"("post_kill_wait_units":["Quote\"d","Back\\slash","New\nline","\u0001\u001f","Grüß"])"),
            std::string::npos);
  EXPECT_NE(text.find(R"("card_value_overrides":[{"card":"A\"b","column":"Hitpoints","value":-5},)"
                      R"({"card":"B","column":"ProjectileDamage","value":0},)"),
            std::string::npos);
  // The last override closes the array, and card_values_table follows it directly, so field order
  // is fixed here.
  EXPECT_NE(text.find("\"column\":\"AreaBuffTime\",\"value\":3}],\"card_values_table\":\"\","), std::string::npos);
}

TEST(CalibCopy, FootprintMemberIsSharedWithTheSnapshotTopLevel) {
  json::Writer w;
  w.begin_object();
  // The writer does not refuse repeated keys, so the same member can be written three times into
  // one object.
  write_footprint_model_field_text(w, FootprintModel::StaticBitmap);
  write_footprint_model_field_text(w, FootprintModel::CollisionRadiusCircle);
  // A code past the last variant still names the last one.
  write_footprint_model_field_text(w, static_cast<FootprintModel>(7));
  // A negative after_cap is written unchanged.
  write_tower_percents_field_text(w, "tower_hp_pct", TowerPercents{100, 75, -10});
  w.end_object();
  EXPECT_EQ(w.take(),
            R"({"footprint_model":"StaticBitmap","footprint_model":"CollisionRadiusCircle","footprint_model":"StaticBitmap",)"
            R"("tower_hp_pct":{"king":100,"princess":75,"after_cap":-10}})");
}

TEST(CalibCopy, SitsAmongTheSnapshotsMembers) {
  json::Writer w;
  w.begin_object();
  w.key("before");
  w.uint(1);
  w.key("calib");
  // The calib writer is nested inside an object that is already open; the expected text shows that
  // commas before and after it are placed correctly.
  serialize_calib_text(shipped_calib(), w);
  w.key("after");
  w.begin_array();
  w.uint(2);
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.take(), cat(R"({"before":1,"calib":)", copy_text(shipped_calib()), R"(,"after":[2]})"));
}

}  // namespace
}  // namespace kobrant
