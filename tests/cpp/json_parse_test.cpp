/*
 * Checks the JSON reader and writer by turning each input into one string and comparing it with an
 * expected string. `roundtrip` parses a text and gives either its compact rewrite or the refusal
 * message behind "ERR ", so each table of `Case` pairs needs only one loop. The tables cover kept
 * values, positioned syntax faults, invalid UTF-8, the nesting budget, cut-off documents, member
 * lookup and `found` descriptions. The float tests check that `format_float` writes text that
 * parses back to the same double and the same sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/format.hpp"
#include "json/value.hpp"

namespace kobrant::json {
namespace json_parse_test {

// The kept value of a text, written back compactly, or the refusal.
std::string roundtrip(std::string_view text) {
  // `parse` gives either a `Value` or an error string that ends in "at line L column C"; the
  // refusal tables below compare that whole string.
  auto v = parse(text);
  // No compact JSON value starts with "E", so the "ERR " prefix keeps a refusal from matching any
  // written value.
  if (!v) return "ERR " + v.error();
  return write_compact(*v);
}

// `input` is the text fed to `roundtrip`; `expected` is its exact compact rewrite, or the refusal
// message without the "ERR " prefix.
struct Case {
  const char* input;
  const char* expected;
};

TEST(JsonParse, KeptValues) {
  // Range edges worked through: 18446744073709551616 is one past the largest 64-bit unsigned
  // value, so it is kept as the float 1.8446744073709552e19. "1e-400" underflows to 0.0 and is
  // kept, while "1e400" overflows and is refused in the next test.
  const Case cases[] = {
      {"null", "null"},
      {" true ", "true"},
      {"false", "false"},
      {"0", "0"},
      {"-1", "-1"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      // Beyond 64 bits an integer is a float.
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"-0", "-0.0"},
      {"1.0", "1.0"},
      {"1e2", "100.0"},
      {"1.5E-3", "0.0015"},
      {"1e-7", "1e-7"},
      {"1e16", "1e16"},
      {"123456789012345.6", "123456789012345.6"},
      {"0.1", "0.1"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"[]", "[]"},
      {"[1, [2, {}], \"x\"]", "[1,[2,{}],\"x\"]"},
      // Members ordered by key bytes; a repeated key keeps its later value.
      {R"({"b":1,"a":2,"B":3})", R"({"B":3,"a":2,"b":1})"},
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {R"({"\u00e9":1,"z":2})", "{\"z\":2,\"\xc3\xa9\":1}"},
      // Escapes and surrogate pairs resolve to UTF-8; the writer escapes what must be.
      {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
      {R"("\u0001\u001f\u007f")", "\"\\u0001\\u001f\x7f\""},
      {R"("\ud83d\ude00")", "\"\xf0\x9f\x98\x80\""},
      {"\"\xf0\x9f\x98\x80\"", "\"\xf0\x9f\x98\x80\""},
  };
  // Streaming `c.input` into the failure message names the row that failed.
  for (const Case& c : cases) EXPECT_EQ(roundtrip(c.input), c.expected) << c.input;
}

TEST(JsonParse, SyntaxFaultsWithPositions) {
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"1x", "trailing characters at line 1 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trUe", "expected ident at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 7"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      // Lines count from 1, columns in bytes from the start of the line.
      {"[\n  1,\n  x]", "expected value at line 3 column 3"},
      {"{\r\n\"a\":1,\n}", "trailing comma at line 3 column 1"},
      {"[\n", "EOF while parsing a list at line 2 column 0"},
  };
  // Every row must be refused, and with exactly this message and position.
  for (const Case& c : cases) EXPECT_EQ(roundtrip(c.input), std::string("ERR ") + c.expected) << c.input;
}

TEST(JsonParse, InvalidUtf8IsRefusedAtTheEndOfItsString) {
  // A bad byte inside a string is reported at the string's closing quote: "\"a\xff\"" fails at
  // column 4, the quote. A string that never closes reports EOF instead. A leading byte-order mark
  // is not skipped and counts as an unexpected value.
  const Case cases[] = {
      {"\"a\xff\"", "invalid unicode code point at line 1 column 4"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 3"},          // cut sequence
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},      // overlong
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},  // surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},
      {"{\"k\xfe\":1}", "invalid unicode code point at line 1 column 5"},     // in a key
      {"\"\xe2\x82", "EOF while parsing a string at line 1 column 3"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},  // no byte-order mark
      {"[1]\xff", "trailing characters at line 1 column 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(roundtrip(c.input), std::string("ERR ") + c.expected) << c.input;
}

// `nested(2, "[", "]")` gives "[[]]"; `middle` goes at the innermost point, for example the "0" of
// the innermost member below.
std::string nested(int levels, const char* open, const char* close, const char* middle = "") {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += middle;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

TEST(JsonParse, NestingBudget) {
  // A document read whole reads as "accepted", so that a budget too large fails here by name.
  const auto refusal = [](const std::string& text) {
    auto r = parse(text);
    return r ? std::string("accepted") : r.error();
  };
  // 127 levels parse; the 128th opening bracket trips the limit, and the column is that bracket's.
  EXPECT_TRUE(parse(nested(127, "[", "]")).has_value());
  EXPECT_EQ(refusal(nested(128, "[", "]")), "recursion limit exceeded at line 1 column 128");
  // Lists and objects share one budget: one outer list plus 126 objects makes 127 levels, still
  // accepted.
  std::string mixed = "[";
  mixed += nested(126, "{\"a\":", "}", "0");
  mixed += "]";
  EXPECT_TRUE(parse(mixed).has_value());
  // Hostile depth ends in the same message, never in a crash.
  EXPECT_EQ(refusal(nested(100000, "[", "]")), "recursion limit exceeded at line 1 column 128");
  // Unclosed brackets fail the same way, before the missing closers could matter.
  EXPECT_EQ(refusal(std::string(100000, '[')), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonParse, TruncatedDocumentsFailAtEveryCut) {
  const std::string doc = R"({"a":[1,-2.5e3,"x\u00e9y",true,null,{"b":{}}],"c":"\ud83d\ude00"})";
  ASSERT_TRUE(parse(doc).has_value());
  // Every proper prefix, from the empty text at n = 0 up to one byte short, must be refused as
  // EOF. A cut inside a number or an escape must never be reported as a malformed token.
  for (std::size_t n = 0; n < doc.size(); ++n) {
    auto v = parse(std::string_view(doc).substr(0, n));
    ASSERT_FALSE(v.has_value()) << n;
    EXPECT_NE(v.error().find("EOF while parsing"), std::string::npos) << n << ": " << v.error();
  }
}

TEST(JsonParse, FindAndFound) {
  // `find` returns a pointer to the member with that key, or nullptr when there is none.
  auto v = parse(R"({"b":[1],"a":"x","c":{"d":null}})");
  ASSERT_TRUE(v);
  ASSERT_NE(v->find("a"), nullptr);
  EXPECT_EQ(*v->find("a")->as_string(), "x");
  EXPECT_EQ(v->find("z"), nullptr);
  // Calling `find` on the list under "b" gives nullptr rather than failing.
  EXPECT_EQ(v->find("b")->find("a"), nullptr);
  // `found` names a value's kind for messages. Integer versus float follows parsing, so "1e2" is a
  // float written `100.0` and "-0" is `-0.0`. Strings are shown quoted, with their escapes written
  // back.
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"1.5", "floating point `1.5`"},
      {"1e2", "floating point `100.0`"},
      {"-0", "floating point `-0.0`"},
      {"\"a\\\"b\\n\"", "string \"a\\\"b\\n\""},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  // Every input in this table is valid, so `*parse(...)` is used without a check.
  for (const Case& c : cases) EXPECT_EQ(found(*parse(c.input)), c.expected) << c.input;
}

TEST(JsonWrite, FloatsRoundTripInShortestForm) {
  // The list includes the largest finite double, the smallest subnormal 5e-324, the smallest
  // normal double and 1/3, to check the shortest round-trip form at the extremes.
  const double values[] = {0.0, -0.0, 1.0, -1.5, 0.1, 1e-5, 1e-6, 123.456, 1e15, 1e16, 1.7976931348623157e308,
                           5e-324, 2.2250738585072014e-308, 9007199254740993.0, 1.0 / 3.0};
  for (double d : values) {
    std::string text = format_float(d);
    // The text always has a '.' or an 'e', so it reads back as a float rather than an integer; for
    // example 1.0 is written "1.0", not "1".
    EXPECT_TRUE(text.find_first_of(".e") != std::string::npos) << text;
    auto back = parse(text);
    ASSERT_TRUE(back && back->as_float()) << text;
    EXPECT_EQ(*back->as_float(), d) << text;
    // -0.0 compares equal to 0.0, so only `signbit` catches a lost sign.
    EXPECT_EQ(std::signbit(*back->as_float()), std::signbit(d)) << text;
  }
  // Together with the kept-value table this fixes the switch-over points: 1e15 and 1e-5 are
  // written out in full, while 1e16, 1e-7 and 1.5e300 use an exponent.
  EXPECT_EQ(format_float(1e15), "1000000000000000.0");
  EXPECT_EQ(format_float(1e-5), "0.00001");
  EXPECT_EQ(format_float(1.5e300), "1.5e300");
  EXPECT_EQ(format_float(5e-324), "5e-324");
}

TEST(JsonWrite, ValuesRoundTrip) {
  const char* docs[] = {
      R"({"a":[1,-2,3.5,"s",true,false,null],"b":{"c":{}},"d":18446744073709551615})",
      R"([[],{},"\u0000\"\\",-9223372036854775808])",
  };
  for (const char* d : docs) {
    auto v = parse(d);
    ASSERT_TRUE(v) << v.error();
    // The writer is a fixed point: the value reparsed from its own output must equal the original
    // and be written back to the identical text.
    std::string once = write_compact(*v);
    auto again = parse(once);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *v);
    EXPECT_EQ(write_compact(*again), once);
  }
}

}  // namespace
}  // namespace kobrant::json
