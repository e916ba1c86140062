#include <gtest/gtest.h>

#include <string>

#include "cardtable/raw_spawner.hpp"
#include "fixed/rng.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

namespace kobrant::json {
namespace json_mutation_test {

// Damaged documents: every read ends in a value or in a positioned message, never in a crash,
// and whatever parses writes back to a text that parses to the same value.
TEST(JsonMutation, DamagedDocumentsGiveValuesOrMessages) {
  const std::string seed =
      R"({"spawner":{"character":"Sk\u00e9l","number":3,"attach":false,"x":[1,-2.5e3,{"a":null}]},)"
      R"("list":[true,"\ud83d\ude00",0,-0,18446744073709551616],"s":"a\"b\\c"})";
  const char alphabet[] = "{}[]\",:\\-0123456789.eEtrufalsn \n\x80\xc3\xff";
  Rng rng = Rng::from_seed(99);
  int parsed = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string doc = seed;
    int edits = 1 + static_cast<int>(rng.next_u32() % 4);
    for (int e = 0; e < edits && !doc.empty(); ++e) {
      std::size_t at = rng.next_u32() % doc.size();
      char ch = alphabet[rng.next_u32() % (sizeof alphabet - 1)];
      switch (rng.next_u32() % 3) {
        case 0: doc[at] = ch; break;
        case 1: doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), ch); break;
        default: doc.erase(at, 1); break;
      }
    }
    auto v = parse(doc);
    if (v) {
      ++parsed;
      auto again = parse(write_compact(*v));
      ASSERT_TRUE(again) << doc;
      EXPECT_EQ(*again, *v) << doc;
    } else {
      EXPECT_NE(v.error().find(" at line "), std::string::npos) << v.error();
    }
    Cursor c(doc);
    auto r = RawSpawner::deserialize_text(c);
    if (!r) {
      EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
    }
    if (v) {
      if (Value* block = v->find("spawner")) (void)RawSpawner::deserialize_value(std::move(*block));
    }
  }
  EXPECT_GT(parsed, 0);
}

}  // namespace
}  // namespace kobrant::json
