/*
 * Checks the card-object records against two fixture files: every listed element must read to the
 * same record from JSON text and from a parsed value, and a record written back to text must
 * reread unchanged. `load` pulls a whole fixture file into a parsed value, `agree` runs the
 * comparison for one element, and `agree_all` runs it over one named array of the records fixture.
 * A second test reads the hero abilities as a list and checks chosen nested fields, including the
 * chained end areas and a power shot kept as raw JSON.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cardtable/raw_ability.hpp"
#include "cardtable/raw_action_graph.hpp"
#include "cardtable/raw_clone_action.hpp"
#include "cardtable/raw_schedule.hpp"
#include "cardtable/raw_spell_projectile.hpp"
#include "cardtable/raw_strike_area.hpp"
#include "json/record.hpp"

namespace kobrant {
namespace card_object_fixture_test {

json::Value load(const char* name) {
  std::ifstream in(std::string(KOBRANT_FIXTURES) + "/card_objects/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto v = json::parse(ss.str());
  // This is EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that
  // returns a value; on a parse failure the test is marked failed and a default json::Value is
  // returned.
  EXPECT_TRUE(v) << name << ": " << (v ? "" : v.error());
  return v ? std::move(*v) : json::Value();
}

// The text reader and the value reader give the same record for one element, and the record
// written out reads back the same.
template <class T>
void agree(json::Value element, const std::string& label) {
  // The text is taken before the element is moved into the value reader below; swapping the two
  // steps would write out a moved-from value.
  std::string text = json::write_compact(element);
  auto from_text = json::from_text<T>(text);
  ASSERT_TRUE(from_text) << label << ": " << from_text.error();
  auto from_value = json::from_value<T>(std::move(element));
  ASSERT_TRUE(from_value) << label << ": " << from_value.error();
  EXPECT_TRUE(*from_text == *from_value) << label;
  // The second pass writes the text-read record with to_text and rereads it, so a writer that
  // drops or renames a field fails here.
  auto again = json::from_text<T>(json::to_text(*from_text));
  ASSERT_TRUE(again) << label << ": " << again.error();
  EXPECT_TRUE(*again == *from_text) << label;
}

template <class T>
void agree_all(json::Object& doc, std::string_view key) {
  // Only the first member with the key is used and the return stops there; falling out of the loop
  // records the absent key without ending the test.
  for (json::Member& m : doc) {
    if (m.first != key) continue;
    json::Array* items = m.second.as_array();
    ASSERT_TRUE(items);
    for (std::size_t i = 0; i < items->size(); ++i) {
      // Elements are moved out, so the document's items are left moved-from; a label such as
      // `schedules[2]` names the failing element.
      agree<T>(std::move((*items)[i]), std::string(key) + "[" + std::to_string(i) + "]");
    }
    return;
  }
  ADD_FAILURE() << "no " << key;
}

TEST(CardObjectFixture, BothFormsAgree) {
  json::Value doc = load("object_records.json");
  json::Object* o = doc.as_object();
  ASSERT_TRUE(o);
  agree_all<RawSpellProjectile>(*o, "spell_projectiles");
  agree_all<RawStrikeArea>(*o, "strike_areas");
  agree_all<RawSchedule>(*o, "schedules");
  agree_all<RawCloneAction>(*o, "clone_actions");
  agree_all<RawActionGraph>(*o, "action_graphs");

  json::Value abilities = load("hero_abilities.json");
  json::Array* list = abilities.as_array();
  ASSERT_TRUE(list);
  for (std::size_t i = 0; i < list->size(); ++i) agree<RawAbility>(std::move((*list)[i]), "ability " + std::to_string(i));
}

TEST(CardObjectFixture, HeroAbilitiesRead) {
  json::Value abilities = load("hero_abilities.json");
  auto list = json::from_value<std::vector<RawAbility>>(std::move(abilities));
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 3u);

  const RawAbilityEffect& spin = (*list)[0].effect;
  EXPECT_EQ(spin.kind, "spin_chain");
  ASSERT_TRUE(spin.chain_buff);
  EXPECT_EQ(spin.chain_buff->damage_per_second, 40);
  EXPECT_EQ(spin.chain_buff->hit_frequency_ms, 250);
  ASSERT_TRUE(spin.area);
  EXPECT_EQ(spin.area->only_enemies, true);
  EXPECT_FALSE((*list)[0].max_charges);

  const RawAbilityEffect& areas = (*list)[1].effect;
  ASSERT_TRUE(areas.areas);
  ASSERT_EQ(areas.areas->size(), 1u);
  const RawHeroArea& outer = areas.areas->front();
  ASSERT_TRUE(outer.end_area);
  ASSERT_TRUE(outer.end_area->buff && outer.end_area->buff->death_spawn);
  EXPECT_EQ(outer.end_area->buff->death_spawn->character, "Bat");
  ASSERT_TRUE(outer.end_area->end_area);
  EXPECT_EQ(outer.end_area->end_area->name, "Last");
  EXPECT_EQ(outer.end_area->end_area->pushback_milli, 300);
  EXPECT_FALSE(outer.end_area->end_area->end_area);

  const RawAbility& warp = (*list)[2];
  EXPECT_EQ(warp.max_charges, 1);
  ASSERT_TRUE(warp.effect.power);
  EXPECT_EQ(warp.effect.power->count, 3);
  // The shots stay as written, `radius` key included, until the power shot is built.
  ASSERT_TRUE(warp.effect.power->middle);
  EXPECT_EQ(json::write_compact(*warp.effect.power->middle),
            R"({"crown_tower_damage_percent":-50,"damage":300,"projectile_radius_milli":400,"projectile_range_milli":7000,"radius":200,"speed":1200})");
  ASSERT_TRUE(warp.effect.steps);
  ASSERT_EQ(warp.effect.steps->size(), 2u);
  EXPECT_EQ((*warp.effect.steps)[1].form, "Angry");
  EXPECT_EQ((*warp.effect.steps)[1].override_attack_finish, true);
  ASSERT_TRUE(warp.effect.reach);
  EXPECT_EQ(warp.effect.reach->offset_y_milli, 0);
  EXPECT_TRUE(warp.effect.reach->tornado);
  EXPECT_FALSE(warp.effect.reach->damage);
}

}  // namespace
}  // namespace kobrant
