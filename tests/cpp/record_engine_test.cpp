/*
 * Tests the json record engine, which reads a type from text or from a parsed json::Value through
 * its static json_record() description or a hand-written Codec, and writes it back as compact
 * text. run() feeds each input to both readers. The text reader reports errors with a line and
 * column, while the value reader judges an already parsed value and reports no position. The two
 * differ where text is refused mid-stream but a parsed value is judged whole. Also covered are
 * enums, the four kinds of variant in std::variant types, the nesting budget of 127 read levels,
 * and write-then-read round trips.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "json/record.hpp"

namespace kobrant {
namespace record_engine_test {

// json_enum_names is found by argument lookup with the enum as a tag; the names go in
// underlying-value order and are what both readers accept and the writer emits.
enum class Side : std::uint8_t { Blue, Red };
constexpr std::array<std::string_view, 2> json_enum_names(Side) { return {"Blue", "Red"}; }
enum class Shape : std::uint8_t { Circle, Rect, Ring };
constexpr std::array<std::string_view, 3> json_enum_names(Shape) { return {"Circle", "Rect", "Ring"}; }

// Two required fields; the cases below read a Point both as an object, in any key order, and as an
// array [x, y], but it is always written as an object.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  static constexpr auto json_record() {
    return json::record<Point>("Point", json::required("x", &Point::x), json::required("y", &Point::y));
  }
  friend bool operator==(const Point&, const Point&) = default;
};

// Every presence rule and the common value kinds in one record.
struct Probe {
  std::string name;
  // hp is optional: absent from an object it reads as null, but in the array form its element must
  // be present.
  std::optional<std::int32_t> hp;
  // tags is defaulted: absent it reads as empty, yet an explicit null is refused.
  std::vector<std::string> tags;
  // An optional_may_end field may be left off the end of the array form; the alias radius fills
  // it, while Radius, differing in case, is ignored like any unknown key.
  std::optional<std::int32_t> radius_milli;
  // The order of fields here is the order of array elements and of keys in the written text,
  // whatever order the input used.
  static constexpr auto json_record() {
    using R = Probe;
    return json::record<R>("Probe", json::required("name", &R::name), json::optional("hp", &R::hp),
                           json::defaulted("tags", &R::tags),
                           json::optional_may_end("radius_milli", &R::radius_milli).with_alias("radius"));
  }
  friend bool operator==(const Probe&, const Probe&) = default;
};

// Every field is defaulted or may end, so {} reads to all defaults; the cases below show each
// field's accepted forms and both readers' error texts.
struct Kinds {
  std::uint8_t small = 0;
  std::uint64_t big = 0;
  std::int64_t wide = 0;
  Side side = Side::Blue;
  std::array<std::int32_t, 2> range{};
  std::pair<std::int32_t, std::uint32_t> pair{};
  std::map<std::string, std::int32_t> table;
  // raw and kept both hold any parsed JSON value, and both read as null when absent.
  std::optional<json::Value> raw;
  json::Value kept;
  std::optional<Point> at;
  std::vector<Point> path;
  std::optional<Shape> shape;
  std::vector<std::int32_t> extra;  // written only when not empty
  static constexpr auto json_record() {
    using R = Kinds;
    return json::record<R>("Kinds", json::defaulted("small", &R::small), json::defaulted("big", &R::big),
                           json::defaulted("wide", &R::wide), json::defaulted("side", &R::side),
                           json::defaulted("range", &R::range), json::defaulted("pair", &R::pair),
                           json::defaulted("table", &R::table), json::optional_may_end("raw", &R::raw),
                           json::defaulted("kept", &R::kept), json::optional_may_end("at", &R::at),
                           json::defaulted("path", &R::path), json::optional_may_end("shape", &R::shape),
                           json::defaulted("extra", &R::extra).omitted_when_empty());
  }
  friend bool operator==(const Kinds&, const Kinds&) = default;
};

// A self-referencing record, so each nested next object is one more level read; used to measure
// the nesting budget.
struct Chain {
  std::optional<std::int32_t> v;
  std::unique_ptr<Chain> next;
  static constexpr auto json_record() {
    return json::record<Chain>("Chain", json::optional_may_end("v", &Chain::v),
                               json::optional_may_end("next", &Chain::next));
  }
};

// Reads straight from text and writes the result back, so a case compares normalised output rather
// than the struct itself.
template <class T>
std::string text_way(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? "ok " + json::to_text(*r) : "ERR " + r.error();
}

// Parses to a json::Value first, so a syntax error shows as PARSE and only the record rules show
// as ERR, without a position.
template <class T>
std::string value_way(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "PARSE " + v.error();
  auto r = json::from_value<T>(std::move(*v));
  return r ? "ok " + json::to_text(*r) : "ERR " + r.error();
}

struct Case {
  const char* input;
  const char* text;
  const char* value;  // "=" when the same as the text reader's result
};

template <class T>
void run(const Case* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(text_way<T>(c.input), c.text) << "text: " << c.input;
    std::string value = std::string_view(c.value) == "=" ? std::string(c.text) : std::string(c.value);
    EXPECT_EQ(value_way<T>(c.input), value) << "value: " << c.input;
  }
}

TEST(RecordEngine, PresenceRules) {
  // A repeated key is an error to the text reader, but the value reader sees the parsed object,
  // which kept the later value. For {} x the text reader stops at the missing field before
  // reaching the trailing x, while on the value path parsing fails first.
  const Case cases[] = {
      {R"({"name":"a"})", R"(ok {"name":"a","hp":null,"tags":[],"radius_milli":null})", "="},
      {"{}", "ERR missing field `name` at line 1 column 2", "ERR missing field `name`"},
      {R"({"hp":1, "x":2 } )", "ERR missing field `name` at line 1 column 16", "ERR missing field `name`"},
      {R"({"name":null})", "ERR invalid type: null, expected a string at line 1 column 12",
       "ERR invalid type: null, expected a string"},
      {R"({"name":"a","tags":null})", "ERR invalid type: null, expected a sequence at line 1 column 23",
       "ERR invalid type: null, expected a sequence"},
      {R"({"name":"a","name":"b"})", "ERR duplicate field `name` at line 1 column 18", R"(ok {"name":"b","hp":null,"tags":[],"radius_milli":null})"},
      // The array form: the first field that needs its element names the count.
      {"[]", "ERR invalid length 0, expected struct Probe with 4 elements at line 1 column 2",
       "ERR invalid length 0, expected struct Probe with 4 elements"},
      {"[\"a\"]", "ERR invalid length 1, expected struct Probe with 4 elements at line 1 column 5",
       "ERR invalid length 1, expected struct Probe with 4 elements"},
      {"[\"a\",null]", R"(ok {"name":"a","hp":null,"tags":[],"radius_milli":null})", "="},
      {"[\"a\",1,[\"t\"],2]", R"(ok {"name":"a","hp":1,"tags":["t"],"radius_milli":2})", "="},
      {"[\"a\",1,[],2,3]", "ERR trailing characters at line 1 column 13",
       "ERR invalid length 5, expected fewer elements in array"},
      // The alias fills the same field; both together are a repeat of the declared key.
      {R"({"name":"a","radius":5})", R"(ok {"name":"a","hp":null,"tags":[],"radius_milli":5})", "="},
      {R"({"name":"a","radius":5,"radius_milli":6})", "ERR duplicate field `radius_milli` at line 1 column 37",
       "ERR duplicate field `radius_milli`"},
      {R"({"name":"a","Radius":5})", R"(ok {"name":"a","hp":null,"tags":[],"radius_milli":null})", "="},
      {"\"a\"", "ERR invalid type: string \"a\", expected struct Probe at line 1 column 3",
       "ERR invalid type: string \"a\", expected struct Probe"},
      {"{} x", "ERR missing field `name` at line 1 column 2", "PARSE trailing characters at line 1 column 4"},
      {R"({"name":"a"} x)", "ERR trailing characters at line 1 column 14", "PARSE trailing characters at line 1 column 14"},
  };
  run<Probe>(cases, std::size(cases));
}

TEST(RecordEngine, ValueKinds) {
  // extra is absent from the written defaults because it is empty and marked omitted_when_empty.
  static const std::string defaults =
      "ok " R"({"small":0,"big":0,"wide":0,"side":"Blue","range":[0,0],"pair":[0,0],"table":{},"raw":null,"kept":null,"at":null,"path":[],"shape":null})";
  // The u64 maximum and the i64 minimum are read exactly; an out-of-range integer is an invalid
  // value, a fraction an invalid type. A wrongly shaped enum, such as 1 or a map of two keys, is
  // reported as expected value at a column by the text reader but as a type or value error by the
  // value reader.
  const Case cases[] = {
      {"{}", defaults.c_str(), "="},
      {R"({"small":255,"big":18446744073709551615,"wide":-9223372036854775808,"side":"Red"})",
       R"(ok {"small":255,"big":18446744073709551615,"wide":-9223372036854775808,"side":"Red","range":[0,0],"pair":[0,0],"table":{},"raw":null,"kept":null,"at":null,"path":[],"shape":null})",
       "="},
      {R"({"small":256})", "ERR invalid value: integer `256`, expected u8 at line 1 column 12",
       "ERR invalid value: integer `256`, expected u8"},
      {R"({"small":1.5})", "ERR invalid type: floating point `1.5`, expected u8 at line 1 column 12",
       "ERR invalid type: floating point `1.5`, expected u8"},
      {R"({"big":-1})", "ERR invalid value: integer `-1`, expected u64 at line 1 column 9",
       "ERR invalid value: integer `-1`, expected u64"},
      {R"({"wide":9223372036854775808})", "ERR invalid value: integer `9223372036854775808`, expected i64 at line 1 column 27",
       "ERR invalid value: integer `9223372036854775808`, expected i64"},
      // Unit variants: by name, or as an object of one key holding null.
      {R"({"side":"Green"})", "ERR unknown variant `Green`, expected `Blue` or `Red` at line 1 column 15",
       "ERR unknown variant `Green`, expected `Blue` or `Red`"},
      {R"({"shape":"Oval"})", "ERR unknown variant `Oval`, expected one of `Circle`, `Rect`, `Ring` at line 1 column 15",
       "ERR unknown variant `Oval`, expected one of `Circle`, `Rect`, `Ring`"},
      {R"({"side":{"Red":null}})", R"(ok {"small":0,"big":0,"wide":0,"side":"Red","range":[0,0],"pair":[0,0],"table":{},"raw":null,"kept":null,"at":null,"path":[],"shape":null})", "="},
      {R"({"side":{"Red":1}})", "ERR invalid type: integer `1`, expected unit at line 1 column 16",
       "ERR invalid type: integer `1`, expected unit"},
      {R"({"side":{"Red":null,"Blue":null}})", "ERR expected value at line 1 column 19",
       "ERR invalid value: map, expected map with a single key"},
      {R"({"side":1})", "ERR expected value at line 1 column 9", "ERR invalid type: integer `1`, expected string or map"},
      // Fixed arrays and tuples.
      {R"({"range":[1]})", "ERR invalid length 1, expected an array of length 2 at line 1 column 12",
       "ERR invalid length 1, expected an array of length 2"},
      {R"({"range":[1,2,3]})", "ERR trailing characters at line 1 column 15",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"pair":[1]})", "ERR invalid length 1, expected a tuple of size 2 at line 1 column 11",
       "ERR invalid length 1, expected a tuple of size 2"},
      {R"({"pair":[1,-1]})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 13",
       "ERR invalid value: integer `-1`, expected u32"},
      {R"({"range":{}})", "ERR invalid type: map, expected an array of length 2 at line 1 column 9",
       "ERR invalid type: map, expected an array of length 2"},
      // Maps keep key order and the later of repeated keys.
      {R"({"table":{"b":1,"a":2,"b":3}})", R"(ok {"small":0,"big":0,"wide":0,"side":"Blue","range":[0,0],"pair":[0,0],"table":{"a":2,"b":3},"raw":null,"kept":null,"at":null,"path":[],"shape":null})", "="},
      {R"({"table":[]})", "ERR invalid type: sequence, expected a map at line 1 column 9",
       "ERR invalid type: sequence, expected a map"},
      // Kept values: anything, as parsed.
      {R"({"raw":{"z":[1.5,-0],"a":"x"},"kept":null})", R"(ok {"small":0,"big":0,"wide":0,"side":"Blue","range":[0,0],"pair":[0,0],"table":{},"raw":{"a":"x","z":[1.5,-0.0]},"kept":null,"at":null,"path":[],"shape":null})", "="},
      // Nested records in both forms.
      {R"({"at":[1,2],"path":[{"y":4,"x":3},[5,6]]})", R"(ok {"small":0,"big":0,"wide":0,"side":"Blue","range":[0,0],"pair":[0,0],"table":{},"raw":null,"kept":null,"at":{"x":1,"y":2},"path":[{"x":3,"y":4},{"x":5,"y":6}],"shape":null})", "="},
      {R"({"path":[null]})", "ERR invalid type: null, expected struct Point at line 1 column 13",
       "ERR invalid type: null, expected struct Point"},
      {R"({"at":{"x":1}})", "ERR missing field `y` at line 1 column 13", "ERR missing field `y`"},
      {R"({"at":[1]})", "ERR invalid length 1, expected struct Point with 2 elements at line 1 column 9",
       "ERR invalid length 1, expected struct Point with 2 elements"},
      {R"({"extra":[1]})", R"(ok {"small":0,"big":0,"wide":0,"side":"Blue","range":[0,0],"pair":[0,0],"table":{},"raw":null,"kept":null,"at":null,"path":[],"shape":null,"extra":[1]})", "="},
  };
  run<Kinds>(cases, std::size(cases));
}

// The table is a std::map, so it is written in key order with its embedded quote escaped, and the
// newline in kept is written escaped; reading the text back by either path must give an equal
// Kinds.
TEST(RecordEngine, WriterRoundTrip) {
  Kinds k;
  k.small = 7;
  k.big = 18446744073709551615ull;
  k.wide = -5;
  k.side = Side::Red;
  k.range = {-1, 2};
  k.pair = {3, 4};
  k.table = {{"b\"q", 1}, {"a", 2}};
  k.raw = json::parse(R"({"x":[true,null,0.25]})").value();
  k.kept = json::Value(std::string("line\nbreak"));
  k.at = Point{1, 2};
  k.path = {Point{3, 4}};
  k.shape = Shape::Ring;
  std::string text = json::to_text(k);
  EXPECT_EQ(text,
            R"({"small":7,"big":18446744073709551615,"wide":-5,"side":"Red","range":[-1,2],"pair":[3,4],"table":{"a":2,"b\"q":1},"raw":{"x":[true,null,0.25]},"kept":"line\nbreak","at":{"x":1,"y":2},"path":[{"x":3,"y":4}],"shape":"Ring"})");
  auto back = json::from_text<Kinds>(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, k);
  auto via_value = json::from_value<Kinds>(json::parse(text).value());
  ASSERT_TRUE(via_value) << via_value.error();
  EXPECT_EQ(*via_value, k);
}

// Builds levels nested next objects around a null; each opening is 8 characters.
std::string chain(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "{\"next\":";
  s += "null";
  for (int i = 0; i < levels; ++i) s += "}";
  return s;
}

TEST(RecordEngine, NestingBudgetCountsReadLevelsOnly) {
  // 127 levels of objects read, giving 127 Chain nodes.
  auto ok = json::from_text<Chain>(chain(127));
  ASSERT_TRUE(ok) << ok.error();
  int depth = 0;
  for (const Chain* c = &*ok; c; c = c->next.get()) ++depth;
  EXPECT_EQ(depth, 127);
  // The 128th object starts at column 127 * 8 + 1 = 1017, where the reader gives up.
  EXPECT_EQ(json::from_text<Chain>(chain(128)).error(), "recursion limit exceeded at line 1 column 1017");
  // Values skipped under unknown keys spend nothing, however deep.
  std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"v\":1}";
  // The opening {"x": is 5 characters, so the truncated form below fails at column 5 + 100000 =
  // 100005, just past the last bracket.
  auto skipped = json::from_text<Chain>(deep);
  ASSERT_TRUE(skipped) << skipped.error();
  EXPECT_EQ(skipped->v, 1);
  // ... and a truncated one is still refused.
  EXPECT_EQ(json::from_text<Chain>("{\"x\":" + std::string(100000, '[')).error(),
            "EOF while parsing a list at line 1 column 100005");
  // A deep array where a record is read spends the budget and stops.
  std::string hostile;
  // Each [null, is a Chain in array form whose v is null and whose next is the following array, so
  // each one is a level read; the 128th starts at column 127 * 6 + 1 = 763.
  for (int i = 0; i < 100000; ++i) hostile += "[null,";
  EXPECT_EQ(json::from_text<Chain>(hostile).error(),
            "recursion limit exceeded at line 1 column " + std::to_string(127 * 6 + 1));
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace record_engine_test {

// A type whose array form is written by hand: [low] or [low, high], high defaulting to low.
struct Span {
  // high equals low when the input gives only one element.
  std::int32_t low = 0;
  std::int32_t high = 0;
};

}  // namespace
}  // namespace kobrant

// A hand-written Codec supplies Span's text reader, value reader, writer and the name errors print
// after expected.
template <>
struct kobrant::json::Codec<kobrant::record_engine_test::Span> {
  static std::string expecting() { return "a span"; }
  static Status read_text(Cursor& c, kobrant::record_engine_test::Span& out) {
    // Only an array is accepted, so {} fails as an invalid type naming a span.
    if (c.peek_ws() != '[') return std::unexpected(detail::invalid_type_here(c, expecting()));
    auto seq = SeqText::open(c);
    if (!seq) return std::unexpected(std::move(seq.error()));
    // next yields an error, false when the array has no more elements, or true once it has read an
    // element into the field.
    auto low = seq->next(out.low);
    if (!low) return std::unexpected(std::move(low.error()));
    // Too short at index 0 gives invalid length 0, expected a span of 1 or 2.
    if (!*low) return std::unexpected(seq->too_short(0, "a span of 1 or 2"));
    auto high = seq->next(out.high);
    if (!high) return std::unexpected(std::move(high.error()));
    // A one-element array reads [3] as low 3 and high 3.
    if (!*high) out.high = out.low;
    // close refuses further elements: the text reader reports trailing characters at the third
    // element, the value reader invalid length 3.
    return seq->close();
  }
  // Same steps over an already parsed Array, so errors carry no position.
  static Status read_value(Value& v, kobrant::record_engine_test::Span& out) {
    Array* a = v.as_array();
    if (!a) return std::unexpected(invalid_type(found(v), expecting()));
    SeqValue seq(*a);
    auto low = seq.next(out.low);
    if (!low) return std::unexpected(std::move(low.error()));
    if (!*low) return std::unexpected(seq.too_short(0, "a span of 1 or 2"));
    auto high = seq.next(out.high);
    if (!high) return std::unexpected(std::move(high.error()));
    if (!*high) out.high = out.low;
    return seq.close();
  }
  // Both ends are always written, so [3] reads and writes back as [3,3].
  static void write(Writer& w, const kobrant::record_engine_test::Span& s) {
    w.begin_array();
    w.sint(s.low);
    w.sint(s.high);
    w.end_array();
  }
};

namespace kobrant {
namespace record_engine_test {

TEST(RecordEngine, HandWrittenArrayForm) {
  const Case cases[] = {
      {"[3]", "ok [3,3]", "="},
      {"[3, 5]", "ok [3,5]", "="},
      {"[]", "ERR invalid length 0, expected a span of 1 or 2 at line 1 column 2", "ERR invalid length 0, expected a span of 1 or 2"},
      {"[1,2,3]", "ERR trailing characters at line 1 column 6", "ERR invalid length 3, expected fewer elements in array"},
      {"[1,true]", "ERR invalid type: boolean `true`, expected i32 at line 1 column 7", "ERR invalid type: boolean `true`, expected i32"},
      {"{}", "ERR invalid type: map, expected a span at line 1 column 0", "ERR invalid type: map, expected a span"},
  };
  run<Span>(cases, std::size(cases));
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace record_engine_test {

// An enum whose variants carry data, one of each kind.
struct Fly {
  Point to;
  std::int32_t delay = 0;
  // A struct variant: read as an object of fields under the key Fly, and from text also as an
  // array of its fields; the value reader refuses that array form.
  static constexpr auto json_record() {
    return json::struct_variant<Fly>("Move::Fly", json::required("to", &Fly::to), json::defaulted("delay", &Fly::delay));
  }
  friend bool operator==(const Fly&, const Fly&) = default;
};
struct Hop {
  Point by;
  // A newtype variant wraps one Point, written as the Point itself under the key Hop.
  static constexpr auto json_record() { return json::newtype_variant<Hop>("Move::Hop", &Hop::by); }
  friend bool operator==(const Hop&, const Hop&) = default;
};
struct Shove {
  Point at;
  std::uint8_t force = 0;
  static constexpr auto json_record() {
    // A tuple variant: read from and written as an array of exactly two values; force is a u8, so
    // 255 is its largest value.
    return json::tuple_variant<Shove>("Move::Shove", json::element(&Shove::at), json::element(&Shove::force));
  }
  friend bool operator==(const Shove&, const Shove&) = default;
};
struct Stay {
  // A unit variant, written as the bare string Stay and read either from that or from an object
  // with the single key Stay holding null.
  static constexpr auto json_record() { return json::unit_variant<Stay>("Move::Stay"); }
  friend bool operator==(const Stay&, const Stay&) = default;
};
using Move = std::variant<Fly, Hop, Shove, Stay>;

// Unit variants read by the same rules as the enums with data.
enum class Lane : std::uint8_t { Left, Right };
// json_variants declares Lane's names as unit variants, so an object holding Right with null is
// accepted as well as the string, and names match case-sensitively.
constexpr json::UnitVariants<2> json_variants(Lane) { return {{"Left", "Right"}}; }

struct Trip {
  Move move;
  std::uint64_t button = 0;
  std::tuple<Point, bool, std::optional<Point>> ask;
  Lane lane = Lane::Left;
  // button is a u64 whose errors name usize through with_type_name; ask is a triple read as an
  // array of exactly three values.
  static constexpr auto json_record() {
    using R = Trip;
    return json::record<R>("Trip", json::required("move", &R::move),
                           json::defaulted("button", &R::button).with_type_name("usize"),
                           json::defaulted("ask", &R::ask), json::defaulted("lane", &R::lane));
  }
  friend bool operator==(const Trip&, const Trip&) = default;
};

TEST(RecordEngine, VariantsWithData) {
  // A shapeless envelope, such as {}, a number, null or an object of two keys, is reported as
  // expected value by the text reader and as a type or value error by the value reader; an unknown
  // name lists every variant in declared order.
  const Case cases[] = {
      // A struct variant: fields as an object, or from text also as an array.
      {R"({"Fly":{"to":{"x":1,"y":2}}})", R"(ok {"Fly":{"to":{"x":1,"y":2},"delay":0}})", "="},
      {R"({"Fly":[[1,2],5]})", R"(ok {"Fly":{"to":{"x":1,"y":2},"delay":5}})",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Fly":[]})", "ERR invalid length 0, expected struct variant Move::Fly with 2 elements at line 1 column 9",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Fly":{}})", "ERR missing field `to` at line 1 column 9", "ERR missing field `to`"},
      {R"({"Fly":null})", "ERR invalid type: null, expected struct variant Move::Fly at line 1 column 11",
       "ERR invalid type: null, expected struct variant"},
      {R"("Fly")", "ERR invalid type: unit variant, expected struct variant at line 1 column 5",
       "ERR invalid type: unit variant, expected struct variant"},
      // A newtype variant: its one value in its own forms.
      {R"({"Hop":[3,4]})", R"(ok {"Hop":{"x":3,"y":4}})", "="},
      {R"("Hop")", "ERR invalid type: unit variant, expected newtype variant at line 1 column 5",
       "ERR invalid type: unit variant, expected newtype variant"},
      // A tuple variant: an array of exactly its values.
      {R"({"Shove":[[1,2],3]})", R"(ok {"Shove":[{"x":1,"y":2},3]})", "="},
      {R"({"Shove":[[1,2]]})", "ERR invalid length 1, expected tuple variant Move::Shove with 2 elements at line 1 column 16",
       "ERR invalid length 1, expected tuple variant Move::Shove with 2 elements"},
      {R"({"Shove":[]})", "ERR invalid length 0, expected tuple variant Move::Shove with 2 elements at line 1 column 11",
       "ERR invalid type: null, expected tuple variant Move::Shove"},
      {R"({"Shove":[[1,2],3,4]})", "ERR trailing characters at line 1 column 19",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"Shove":{"at":[1,2]}})", "ERR invalid type: map, expected tuple variant Move::Shove at line 1 column 9",
       "ERR invalid type: map, expected tuple variant"},
      {R"("Shove")", "ERR invalid type: unit variant, expected tuple variant at line 1 column 7",
       "ERR invalid type: unit variant, expected tuple variant"},
      // A unit variant: its name, or an object of one key holding null.
      {R"("Stay")", R"(ok "Stay")", "="},
      {R"( { "Stay" : null } )", R"(ok "Stay")", "="},
      {R"({"Stay":0})", "ERR invalid type: integer `0`, expected unit at line 1 column 9",
       "ERR invalid type: integer `0`, expected unit"},
      // The envelope.
      {R"("Run")", "ERR unknown variant `Run`, expected one of `Fly`, `Hop`, `Shove`, `Stay` at line 1 column 5",
       "ERR unknown variant `Run`, expected one of `Fly`, `Hop`, `Shove`, `Stay`"},
      {R"({"Run":[]})", "ERR unknown variant `Run`, expected one of `Fly`, `Hop`, `Shove`, `Stay` at line 1 column 6",
       "ERR unknown variant `Run`, expected one of `Fly`, `Hop`, `Shove`, `Stay`"},
      {R"({"Stay":null,"Hop":[0,0]})", "ERR expected value at line 1 column 12",
       "ERR invalid value: map, expected map with a single key"},
      {"{}", "ERR expected value at line 1 column 2", "ERR invalid value: map, expected map with a single key"},
      {"7", "ERR expected value at line 1 column 1", "ERR invalid type: integer `7`, expected string or map"},
      {"null", "ERR expected value at line 1 column 1", "ERR invalid type: null, expected string or map"},
      {R"({"Stay":null)", "ERR EOF while parsing an object at line 1 column 12", "PARSE EOF while parsing an object at line 1 column 12"},
      {"{", "ERR EOF while parsing an object at line 1 column 1", "PARSE EOF while parsing an object at line 1 column 1"},
  };
  run<Move>(cases, std::size(cases));
  // A key that is not a string: a syntax error here, where the card table's enums name the identifier.
  EXPECT_EQ(json::from_text<Move>("{7:null}").error(), "key must be a string at line 1 column 2");
  // For an enum declared with json_enum_names, the same key is reported as a type error naming the
  // variant identifier.
  EXPECT_EQ(json::from_text<Side>("{7:null}").error(), "invalid type: integer `7`, expected variant identifier at line 1 column 2");
}

TEST(RecordEngine, TriplesWidthsAndUnitVariants) {
  // 18446744073709551616 is one past the u64 maximum; the reader takes it as a floating point
  // number and refuses it by type.
  const Case cases[] = {
      {R"({"move":"Stay","ask":[[1,2],true,null],"lane":{"Right":null}})",
       R"(ok {"move":"Stay","button":0,"ask":[{"x":1,"y":2},true,null],"lane":"Right"})", "="},
      {R"({"move":"Stay","ask":[[1,2],true]})", "ERR invalid length 2, expected a tuple of size 3 at line 1 column 33",
       "ERR invalid length 2, expected a tuple of size 3"},
      {R"({"move":"Stay","ask":[[1,2],true,null,1]})", "ERR trailing characters at line 1 column 39",
       "ERR invalid length 4, expected fewer elements in array"},
      {R"({"move":"Stay","ask":{}})", "ERR invalid type: map, expected a tuple of size 3 at line 1 column 21",
       "ERR invalid type: map, expected a tuple of size 3"},
      // u64 read exactly over its whole range, under the platform size's name where declared so.
      {R"({"move":"Stay","button":18446744073709551615})",
       R"(ok {"move":"Stay","button":18446744073709551615,"ask":[{"x":0,"y":0},false,null],"lane":"Left"})", "="},
      {R"({"move":"Stay","button":18446744073709551616})",
       "ERR invalid type: floating point `1.8446744073709552e19`, expected usize at line 1 column 44",
       "ERR invalid type: floating point `1.8446744073709552e19`, expected usize"},
      {R"({"move":"Stay","button":-1})", "ERR invalid value: integer `-1`, expected usize at line 1 column 26",
       "ERR invalid value: integer `-1`, expected usize"},
      {R"({"move":"Stay","lane":"left"})", "ERR unknown variant `left`, expected `Left` or `Right` at line 1 column 28",
       "ERR unknown variant `left`, expected `Left` or `Right`"},
      {R"({"move":"Stay","lane":{}})", "ERR expected value at line 1 column 24",
       "ERR invalid value: map, expected map with a single key"},
      {R"({"move":"Stay","lane":{"Left":null)", "ERR EOF while parsing an object at line 1 column 34",
       "PARSE EOF while parsing an object at line 1 column 34"},
  };
  run<Trip>(cases, std::size(cases));
}

// A variant holding data nests: {"Wrap":[...]} spends two levels of the reader's budget.
struct Wrap;
struct Leaf;
using Tree = std::variant<Wrap, Leaf>;
// Each Wrap is a newtype holding a vector of Tree, so every Wrap opening starts an object and an
// array, two levels per wrap.
struct Wrap {
  std::vector<Tree> inner;
  static constexpr auto json_record() { return json::newtype_variant<Wrap>("Tree::Wrap", &Wrap::inner); }
};
struct Leaf {
  static constexpr auto json_record() { return json::unit_variant<Leaf>("Tree::Leaf"); }
};

TEST(RecordEngine, NestingBudgetThroughVariants) {
  // Each Wrap opening is 9 characters and the leaf object is 13.
  auto tree = [](int wraps) {
    std::string s;
    for (int i = 0; i < wraps; ++i) s += R"({"Wrap":[)";
    s += R"({"Leaf":null})";
    for (int i = 0; i < wraps; ++i) s += "]}";
    return s;
  };
  // 63 wraps and the leaf's object: 127 levels read.
  auto ok = json::from_text<Tree>(tree(63));
  ASSERT_TRUE(ok) << ok.error();
  // The writer gives Leaf as the bare string Leaf, so the 13-character leaf object at offset 63 *
  // 9 = 567 is swapped for it.
  EXPECT_EQ(json::to_text(*ok), tree(63).replace(63 * 9, 13, "\"Leaf\""));
  // With 64 wraps the 64th opening spans columns 568 to 576, and its array, the 128th level,
  // starts at column 576.
  EXPECT_EQ(json::from_text<Tree>(tree(64)).error(), "recursion limit exceeded at line 1 column " + std::to_string(64 * 9));
}

// Struct variants are written as an object of fields, newtype variants as their value, tuple
// variants as an array and unit variants as a bare string; the whole vector reads back equal by
// both paths.
TEST(RecordEngine, VariantWriterRoundTrip) {
  const std::vector<Move> moves{Fly{{1, -2}, 3}, Hop{{4, 5}}, Shove{{6, 7}, 255}, Stay{}};
  std::string text = json::to_text(moves);
  EXPECT_EQ(text, R"([{"Fly":{"to":{"x":1,"y":-2},"delay":3}},{"Hop":{"x":4,"y":5}},{"Shove":[{"x":6,"y":7},255]},"Stay"])");
  EXPECT_EQ(json::from_text<std::vector<Move>>(text).value(), moves);
  EXPECT_EQ(json::from_value<std::vector<Move>>(json::parse(text).value()).value(), moves);
  // These are the names the error messages print for struct and tuple variants.
  EXPECT_EQ(json::RecordInfo<Fly>::count_text(), "struct variant Move::Fly with 2 elements");
  EXPECT_EQ(json::RecordInfo<Shove>::name_text(), "tuple variant Move::Shove");
}

}  // namespace record_engine_test
}  // namespace kobrant
