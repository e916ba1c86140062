// The shared forms of a snapshot: handles, points, sides, X-or-null, lists, pairs and triples,
// the generator and the outcome, read from text and from a kept value.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "snapshot_record_support.hpp"

namespace kobrant {
namespace snapshot_record_forms_test {

using namespace snapshot_record_support;

// A handle reads from an object keyed index and generation, in any key order, or from the array
// [index, generation]. Unknown keys such as "x" are skipped with all their nesting, and every
// accepted form prints back as the same object. Errors carry the place where reading stopped: for
// {"index":3} that is column 11, the closing brace, where generation is found missing.
TEST(SnapshotRecordForms, EntityIdAndVec2) {
  // Where a case gives a third string, the kept-value reading ends differently. Duplicate keys
  // collapse there, so {"index":3,"index":4} is refused at column 18 by the text reader but
  // reports generation missing from the kept value. Likewise [3,1,0] stops the text reader after
  // two elements, giving trailing characters at column 6, while the kept value sees a length of 3.
  run<EntityId>({
      {R"({"index":3,"generation":1})", R"(ok {"index":3,"generation":1})"},
      {R"({"generation":1,"x":[{"a":[1,{}]}],"index":3})", R"(ok {"index":3,"generation":1})"},
      {"[3, 1]", R"(ok {"index":3,"generation":1})"},
      {R"({"index":3})", "ERR missing field `generation` at line 1 column 11"},
      {"{}", "ERR missing field `index` at line 1 column 2"},
      {R"({"index":3,"index":4})", "ERR duplicate field `index` at line 1 column 18",
       R"(ERR missing field `generation`)"},
      {R"({"index":3,"generation":-1})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 26"},
      {R"({"index":4294967296,"generation":0})", "ERR invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {R"({"index":1.5,"generation":0})", "ERR invalid type: floating point `1.5`, expected u32 at line 1 column 12"},
      {"[3]", "ERR invalid length 1, expected struct EntityId with 2 elements at line 1 column 3"},
      {"[3,1,0]", "ERR trailing characters at line 1 column 6", "ERR invalid length 3, expected fewer elements in array"},
      {"null", "ERR invalid type: null, expected struct EntityId at line 1 column 4"},
  });
  // Points take [x, y] as signed 32-bit values, so -18000 is fine. 2147483648, one past the i32
  // maximum, is refused where the number ends, at column 15.
  run<Vec2>({
      {"[-18000, 0]", R"(ok {"x":-18000,"y":0})"},
      {"[1]", "ERR invalid length 1, expected struct Vec2 with 2 elements at line 1 column 3"},
      {R"({"x":2147483648,"y":0})", "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 15"},
      {R"("p")", "ERR invalid type: string \"p\", expected struct Vec2 at line 1 column 3"},
  });
}

// A side is a plain string or a map with one key whose value is null; names match exactly, so
// "red" fails, and a map value other than null is refused as not unit. For two keys, no keys or a
// bare number, the text reader reports expected value while the kept value names the shape
// problem. Malformed text such as {1:null} never becomes a kept value, so both readings give the
// same parse error, marked PARSE in the third string.
TEST(SnapshotRecordForms, Sides) {
  run<Team>({
      {R"("Red")", R"(ok "Red")"},
      {R"( { "Red" : null } )", R"(ok "Red")"},
      {R"("red")", "ERR unknown variant `red`, expected `Blue` or `Red` at line 1 column 5"},
      {R"({"Red":0})", "ERR invalid type: integer `0`, expected unit at line 1 column 8"},
      {R"({"Red":[]})", "ERR invalid type: sequence, expected unit at line 1 column 7"},
      {R"({"Red":{}})", "ERR invalid type: map, expected unit at line 1 column 7"},
      {R"({"Blue":null,"Red":null})", "ERR expected value at line 1 column 12",
       "ERR invalid value: map, expected map with a single key"},
      {"{}", "ERR expected value at line 1 column 2", "ERR invalid value: map, expected map with a single key"},
      {"1", "ERR expected value at line 1 column 1", "ERR invalid type: integer `1`, expected string or map"},
      {"{1:null}", "ERR key must be a string at line 1 column 2", "PARSE key must be a string at line 1 column 2"},
      {R"({"Red" null})", "ERR expected `:` at line 1 column 8", "PARSE expected `:` at line 1 column 8"},
  });
}

// An absent handle is written null. " nul" ends early at column 4 and "nil" fails at its second
// character, while [1,2] gives a present handle.
TEST(SnapshotRecordForms, OptionsListsPairsAndTriples) {
  run<std::optional<EntityId>>({
      {"null", "ok null"},
      {" nul", "ERR EOF while parsing a value at line 1 column 4", "PARSE EOF while parsing a value at line 1 column 4"},
      {"nil", "ERR expected ident at line 1 column 2", "PARSE expected ident at line 1 column 2"},
      {"[1,2]", R"(ok {"index":1,"generation":2})"},
  });
  // A list refuses null entries when its element type is not optional, and a map in place of the
  // list is reported at column 0.
  run<std::vector<EntityId>>({
      {"[]", "ok []"},
      {"[null]", "ERR invalid type: null, expected struct EntityId at line 1 column 5"},
      {"{}", "ERR invalid type: map, expected a sequence at line 1 column 0"},
  });
  // A pair is a two-element array, here a handle and an unsigned count. One element, a third
  // element or a negative count each fail.
  run<std::vector<std::pair<EntityId, std::uint32_t>>>({
      {"[[[1,0],7]]", R"(ok [[{"index":1,"generation":0},7]])"},
      {"[[[1,0],7,1]]", "ERR trailing characters at line 1 column 11",
       "ERR invalid length 3, expected fewer elements in array"},
      {"[[[1,0]]]", "ERR invalid length 1, expected a tuple of size 2 at line 1 column 8"},
      {"[[[1,0],-1]]", "ERR invalid value: integer `-1`, expected u32 at line 1 column 10"},
      {"[{}]", "ERR invalid type: map, expected a tuple of size 2 at line 1 column 1"},
  });
  // The ladder requests: [handle, flag, handle or null], the last never left out.
  run<std::vector<LadderAsk>>({
      {"[[[1,0],true,null],[[2,0],false,[3,0]]]",
       R"(ok [[{"index":1,"generation":0},true,null],[{"index":2,"generation":0},false,{"index":3,"generation":0}]])"},
      {"[[[1,0],true]]", "ERR invalid length 2, expected a tuple of size 3 at line 1 column 13"},
      {"[[[1,0],1,null]]", "ERR invalid type: integer `1`, expected a boolean at line 1 column 9"},
  });
  // Unsigned bytes take both ends of 0..255, and 256 is refused at column 4.
  run<std::vector<std::uint8_t>>({
      {"[0,255]", "ok [0,255]"},
      {"[256]", "ERR invalid value: integer `256`, expected u8 at line 1 column 4"},
  });
  // 65536 is one past the u16 maximum of 65535.
  run<std::vector<std::uint16_t>>({{"[65536]", "ERR invalid value: integer `65536`, expected u16 at line 1 column 6"}});
  // Signed integers refuse every non-integer token even when its value is whole: 3.0 and 1e2 are
  // floats, the second reported as 100.0, "3" is a string, and 2147483648 overflows i32.
  run<std::vector<std::int32_t>>({
      {"[3.0]", "ERR invalid type: floating point `3.0`, expected i32 at line 1 column 4"},
      {"[1e2]", "ERR invalid type: floating point `100.0`, expected i32 at line 1 column 4"},
      {R"(["3"])", "ERR invalid type: string \"3\", expected i32 at line 1 column 4"},
      {"[2147483648]", "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 11"},
  });
  // Flags take only true or false, never 1.
  run<std::vector<bool>>({{"[true,1]", "ERR invalid type: integer `1`, expected a boolean at line 1 column 7"}});
}

// The generator's state holds the full u64 range up to 18446744073709551615. One more no longer
// fits an integer, so it is read as the float 1.8446744073709552e19 and fails as a wrong type
// rather than as an out-of-range value. Both fields are required, and [state, inc] is the array
// form.
TEST(SnapshotRecordForms, GeneratorAndOutcome) {
  run<Rng>({
      {R"({"state":18446744073709551615,"inc":2,"x":{}})", R"(ok {"state":18446744073709551615,"inc":2})"},
      {"[5,7]", R"(ok {"state":5,"inc":7})"},
      {R"({"state":5})", "ERR missing field `inc` at line 1 column 11"},
      {R"({"state":18446744073709551616,"inc":1})",
       "ERR invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 29"},
      {R"({"state":-1,"inc":1})", "ERR invalid value: integer `-1`, expected u64 at line 1 column 11"},
  });
  // The outcome may be null. Draw is a string or a map to null, and Winner must carry a side,
  // which accepts either of its own forms. An unknown side lists Blue and Red, an unknown outcome
  // lists Winner and Draw, and a bare "Winner" fails for lacking its side.
  run<Outcome>({
      {"null", "ok null"},
      {R"("Draw")", R"(ok "Draw")"},
      {R"({"Draw":null})", R"(ok "Draw")"},
      {R"({"Winner":"Red"})", R"(ok {"Winner":"Red"})"},
      {R"({"Winner":{"Blue":null}})", R"(ok {"Winner":"Blue"})"},
      {R"("Winner")", "ERR invalid type: unit variant, expected newtype variant at line 1 column 8"},
      {R"({"Winner":"Green"})", "ERR unknown variant `Green`, expected `Blue` or `Red` at line 1 column 17"},
      {R"({"Draw":0})", "ERR invalid type: integer `0`, expected unit at line 1 column 9"},
      {R"("Lose")", "ERR unknown variant `Lose`, expected `Winner` or `Draw` at line 1 column 6"},
      {R"({"Draw":null,"Winner":"Red"})", "ERR expected value at line 1 column 12",
       "ERR invalid value: map, expected map with a single key"},
      {"0", "ERR expected value at line 1 column 1", "ERR invalid type: integer `0`, expected string or map"},
      {"nul", "ERR EOF while parsing a value at line 1 column 3", "PARSE EOF while parsing a value at line 1 column 3"},
  });
}

// The payload's three forms all print identically: the object, the array [[7,1],42,11], and a
// reordered object with an unknown key. The kept value keeps the last duplicate card, 43, where
// the text reader refuses it at column 32.
TEST(SnapshotRecordForms, EnchantPayload) {
  const std::string payload = R"(ok {"source":{"index":7,"generation":1},"card":42,"level":11})";
  run<EnchantPayload>({
      {R"({"source":{"index":7,"generation":1},"card":42,"level":11})", payload},
      {R"([[7,1],42,11])", payload},
      {R"({"level":11,"x":1,"card":42,"source":[7,1]})", payload},
      {R"({"card":42,"level":11})", "ERR missing field `source` at line 1 column 22"},
      {R"({"source":[7,1],"level":11})", "ERR missing field `card` at line 1 column 27"},
      {R"({"source":[7,1],"card":42,"card":43,"level":11})", "ERR duplicate field `card` at line 1 column 32",
       R"(ok {"source":{"index":7,"generation":1},"card":43,"level":11})"},
      {"[[7,1],42]", "ERR invalid length 2, expected struct EnchantPayload with 3 elements at line 1 column 10"},
      {"[[7,1],42,11,0]", "ERR trailing characters at line 1 column 14",
       "ERR invalid length 4, expected fewer elements in array"},
      {R"({"source":[7,1],"card":65536,"level":0})", "ERR invalid value: integer `65536`, expected u16 at line 1 column 28"},
      {R"({"source":[7,1],"card":1,"level":11.5})", "ERR invalid type: floating point `11.5`, expected i32 at line 1 column 37"},
      {"5", "ERR invalid type: integer `5`, expected struct EnchantPayload at line 1 column 1"},
  });
  // Writing starts from a value, so the text has no "ok" prefix. A negative level prints as -11
  // and the nested handle as an object, in the field order source, card, level.
  EXPECT_EQ(json::to_text(EnchantPayload{{7, 1}, 42, -11}), R"({"source":{"index":7,"generation":1},"card":42,"level":-11})");
}

}  // namespace snapshot_record_forms_test
}  // namespace kobrant
