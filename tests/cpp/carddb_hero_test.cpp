/*
 * Tests the hero-ability converters. action_group_of turns a list of raw ability steps into an
 * effect::ActionGroup, power_shot_of reads a power-shot projectile, and hero_area_of appends
 * attached areas to a shared vector and returns the new area's index. Each test builds raw rows
 * from JSON text, runs a converter, and compares the converted value or the exact refusal text,
 * which opens with the name passed in, here H. The milli distances checked here come out times 18,
 * for example 6500 to 117000.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "card/hero_blocks.hpp"
#include "carddb_block_support.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_hero_test {

// A wrong acceptance fails its row instead of reading an absent error.
using testing::refusal;

// The result nests twice: an error layer around a value that may itself be empty, and both layers
// must hold something. Otherwise the test is failed and an empty list is returned so the caller
// can still run.
std::vector<RawAbilityStep> steps(const std::string& json) {
  auto v = json::parse(json);
  EXPECT_TRUE(v) << json;
  auto r = RawAbilityStep::deserialize_list_value(std::move(*v));
  EXPECT_TRUE(r && *r) << json << ": " << (r ? "" : r.error());
  return r && *r ? **r : std::vector<RawAbilityStep>{};
}

// Holds one hero card, HeroKnight with 300 shield hitpoints, and a card list with the hero at row
// 0 and Golem, whose unit is GolemUnit, at row 1. The stop_if_row lookups in the taunt tests
// resolve against this list.
struct Hero {
  CardDef hero;
  std::vector<CardDef> cards;
  BuffTable table;
  Hero() {
    hero.name = "HeroKnight";
    hero.unit_name = "HeroKnight";
    hero.shield_hitpoints = 300;
    CardDef other;
    other.name = "Golem";
    other.unit_name = "GolemUnit";
    // The hero is copied into the list here. Later edits to hero still reach action_group_of
    // through its own argument, but not through cards.
    cards = {hero, other};
  }
  std::expected<effect::ActionGroup, std::string> group(const std::string& json) {
    return action_group_of("H", steps(json), hero, table, cards);
  }
};

// A buff on the hero at the trigger that lasts 4000 ms; the form swaps below must return to the
// hero's own form at that 4000.
const std::string kBuff = R"({"delay_ms":0,"do":"buff","time_ms":4000,"buff":{"name":"Fury","hit_speed_multiplier_raw":30}})";

// A buff plus a swap into another form at 0 and back to HeroKnight at the buff's 4000 ms collapses
// into two steps. These are the buff and a FormWhileBuff that carries the same buff and the first
// swap's override flag.
TEST(CarddbHero, FormWornForTheBuffsLife) {
  Hero h;
  auto g = h.group("[" + kBuff + R"(,{"delay_ms":0,"do":"form","form":"HeroFury","override_attack_finish":true,"attack_finish_time_ms":0},)"
                                 R"({"delay_ms":4000,"do":"form","form":"HeroKnight"}])");
  ASSERT_TRUE(g) << g.error();
  ASSERT_EQ(g->steps.size(), 2u);
  const auto& own = std::get<step::OwnBuff>(g->steps[0].action);
  EXPECT_EQ(own.buff.time_ms, 4000);
  EXPECT_EQ(g->steps[1], (AbilityStep{0, step::FormWhileBuff{own.buff.buff, true}}));

  // Returning at 3000 ends the form before the 4000 ms buff ends, so the swap is refused; the
  // message lists each swap as (delay, form, override).
  const std::string wrong_back = "[" + kBuff + R"(,{"delay_ms":0,"do":"form","form":"HeroFury"},{"delay_ms":3000,"do":"form","form":"HeroKnight"}])";
  EXPECT_EQ(refusal(h.group(wrong_back)),
            "H: form swaps [(0, \"HeroFury\", false), (3000, \"HeroKnight\", false)] are not one form worn for the one "
            "buff's life; not simulated");
  // Two buffs leave the swap without its one buff.
  const std::string two_buffs = "[" + kBuff + "," + kBuff +
                                R"(,{"delay_ms":0,"do":"form","form":"F"},{"delay_ms":4000,"do":"form","form":"HeroKnight"}])";
  EXPECT_NE(refusal(h.group(two_buffs)).find("are not one form worn for the one buff's life"), std::string::npos);
  // Without override_attack_finish the swap still converts, with the flag false.
  auto plain = h.group("[" + kBuff + R"(,{"delay_ms":0,"do":"form","form":"HeroFury"},{"delay_ms":4000,"do":"form","form":"HeroKnight"}])");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->steps[1], (AbilityStep{0, step::FormWhileBuff{std::get<step::OwnBuff>(plain->steps[0].action).buff.buff, false}}));
  // Each condition of the swap broken alone.
  const std::pair<std::string, std::string> swaps[] = {
      {R"({"delay_ms":1,"do":"form","form":"HeroFury"},{"delay_ms":4000,"do":"form","form":"HeroKnight"})",
       R"([(1, "HeroFury", false), (4000, "HeroKnight", false)])"},
      {R"({"delay_ms":0,"do":"form","form":"HeroFury"},{"delay_ms":4000,"do":"form","form":"HeroKnight","override_attack_finish":true})",
       R"([(0, "HeroFury", false), (4000, "HeroKnight", true)])"},
      {R"({"delay_ms":0,"do":"form","form":"HeroFury"},{"delay_ms":4000,"do":"form","form":"HeroOther"})",
       R"([(0, "HeroFury", false), (4000, "HeroOther", false)])"},
      {R"({"delay_ms":0,"do":"form","form":"HeroKnight"},{"delay_ms":4000,"do":"form","form":"HeroKnight"})",
       R"([(0, "HeroKnight", false), (4000, "HeroKnight", false)])"},
      {R"({"delay_ms":0,"do":"form","form":"HeroFury"})", R"([(0, "HeroFury", false)])"},
      {R"({"delay_ms":0,"do":"form","form":"HeroFury"},{"delay_ms":4000,"do":"form","form":"HeroKnight"},{"delay_ms":4000,"do":"form","form":"HeroKnight"})",
       R"([(0, "HeroFury", false), (4000, "HeroKnight", false), (4000, "HeroKnight", false)])"},
  };
  // The six rows break, in turn: the first swap's delay, the return's override flag, the return
  // form not being HeroKnight, the first form already being HeroKnight, a missing return, and an
  // extra return.
  for (const auto& [forms, quoted] : swaps)
    EXPECT_EQ(refusal(h.group("[" + kBuff + "," + forms + "]")),
              "H: form swaps " + quoted + " are not one form worn for the one buff's life; not simulated")
        << forms;
  // Setting attack_finish_time_ms while override_attack_finish is false is refused at its own
  // step, here step 1.
  EXPECT_EQ(refusal(h.group("[" + kBuff + R"(,{"delay_ms":0,"do":"form","form":"F","override_attack_finish":false,"attack_finish_time_ms":0}])")),
            "H: step 1: form F sets an AttackFinishTime without OverrideAttackFinishTime; not simulated");
  // Form swaps with no buff at all are refused for the group as a whole.
  EXPECT_EQ(refusal(h.group(R"([{"delay_ms":0,"do":"form","form":"F"},{"delay_ms":0,"do":"form","form":"HeroKnight"}])")),
            "H: an action group that hangs no buff; not simulated");
  // There is no buff here either, yet the step's own refusal is the one reported, so step checks
  // come before the group check.
  EXPECT_EQ(refusal(h.group(R"([{"delay_ms":0,"do":"form","form":"F","attack_finish_time_ms":0}])")),
            "H: step 0: form F sets an AttackFinishTime without OverrideAttackFinishTime; not simulated");
}

// SetShield carries the hero's 300 shield hitpoints and the share in percent. The taunt's stop
// unit GolemUnit resolves to row 1 of the card list.
TEST(CarddbHero, ShieldAndTaunt) {
  Hero h;
  auto g = h.group(R"([{"delay_ms":0,"do":"shield","pct":100},{"delay_ms":0,"do":"taunt","radius_milli":6500,"life_ms":1100,)"
                   R"("troop_ms":4000,"tower_ms":4000,"hits_air":true,"hits_ground":true,"stop_if_row":"GolemUnit"}])");
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(g->steps[0], (AbilityStep{0, step::SetShield{300, 100}}));
  EXPECT_EQ(g->steps[1], (AbilityStep{0, step::Taunt{TauntDef{117000, 1100, true, true, 4000, 4000, CardRow{1}}}}));
  // A stop_if_row that names no card leaves the taunt without a stop unit instead of refusing it.
  auto nostop = h.group(R"([{"delay_ms":0,"do":"taunt","radius_milli":1,"life_ms":1,"troop_ms":1,"tower_ms":1,"stop_if_row":"Nobody"}])");
  ASSERT_TRUE(nostop) << nostop.error();
  EXPECT_FALSE(std::get<step::Taunt>(nostop->steps[0].action).taunt.stop_unit);
  EXPECT_TRUE(h.group(R"([{"delay_ms":0,"do":"shield","pct":0}])"));
  // The stop unit is found by the card's name too; absent reach flags are false.
  auto by_name = h.group(R"([{"delay_ms":0,"do":"taunt","radius_milli":1,"life_ms":2,"troop_ms":3,"tower_ms":4,"stop_if_row":"Golem"}])");
  ASSERT_TRUE(by_name) << by_name.error();
  // TauntDef reads as radius, life, the two reach flags, troop duration, tower duration and stop
  // unit: radius 1 becomes 18, then life 2, troop 3 and tower 4 land in that order.
  EXPECT_EQ(by_name->steps[0], (AbilityStep{0, step::Taunt{TauntDef{18, 2, false, false, 3, 4, CardRow{1}}}}));
  // With no shield on the hero, any shield step is refused, even at delay 0.
  h.hero.shield_hitpoints = 0;
  EXPECT_EQ(refusal(h.group(R"([{"delay_ms":0,"do":"shield","pct":50}])")),
            "H: step 0: a shield set after the trigger, or on a row with no shield; not simulated");
}

// Each row is a step list that the converter refuses. A buff must start at the trigger, and a
// shield share must lie in 0..100. The do value is matched by case, so Buff is unknown. A taunt
// needs a radius, a life, and nonzero troop and tower durations, and one after the trigger is
// refused on its delay alone. An empty list hangs no buff.
TEST(CarddbHero, StepRefusals) {
  Hero h;
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {R"([{"delay_ms":500,"do":"buff","buff":{"name":"B","speed_multiplier_raw":10}}])",
       "H: step 0: a buff 500 ms after the trigger is not scheduled; not simulated"},
      {R"([{"delay_ms":0,"do":"buff"}])", "H: step 0: a buff step with no buff"},
      {R"([{"delay_ms":500,"do":"shield","pct":50}])",
       "H: step 0: a shield set after the trigger, or on a row with no shield; not simulated"},
      {R"([{"delay_ms":0,"do":"shield","pct":101}])", "H: step 0: a shield step with no share"},
      {R"([{"delay_ms":0,"do":"shield","pct":-1}])", "H: step 0: a shield step with no share"},
      {R"([{"delay_ms":0,"do":"form","form":"F"},{"delay_ms":0,"do":"Buff"}])", "H: step 1: a step that does Buff; not simulated"},
      {R"([{"delay_ms":0,"do":"taunt","radius_milli":1,"life_ms":1,"troop_ms":1}])", "H: step 0: a taunt with no tower duration"},
      {R"([{"delay_ms":0,"do":"taunt","radius_milli":0,"life_ms":1,"troop_ms":1,"tower_ms":1}])", "H: step 0: a taunt with no radius"},
      {R"([{"delay_ms":0,"do":"taunt","radius_milli":1,"troop_ms":1,"tower_ms":1}])", "H: step 0: a taunt with no life"},
      {R"([{"delay_ms":0,"do":"taunt","radius_milli":1,"life_ms":1,"troop_ms":0,"tower_ms":1}])", "H: step 0: a taunt with no duration"},
      {R"([{"delay_ms":1,"do":"taunt"}])", "H: step 0: a taunt after the trigger; not simulated"},
      {R"([])", "H: an action group that hangs no buff; not simulated"},
      {R"([{"delay_ms":0,"do":"form"}])", "H: step 0: a form step with no form"},
      {R"([{"delay_ms":0,"do":"form","form":""}])", "H: step 0: a form step with no form"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(h.group(c.json)), c.text) << c.json;
  // A one-second buff that raises damage is accepted while the hero has no projectile.
  const std::string fury = R"([{"delay_ms":0,"do":"buff","time_ms":1000,"buff":{"name":"Big","damage_multiplier":164}}])";
  EXPECT_TRUE(h.group(fury));
  // Giving the hero a projectile, even a default one, makes the same DamageMultiplier refused.
  h.hero.projectile = ProjectileDef{};
  EXPECT_EQ(refusal(h.group(fury)),
            "H: step 0: a DamageMultiplier on a hero that does not strike with its own damage; not simulated");
}

std::expected<PowerArrow, std::string> arrow(const std::string& json) {
  auto v = json::parse(json);
  EXPECT_TRUE(v) << json;
  return power_shot_of(*v, "H");
}

// The base row is a complete straight shot. With no crown_tower_damage_percent the crown share
// defaults to 100, and range 8000 and radius 400 become 144000 and 7200.
TEST(CarddbHero, PowerShot) {
  const std::string base = R"({"name":"Bolt","speed":900,"damage":200,"projectile_range_milli":8000,"projectile_radius_milli":400,"aoe_to_ground":true)";
  auto a = arrow(base + "}");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->speed, 900);
  EXPECT_EQ(a->damage, 200);
  EXPECT_EQ(a->crown_pct, 100);
  EXPECT_EQ(a->shot.range, 144000);
  EXPECT_EQ(a->shot.reach, 7200);
  // Only an integer crown percent is taken, negative ones included; 12.5 and a string fall back to
  // 100 without a refusal.
  for (const auto& [crown, want] : std::vector<std::pair<std::string, int>>{{"100", 100}, {"-20", -20}, {"12.5", 100}, {"\"x\"", 100}})
    EXPECT_EQ(arrow(base + R"(,"crown_tower_damage_percent":)" + crown + "}")->crown_pct, want) << crown;
  EXPECT_TRUE(arrow(base + R"(,"pushback_milli":0})"));
  // Null, zero and false values of these columns count as absent, like the zero pushback above,
  // and the shot is accepted.
  for (const char* extra : {R"(,"spawn_projectile":null})", R"(,"random_delay_ms":0})", R"(,"chained_hit_count":0})",
                            R"(,"check_collisions":false})", R"(,"pingpong_visual_time_ms":0})"})
    EXPECT_TRUE(arrow(base + extra)) << extra;
  // Any set value of the same columns, or a homing flag, a target buff or a spawned area, is
  // refused with one shared message that names no column.
  for (const char* extra : {R"(,"pushback_milli":500})", R"(,"homing":true})", R"(,"target_buff":{"name":"S","speed_multiplier_raw":-1}})",
                            R"(,"spawn_projectile":{"name":"Q"}})", R"(,"spawn_area_effect_object":"A"})",
                            R"(,"check_collisions":true})", R"(,"pingpong_visual_time_ms":100})", R"(,"random_delay_ms":1})",
                            R"(,"chained_hit_count":1})"})
    EXPECT_EQ(refusal(arrow(base + extra)), "H: power shot Bolt carries a mechanic the power shot does not run") << extra;
  EXPECT_EQ(refusal(arrow(R"({"name":"Bolt","speed":1,"damage":1})")), "H: power shot Bolt is not a straight shot to a range");
  // Both heads carry a range and a radius, so what is refused is the missing speed in the first
  // and the zero damage in the second.
  for (const char* head : {R"({"name":"Bolt","damage":1,)", R"({"name":"Bolt","speed":1,"damage":0,)"})
    EXPECT_EQ(refusal(arrow(std::string(head) + R"("projectile_range_milli":1,"projectile_radius_milli":1})")),
              "H: power shot Bolt has no speed or no damage")
        << head;
  // A value that is not an object is refused with its own error behind an "H: its power shot: "
  // prefix; rfind at position 0 tests only that prefix.
  EXPECT_EQ(refusal(arrow(R"("Bolt")")).rfind("H: its power shot: ", 0), 0u);
}

// The columns every area row carries, put in front of each area's own.
RawHeroArea hero_area(std::string json) {
  // Every occurrence of the head gets the two false columns, nested end_area and buff objects
  // included; the search resumes past the inserted text.
  const std::string head = R"({"name":)";
  const std::string full = R"({"damage_level_scaling":false,"follow_parent":false,"name":)";
  for (auto at = json.find(head); at != std::string::npos; at = json.find(head, at + full.size()))
    json.replace(at, head.size(), full);
  auto v = json::parse(json);
  EXPECT_TRUE(v) << json;
  auto r = RawHeroArea::deserialize_value(std::move(*v));
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error());
  return r ? std::move(*r) : RawHeroArea{};
}

// Aura ends in Tail, so Tail is pushed first at index 0 and Aura after it at index 1, which is
// both the returned index and Aura's end. Aura's first hit falls at 1500 − 1450 = 50 ms.
TEST(CarddbHero, HeroAreas) {
  BuffTable table;
  std::vector<AttachedArea> areas;
  auto i = hero_area_of(hero_area(R"({"name":"Aura","life_ms":3050,"hit_speed_ms":1500,"hit_speed_offset_ms":1450,"damage":27,)"
                                  R"("crown_tower_damage_percent":5,"radius_milli":4000,"hits_ground":true,"only_enemies":true,)"
                                  R"("end_area":{"name":"Tail","life_ms":1500,"radius_milli":4000,"hits_ground":true,)"
                                  R"("buff":{"name":"Slow","speed_multiplier_raw":-30},"buff_time_ms":2000,"only_enemies":false}})"),
                        areas, table);
  ASSERT_TRUE(i) << i.error();
  EXPECT_EQ(*i, std::optional<std::uint8_t>(1));
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].first_ms, 0);
  EXPECT_EQ(areas[0].hit.radius, 72000);
  // Tail has no damage column, so its hit damage is 0, while its buff lasts the 2000 ms of
  // buff_time_ms.
  EXPECT_EQ(areas[0].hit.damage, 0);
  ASSERT_TRUE(areas[0].hit.buff);
  EXPECT_EQ(areas[0].hit.buff->time_ms, 2000);
  EXPECT_EQ(areas[1].first_ms, 50);
  EXPECT_EQ(areas[1].end, std::optional<std::uint8_t>(0));
  EXPECT_EQ(areas[1].hit.crown_pct, 5);
  EXPECT_TRUE(areas[1].level_scaled);
  EXPECT_EQ(std::tuple(areas[1].life_ms, areas[1].hit_speed_ms, areas[1].hit.damage, areas[1].hit.hits_ground,
                       areas[1].hit.hits_air, areas[1].hit.only_enemies, areas[1].follow, areas[1].stay),
            std::tuple(3050, 1500, 27, true, false, true, false, false));
  EXPECT_EQ(areas[0].end, std::nullopt);

  // The columns the example leaves false, and an empty area that only ends in another.
  RawHeroArea marked = hero_area(R"({"name":"M","life_ms":5,"damage":1,"radius_milli":1,"only_enemies":false,)"
                                 R"("end_area":{"name":"E","life_ms":5,"damage":1,"radius_milli":1,"only_enemies":false}})");
  // hero_area always writes follow_parent as false, so these marks are set on the parsed row
  // instead.
  marked.hits_air = true;
  marked.follow_parent = true;
  marked.stay_after_parent_dies = true;
  marked.damage = std::nullopt;
  std::vector<AttachedArea> own;
  auto m = hero_area_of(marked, own, table);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(*m, std::optional<std::uint8_t>(1));
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(std::tuple(own[1].hit.hits_air, own[1].follow, own[1].stay, own[1].hit.damage, own[1].hit_speed_ms),
            std::tuple(true, true, true, 0, 0));
  // A buff alone, or a damage alone, makes an area.
  std::vector<AttachedArea> one;
  // Both areas go into the same vector, so the buff-only area gets index 0 and the damage-only one
  // index 1.
  EXPECT_EQ(*hero_area_of(hero_area(R"({"name":"B","life_ms":5,"radius_milli":1,"only_enemies":false,"buff":{"name":"Slow","speed_multiplier_raw":-30},"buff_time_ms":100})"), one, table),
            std::optional<std::uint8_t>(0));
  EXPECT_EQ(*hero_area_of(hero_area(R"({"name":"D","life_ms":5,"radius_milli":1,"only_enemies":false,"damage":3})"), one, table),
            std::optional<std::uint8_t>(1));
  EXPECT_EQ(refusal(hero_area_of(hero_area(R"({"name":"A","damage":1,"life_ms":0,"radius_milli":1,"only_enemies":false})"), one, table)),
            "hero area A without LifeDuration");
  EXPECT_EQ(refusal(hero_area_of(hero_area(R"({"name":"A","damage":1,"life_ms":1,"hit_speed_ms":-1,"radius_milli":1,"only_enemies":false})"), one, table)),
            "hero area A: HitSpeed -1 or radius 1 is not simulated");

  // An area with no damage, buff or end area is accepted as nothing: no index is returned and no
  // area is pushed, so areas keeps its two entries.
  auto empty = hero_area_of(hero_area(R"({"name":"Nothing","radius_milli":1,"only_enemies":false})"), areas, table);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(*empty);
  EXPECT_EQ(areas.size(), 2u);
  auto push = hero_area_of(hero_area(R"({"name":"Push","life_ms":10,"hit_speed_ms":1000,"hit_speed_offset_ms":1500,"radius_milli":1,"pushback_milli":300,"only_enemies":false})"), areas, table);
  ASSERT_TRUE(push) << push.error();
  // Here the offset 1500 exceeds the hit speed 1000, and the first hit is expected at 0 rather
  // than at a negative time; pushback 300 becomes knockback 5400.
  EXPECT_EQ(areas.back().first_ms, 0);
  EXPECT_EQ(areas.back().hit.knockback, (KnockbackDef{5400, false}));
  EXPECT_EQ(refusal(hero_area_of(hero_area(R"({"name":"A","damage":1,"radius_milli":1,"only_enemies":false})"), areas, table)),
            "hero area A without LifeDuration");
  EXPECT_EQ(refusal(hero_area_of(hero_area(R"({"name":"A","damage":1,"life_ms":1,"hit_speed_ms":5,"radius_milli":0,"only_enemies":false})"), areas, table)),
            "hero area A: HitSpeed 5 or radius 0 is not simulated");

  // With 255 areas already present, the new one takes index 255, the largest a uint8_t holds; with
  // 256 present it is refused.
  std::vector<AttachedArea> last(255);
  EXPECT_EQ(*hero_area_of(hero_area(R"({"name":"A","damage":1,"life_ms":1,"radius_milli":1,"only_enemies":false})"), last, table),
            std::optional<std::uint8_t>(255));
  std::vector<AttachedArea> many(256);
  EXPECT_EQ(refusal(hero_area_of(hero_area(R"({"name":"A","damage":1,"life_ms":1,"radius_milli":1,"only_enemies":false})"), many, table)),
            "hero area A: too many areas");
  // spin_missing turns an absent value into an error that names the hero and the missing part.
  EXPECT_EQ(refusal(spin_missing(std::nullopt, "H", "guard buff")), "H: a spin with no guard buff");
}

}  // namespace
}  // namespace kobrant
