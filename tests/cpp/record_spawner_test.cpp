/*
 * Checks two readers of spawner and rarity records against tables of inputs. One reader reads
 * straight from a text cursor and the other from an already parsed json::Value. Every input of a
 * spawner table goes through both readers. A read record is turned back into JSON, stripped of
 * null members and written compact, so each expected string names only the set fields, with keys
 * in alphabetical order. Errors from the text reader carry "at line L column C", errors from the
 * value reader do not, and syntax errors found before the value reader runs are prefixed "PARSE".
 */
#include <gtest/gtest.h>

#include <string>

#include "cardtable/raw_rarity.hpp"
#include "cardtable/raw_spawner.hpp"
#include "json/record.hpp"

namespace kobrant {
namespace record_spawner_test {

// A read record shown as compact JSON without its unset fields, or the refusal.
json::Value drop_nulls(json::Value v) {
  // Only objects are filtered; arrays and scalars come back as they are, so a null inside an array
  // is kept.
  if (json::Object* o = v.as_object()) {
    json::Object kept;
    for (json::Member& m : *o) {
      // Members are moved out of the by-value copy, and each kept member's value is filtered in
      // turn, so nulls are dropped at every object depth.
      if (!m.second.is_null()) kept.emplace_back(std::move(m.first), drop_nulls(std::move(m.second)));
    }
    return json::Value(std::move(kept));
  }
  return v;
}

template <class T>
std::string show(const std::expected<std::optional<T>, std::string>& r) {
  // A refusal from the reader is shown as "ERR " and the reader's message.
  if (!r) return "ERR " + r.error();
  // A reader that succeeds with an empty optional, as for the input "null", shows as "none".
  if (!*r) return "none";
  // Writing the record as text and parsing it back gives a generic value that drop_nulls can
  // filter.
  auto back = json::parse(json::to_text(**r));
  return json::write_compact(drop_nulls(std::move(*back)));
}

template <class T>
std::string via_text(std::string_view text) {
  // The cursor reads the raw text, so positions in its messages count characters of the input, for
  // example column 20 for the second "number" key.
  json::Cursor c(text);
  auto r = T::deserialize_text(c);
  // The end check runs only after a successful read, so it never hides the reader's own error. It
  // turns leftover input, such as a tenth array element, into "trailing characters".
  if (r) {
    if (auto st = c.end(); !st) return "ERR " + st.error();
  }
  return show<T>(r);
}

template <class T>
std::string via_value(std::string_view text) {
  // The whole text is parsed before the record reader sees it, so malformed text fails here even
  // inside keys the reader would skip.
  auto v = json::parse(text);
  if (!v) return "PARSE " + v.error();
  return show<T>(T::deserialize_value(std::move(*v)));
}

// Input; result of the text reader; result of the value reader ("=" when the same).
struct Case {
  // JSON text given to both readers.
  const char* input;
  // Expected show() string from the text reader.
  const char* text;
  // Expected string from the value reader, or "=" to reuse the text one.
  const char* value;
};

// Runs each row through both readers and names the input in any failure message, so a failing row
// can be found in the table.
template <class T>
void run(const Case* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(via_text<T>(c.input), c.text) << "text: " << c.input;
    // Only the exact one-character string "=" means "same as text". Both characters are checked,
    // so a longer value that happens to start with '=' is compared as written.
    std::string value = c.value[0] == '=' && c.value[1] == 0 ? std::string(c.text) : std::string(c.value);
    EXPECT_EQ(via_value<T>(c.input), value) << "value: " << c.input;
  }
}

// Covers map and array forms, exact key matching, duplicate keys, i32 range and type checks, bool
// and string checks, leftover array elements, skipped unknown keys, the order in which several
// faults are reported, and truncated input.
TEST(RecordSpawner, FourWays) {
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {"  [ \"Skeleton\" , 3 ]", R"({"character":"Skeleton","number":3})", "="},
      {R"({"number":3,"character":"Skeleton"})", R"({"character":"Skeleton","number":3})", "="},
      {R"(["a",1,2,3,4,5,6,true,"b"])",
       R"({"attach":true,"character":"a","character2":"b","interval_ms":2,"limit":5,"number":1,"pause_time_ms":4,"radius_milli":6,"start_time_ms":3})",
       "="},
      {R"([null,null,null,null,null,null,null,false])", R"({"attach":false})", "="},
      // Keys match whole and exact, after unescaping.
      {R"({"Number":3,"number ":4,"num-ber":5})", "{}", "="},
      {R"({"n\u0075mber":4})", R"({"number":4})", "="},
      // The text reader refuses a repeat; the kept value has only the later one.
      {R"({"number":1,"number":2})", "ERR duplicate field `number` at line 1 column 20", R"({"number":2})"},
      {R"({"number":null, "number" :2})", "ERR duplicate field `number` at line 1 column 25", R"({"number":2})"},
      {R"({"attach":null})", "{}", "="},
      {R"({"limit":0,"number":-5})", R"({"limit":0,"number":-5})", "="},
      // Integer rules.
      {R"({"number":2147483647})", R"({"number":2147483647})", "="},
      {R"({"number":-2147483648})", R"({"number":-2147483648})", "="},
      {R"({"number":2147483648})", "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 20",
       "ERR invalid value: integer `2147483648`, expected i32"},
      {R"({"number":-2147483649})", "ERR invalid value: integer `-2147483649`, expected i32 at line 1 column 21",
       "ERR invalid value: integer `-2147483649`, expected i32"},
      {R"({"number":18446744073709551615})",
       "ERR invalid value: integer `18446744073709551615`, expected i32 at line 1 column 30",
       "ERR invalid value: integer `18446744073709551615`, expected i32"},
      {R"({"number":18446744073709551616})",
       "ERR invalid type: floating point `1.8446744073709552e19`, expected i32 at line 1 column 30",
       "ERR invalid type: floating point `1.8446744073709552e19`, expected i32"},
      {R"({"number":1.0})", "ERR invalid type: floating point `1.0`, expected i32 at line 1 column 13",
       "ERR invalid type: floating point `1.0`, expected i32"},
      {R"({"number":1e0})", "ERR invalid type: floating point `1.0`, expected i32 at line 1 column 13",
       "ERR invalid type: floating point `1.0`, expected i32"},
      {R"({"number":-0})", "ERR invalid type: floating point `-0.0`, expected i32 at line 1 column 12",
       "ERR invalid type: floating point `-0.0`, expected i32"},
      {R"({"number":"5"})", "ERR invalid type: string \"5\", expected i32 at line 1 column 13",
       "ERR invalid type: string \"5\", expected i32"},
      {R"({"number":true})", "ERR invalid type: boolean `true`, expected i32 at line 1 column 14",
       "ERR invalid type: boolean `true`, expected i32"},
      {R"({"number":[1]})", "ERR invalid type: sequence, expected i32 at line 1 column 10",
       "ERR invalid type: sequence, expected i32"},
      // Boolean and string rules.
      {R"({"attach":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 11",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"({"attach":"true"})", "ERR invalid type: string \"true\", expected a boolean at line 1 column 16",
       "ERR invalid type: string \"true\", expected a boolean"},
      {R"({"character":7})", "ERR invalid type: integer `7`, expected a string at line 1 column 14",
       "ERR invalid type: integer `7`, expected a string"},
      {R"({"character":nul})", "ERR expected ident at line 1 column 17", "PARSE expected ident at line 1 column 17"},
      // The form is decided by the value.
      {R"("Skeleton")", "ERR invalid type: string \"Skeleton\", expected struct RawSpawner at line 1 column 10",
       "ERR invalid type: string \"Skeleton\", expected struct RawSpawner"},
      {"5", "ERR invalid type: integer `5`, expected struct RawSpawner at line 1 column 1",
       "ERR invalid type: integer `5`, expected struct RawSpawner"},
      {R"(["a",1,2,3,4,5,6,true,"b",0])", "ERR trailing characters at line 1 column 27",
       "ERR invalid length 10, expected fewer elements in array"},
      {R"(["a",1,2,3,4,5,6,true,"b",])", "ERR trailing comma at line 1 column 27", "PARSE trailing comma at line 1 column 27"},
      // Unknown keys: skipped whatever they hold, but the text must be well-formed.
      {R"({"x":[[[{"a":{"a":1,"a":2}}]]],"number":1})", R"({"number":1})", "="},
      {R"({"x":[1,],"number":1})", "ERR expected value at line 1 column 9", "PARSE trailing comma at line 1 column 9"},
      {R"({"x":{"a" 1}})", "ERR expected `:` at line 1 column 11", "PARSE expected `:` at line 1 column 11"},
      {R"({"x":"\q"})", "ERR invalid escape at line 1 column 8", "PARSE invalid escape at line 1 column 8"},
      // Several faults: the text reader reports the first in the document, the value reader the
      // one under the smallest key.
      {R"({"number":"x","character":5})", "ERR invalid type: string \"x\", expected i32 at line 1 column 13",
       "ERR invalid type: integer `5`, expected a string"},
      // Truncated.
      {R"({"number":1)", "ERR EOF while parsing an object at line 1 column 11", "PARSE EOF while parsing an object at line 1 column 11"},
      {R"(["a",)", "ERR EOF while parsing a value at line 1 column 5", "PARSE EOF while parsing a value at line 1 column 5"},
      {"", "ERR EOF while parsing a value at line 1 column 0", "PARSE EOF while parsing a value at line 1 column 0"},
  };
  // std::size takes the row count from the array, so adding a row needs no other change.
  run<RawSpawner>(cases, std::size(cases));
}

// Unlike the RawSpawner fields, pause_tags appears as [] when absent, and an explicit null for it
// is refused in both forms. Ten array elements are refused, just as for RawSpawner.
TEST(RecordSpawner, IntervalSpawnerFourWays) {
  const Case cases[] = {
      {"{}", R"({"pause_tags":[]})", "="},
      {"[]", R"({"pause_tags":[]})", "="},
      {"[1,2,true]", R"({"affected_by_spawn_speed":true,"interval_ms":2,"pause_tags":[],"start_counter_at_ms":1})", "="},
      {R"({"pause_tags":["a","b","a"]})", R"({"pause_tags":["a","b","a"]})", "="},
      {R"({"pause_tags":null})", "ERR invalid type: null, expected a sequence at line 1 column 18",
       "ERR invalid type: null, expected a sequence"},
      {"[1,2,true,null]", "ERR invalid type: null, expected a sequence at line 1 column 14",
       "ERR invalid type: null, expected a sequence"},
      {R"({"pause_tags":["a",null]})", "ERR invalid type: null, expected a string at line 1 column 23",
       "ERR invalid type: null, expected a string"},
      {R"({"mirrored_x":-3,"mirrored_y":3})", R"({"mirrored_x":-3,"mirrored_y":3,"pause_tags":[]})", "="},
      {R"({"mirrored_x":true})", "ERR invalid type: boolean `true`, expected i32 at line 1 column 18",
       "ERR invalid type: boolean `true`, expected i32"},
      {"[0,0,false,[],\"u\",0,0,0,0,0]", "ERR trailing characters at line 1 column 27",
       "ERR invalid length 10, expected fewer elements in array"},
  };
  run<RawIntervalSpawner>(cases, std::size(cases));
}

// Each key maps to its field position, and any key not matched exactly, including a different case
// or the empty string, maps to 9. For RawSpawner that is one past its last field, character2 at 8.
TEST(RecordSpawner, KeyMatcher) {
  EXPECT_EQ(RawSpawner::field_index("character"), 0u);
  EXPECT_EQ(RawSpawner::field_index("character2"), 8u);
  EXPECT_EQ(RawSpawner::field_index("attach"), 7u);
  // Matching is case-sensitive, so "Attach" is not "attach".
  EXPECT_EQ(RawSpawner::field_index("Attach"), 9u);
  EXPECT_EQ(RawSpawner::field_index(""), 9u);
  // The same matcher idea for RawIntervalSpawner: its own keys get their positions, and a
  // RawSpawner key such as "number" is unknown.
  EXPECT_EQ(RawIntervalSpawner::field_index("pause_tags"), 3u);
  EXPECT_EQ(RawIntervalSpawner::field_index("number"), 9u);
}

// Only the text reader is tested for RawRarity. Its result is not optional, so "null" is refused
// rather than shown as "none".
std::string rarity(std::string_view text) {
  json::Cursor c(text);
  auto r = RawRarity::deserialize_text(c);
  // A reader refusal returns at once, before the end check.
  if (!r) return "ERR " + r.error();
  // Only after a successful read is the rest of the input required to be whitespace, which turns a
  // fourth array element into "trailing characters".
  if (auto st = c.end(); !st) return "ERR " + st.error();
  // The same round trip as show(), applied directly to the record.
  auto back = json::parse(json::to_text(*r));
  return json::write_compact(drop_nulls(std::move(*back)));
}

// The array form fills level_count, relative_level and multiplier_percent_by_level in that order,
// with null meaning unset. Unknown map keys such as "name" and "extra" are skipped whatever they
// hold.
TEST(RecordRarity, MapAndArrayForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"level_count":null})", "{}"},
      {R"({"level_count":14,"name":"Common","extra":{"deep":[[1]]}})", R"({"level_count":14})"},
      {"[14]", R"({"level_count":14})"},
      {"[14, 0, [100, 110, 121]]", R"({"level_count":14,"multiplier_percent_by_level":[100,110,121],"relative_level":0})"},
      {"[null, null, []]", R"({"multiplier_percent_by_level":[]})"},
      {"[1,2,[],3]", "ERR trailing characters at line 1 column 9"},
      {R"({"multiplier_percent_by_level":[100,null]})", "ERR invalid type: null, expected i32 at line 1 column 40"},
      {R"({"multiplier_percent_by_level":{}})", "ERR invalid type: map, expected a sequence at line 1 column 31"},
      {R"({"relative_level":1,"relative_level":1})", "ERR duplicate field `relative_level` at line 1 column 36"},
      {"null", "ERR invalid type: null, expected struct RawRarity at line 1 column 4"},
      {"\"Rare\"", "ERR invalid type: string \"Rare\", expected struct RawRarity at line 1 column 6"},
  };
  // Each pair is an input and its expected string, and the input is printed on failure.
  for (const auto& [input, expected] : cases) EXPECT_EQ(rarity(input), expected) << input;
}

}  // namespace
}  // namespace kobrant
