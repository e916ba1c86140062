// The combo block: required lists, a 64-bit sequence and defaulted stage fields.
#include <gtest/gtest.h>

#include "cardtable/raw_combo.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_block_combo_test {

using testing::Case;
using testing::run_block;

// Both lists are required, and a missing sequence is reported before a missing stages. The array
// form needs both elements, and a third element is refused. A stage's damage stays unset when
// absent, while pushback_all defaults to false and pushback_milli to 0. Sequence elements cover
// the whole i64 range, so 2^63, 1.5 and null are refused. On a duplicate key the text reader
// refuses, while the value reader keeps one list.
TEST(CardBlockCombo, FourWays) {
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "ERR missing field `sequence` at line 1 column 2", "ERR missing field `sequence`"},
      {R"({"sequence":[]})", "ERR missing field `stages` at line 1 column 15", "ERR missing field `stages`"},
      {"[]", "ERR invalid length 0, expected struct RawCombo with 2 elements at line 1 column 2",
       "ERR invalid length 0, expected struct RawCombo with 2 elements"},
      {"[[0]]", "ERR invalid length 1, expected struct RawCombo with 2 elements at line 1 column 5",
       "ERR invalid length 1, expected struct RawCombo with 2 elements"},
      {"[[],[],[]]", "ERR trailing characters at line 1 column 8",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"sequence":[],"stages":[]})", R"({"sequence":[],"stages":[]})", "="},
      {R"({"stages":[{"damage":55}],"sequence":[0,1,2]})",
       R"({"sequence":[0,1,2],"stages":[{"damage":55,"pushback_all":false,"pushback_milli":0}]})", "="},
      // The sequence is read unchecked, over the whole signed 64-bit range.
      {R"([[-1,7,4294967296,9223372036854775807,-9223372036854775808],[]])",
       R"({"sequence":[-1,7,4294967296,9223372036854775807,-9223372036854775808],"stages":[]})", "="},
      {"[[9223372036854775808],[]]",
       "ERR invalid value: integer `9223372036854775808`, expected i64 at line 1 column 21",
       "ERR invalid value: integer `9223372036854775808`, expected i64"},
      {"[[1.5],[]]", "ERR invalid type: floating point `1.5`, expected i64 at line 1 column 5",
       "ERR invalid type: floating point `1.5`, expected i64"},
      {"[[null],[]]", "ERR invalid type: null, expected i64 at line 1 column 6",
       "ERR invalid type: null, expected i64"},
      {R"({"sequence":null,"stages":[]})", "ERR invalid type: null, expected a sequence at line 1 column 16",
       "ERR invalid type: null, expected a sequence"},
      {R"({"sequence":[],"sequence":[],"stages":[]})", "ERR duplicate field `sequence` at line 1 column 25",
       R"({"sequence":[],"stages":[]})"},
      {"[[],[null]]", "ERR invalid type: null, expected struct RawComboStage at line 1 column 9",
       "ERR invalid type: null, expected struct RawComboStage"},
      {"[[],[4]]", "ERR invalid type: integer `4`, expected struct RawComboStage at line 1 column 6",
       "ERR invalid type: integer `4`, expected struct RawComboStage"},
      {"\"combo\"", "ERR invalid type: string \"combo\", expected struct RawCombo at line 1 column 7",
       "ERR invalid type: string \"combo\", expected struct RawCombo"},
  };
  run_block<RawCombo>(cases);
}

// A stage array is positional: damage, pushback_milli, pushback_all. One element fills damage and
// the rest default, but an empty array is refused. An explicit null pushback_milli is refused,
// unlike null damage. The stage list itself is not optional, so a top-level null is refused.
TEST(CardBlockCombo, Stages) {
  const Case cases[] = {
      {"[{}]", R"([{"pushback_all":false,"pushback_milli":0}])", "="},
      {"[[55]]", R"([{"damage":55,"pushback_all":false,"pushback_milli":0}])", "="},
      {"[[null,300,true]]", R"([{"pushback_all":true,"pushback_milli":300}])", "="},
      {"[[]]", "ERR invalid length 0, expected struct RawComboStage with 3 elements at line 1 column 3",
       "ERR invalid length 0, expected struct RawComboStage with 3 elements"},
      {"[[1,2,false,4]]", "ERR trailing characters at line 1 column 13",
       "ERR invalid length 4, expected fewer elements in array"},
      {R"([{"pushback_milli":null}])", "ERR invalid type: null, expected i32 at line 1 column 23",
       "ERR invalid type: null, expected i32"},
      {R"([{"pushback_all":1}])", "ERR invalid type: integer `1`, expected a boolean at line 1 column 18",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"([{"damage":null,"damage":1}])", "ERR duplicate field `damage` at line 1 column 24",
       R"([{"damage":1,"pushback_all":false,"pushback_milli":0}])"},
      {"null", "ERR invalid type: null, expected a sequence at line 1 column 4",
       "ERR invalid type: null, expected a sequence"},
  };
  // Calls run_cases directly, because run_block only uses deserialize_text and deserialize_value,
  // not the list readers.
  testing::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return RawComboStage::deserialize_list_text(c); },
      [](json::Value&& v) { return RawComboStage::deserialize_list_value(std::move(v)); });
}

// The sequence readers are also usable alone. The value form refuses the unsigned 64-bit maximum
// because it exceeds i64.
TEST(CardBlockCombo, SequenceReaders) {
  json::Cursor c("[3, -2]");
  auto seq = RawCombo::read_sequence_text(c);
  ASSERT_TRUE(seq) << seq.error();
  EXPECT_EQ(*seq, (std::vector<std::int64_t>{3, -2}));
  auto v = json::parse("[18446744073709551615]");
  ASSERT_TRUE(v);
  auto bad = RawCombo::read_sequence_value(std::move(*v));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid value: integer `18446744073709551615`, expected i64");
}

}  // namespace
}  // namespace kobrant
