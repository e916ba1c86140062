/*
 * Tests how RawActionGraph is read: a roots map, the class_types and spawns string lists, and an
 * optional mechanic flag. Each case is read both from text and from a parsed value. The second
 * string in a case is the text reader's outcome with its position, and the third is the value
 * reader's, with "=" meaning the same. The first test also runs the roots reader on its own. The
 * second test walks the element readers an owner's array form uses, and checks field_index.
 */
#include <gtest/gtest.h>

#include "cardtable/raw_action_graph.hpp"
#include "card_object_support.hpp"

namespace kobrant {
namespace card_object_action_graph_test {

using test::Case;

TEST(CardObjectActionGraph, FourWays) {
  // An absent mechanic is left out of the rendering, while the three collections always appear,
  // even when empty. A two-element array form works because the trailing positions may be omitted.
  const Case cases[] = {
      // No graph and an empty graph differ.
      {"null", "none", "="},
      {"{}", R"({"class_types":[],"roots":{},"spawns":[]})", "="},
      {"[]", R"({"class_types":[],"roots":{},"spawns":[]})", "="},
      {R"({"mechanic":null})", R"({"class_types":[],"roots":{},"spawns":[]})", "="},
      {R"({"mechanic":true,"class_types":["ActionGroup","ActionSpawn"],"spawns":["BuffType:B"],"roots":{"OnStartingAction":"Root"}})",
       R"({"class_types":["ActionGroup","ActionSpawn"],"mechanic":true,"roots":{"OnStartingAction":"Root"},"spawns":["BuffType:B"]})",
       "="},
      // Order and repeats of the lists stay as written.
      {R"({"class_types":["ActionSpawn","ActionGroup","ActionSpawn"]})",
       R"({"class_types":["ActionSpawn","ActionGroup","ActionSpawn"],"roots":{},"spawns":[]})", "="},
      // Roots iterate in key byte order; a repeated root keeps its later value in both forms.
      {R"({"roots":{"VisualActions":"v","OnAttackAction":"a","onAttackAction":"l"}})",
       R"({"class_types":[],"roots":{"OnAttackAction":"a","VisualActions":"v","onAttackAction":"l"},"spawns":[]})", "="},
      {R"({"roots":{"OnHitAction":"x","OnHitAction":"y"}})",
       R"({"class_types":[],"roots":{"OnHitAction":"y"},"spawns":[]})", "="},
      // Array form: roots, classes, spawns, mechanic.
      {R"([{"OnDeathAction":"d"},["ActionSpawn"]])",
       R"({"class_types":["ActionSpawn"],"roots":{"OnDeathAction":"d"},"spawns":[]})", "="},
      {R"([{},[],[],false])", R"({"class_types":[],"mechanic":false,"roots":{},"spawns":[]})", "="},
      {R"([{},[],[],false,1])", "ERR trailing characters at line 1 column 17",
       "ERR invalid length 5, expected fewer elements in array"},
      // The three collections refuse null; the flag takes it as absent.
      {R"({"roots":null})", "ERR invalid type: null, expected a map at line 1 column 13",
       "ERR invalid type: null, expected a map"},
      {R"({"class_types":null})", "ERR invalid type: null, expected a sequence at line 1 column 19",
       "ERR invalid type: null, expected a sequence"},
      {R"({"spawns":null})", "ERR invalid type: null, expected a sequence at line 1 column 14",
       "ERR invalid type: null, expected a sequence"},
      {R"([null])", "ERR invalid type: null, expected a map at line 1 column 5", "ERR invalid type: null, expected a map"},
      {R"({"roots":{"OnHitAction":3}})", "ERR invalid type: integer `3`, expected a string at line 1 column 25",
       "ERR invalid type: integer `3`, expected a string"},
      {R"({"roots":{"OnHitAction":null}})", "ERR invalid type: null, expected a string at line 1 column 28",
       "ERR invalid type: null, expected a string"},
      {R"({"roots":[]})", "ERR invalid type: sequence, expected a map at line 1 column 9",
       "ERR invalid type: sequence, expected a map"},
      {R"({"spawns":["a",null]})", "ERR invalid type: null, expected a string at line 1 column 19",
       "ERR invalid type: null, expected a string"},
      {R"({"mechanic":"yes"})", "ERR invalid type: string \"yes\", expected a boolean at line 1 column 17",
       "ERR invalid type: string \"yes\", expected a boolean"},
      {R"({"spawns":[],"spawns":[]})", "ERR duplicate field `spawns` at line 1 column 21", R"({"class_types":[],"roots":{},"spawns":[]})"},
      {"7", "ERR invalid type: integer `7`, expected struct RawActionGraph at line 1 column 1",
       "ERR invalid type: integer `7`, expected struct RawActionGraph"},
  };
  // Runs every case through both the text and the value reader for RawActionGraph.
  test::run_record<RawActionGraph>(cases, std::size(cases));

  // Root keys come back in byte order, so "a" precedes "b".
  const Case roots[] = {
      {R"({"b":"1","a":"2"})", R"({"a":"2","b":"1"})", "="},
      {"{}", "{}", "="},
      {"null", "ERR invalid type: null, expected a map at line 1 column 4", "ERR invalid type: null, expected a map"},
  };
  // The roots reader refuses null, unlike the graph as a whole, for which null gives none.
  test::run_cases(
      roots, std::size(roots), [](json::Cursor& c) { return RawActionGraph::read_roots_text(c); },
      [](json::Value&& v) { return RawActionGraph::read_roots_value(std::move(v)); });
}

TEST(CardObjectActionGraph, ElementReaders) {
  // The owner's array holds a null element, then a graph in object form.
  json::Cursor c(R"([null, {"mechanic":false}])");
  c.peek_ws();
  auto seq = json::SeqText::open(c);
  ASSERT_TRUE(seq);
  std::optional<RawActionGraph> g;
  // A null element is taken and reported as true with no graph.
  ASSERT_EQ(RawActionGraph::read_element_text(*seq, g), true);
  EXPECT_FALSE(g);
  ASSERT_EQ(RawActionGraph::read_element_text(*seq, g), true);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->mechanic, false);
  EXPECT_TRUE(g->roots.empty() && g->class_types.empty() && g->spawns.empty());
  // After the last element the reader reports false.
  ASSERT_EQ(RawActionGraph::read_element_text(*seq, g), false);

  // The single element is a graph in array form that fills only the roots position.
  auto v = json::parse(R"([[{"OnHitAction":"h"}]])");
  json::SeqValue sv(*v->as_array());
  ASSERT_EQ(RawActionGraph::read_element_value(sv, g), true);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->roots.at("OnHitAction"), "h");
  ASSERT_EQ(RawActionGraph::read_element_value(sv, g), false);

  // There are four declared fields, so a key that is not declared maps to 4. Matching is
  // case-sensitive, so "Mechanic" does not match mechanic.
  EXPECT_EQ(RawActionGraph::field_index("mechanic"), 3u);
  EXPECT_EQ(RawActionGraph::field_index("Mechanic"), 4u);
}

}  // namespace
}  // namespace kobrant
