// The enchant, the counter and the idle buff as a unit row gives them: the values the battle
// reads, and the refusal of what it cannot run.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "card/convert_unit.hpp"
#include "carddb_block_support.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_action_blocks_test {

using Tables = testing::LoaderTables;

// Keeps the conversion result together with the buff table it filled, since buff indices in the
// result point into that table.
struct Converted {
  std::expected<UnitConversion, std::string> result;
  BuffTable buffs;
};

// Builds a minimal troop row and appends `blocks` inside the object. Every blocks string must
// therefore begin with a comma.
Converted convert(const std::string& blocks) {
  const std::string json =
      R"({"name":"U","kind":"troop","rarity":"Common","hitpoints":100,"hit_speed_ms":1000,"range_milli":1200,)"
      R"("collision_radius_milli":500)" +
      blocks + "}";
  auto v = json::parse(json);
  EXPECT_TRUE(v) << json;
  // Uses the value path. A decode failure is only flagged, and an empty RawCard is then converted,
  // so the case still fails on its expected outcome.
  auto r = RawCard::deserialize_value(std::move(*v));
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error());
  // Fresh loader tables for each call, so no buff or area carries over from one case to the next.
  Tables t;
  Converted out;
  out.result = convert_unit(r ? std::move(*r) : RawCard{}, out.buffs, t.tables);
  return out;
}

// A graph naming just ActionCollect and ActionEnchant. A graph with any other class is refused, as
// the second refusal case shows.
const std::string kEnchantGraph = R"(,"action_graph":{"class_types":["ActionCollect","ActionEnchant"],"mechanic":true})";
const std::string kCollect =
    R"("collect":{"action_delay_ms":500,"cooldown_ms":5000,"max_targets":2,"pick_radius_milli":7000,"buff_radius_milli":8000,"buff_delay_ms":300})";
const std::string kEnchant =
    R"("enchant":{"attack_amount":3,"added_damage":120,"added_crown_tower_damage":40,"finish_if_instigator_dies_ms":2000,"multipliers":[["Archer",500]]})";

// Builds the enchant block from three parts (collect, projectile speed and enchant), so each
// refusal case can break exactly one of them.
std::string enchant_block(const std::string& collect, const std::string& speed, const std::string& enchant) {
  return kEnchantGraph + R"(,"enchant_friends":{)" + collect + R"(,"projectile":{)" + speed + "}," + enchant +
         R"(,"excluded_units":["Skeleton"],"classes":["ActionCollect","ActionEnchant"]})";
}

// Radii are the milli values times 18 (7000 gives 126000). first_ms comes from action_delay_ms and
// period from attack_amount. added and added_crown come from the two added-damage keys, and
// finish_ms from finish_if_instigator_dies_ms.
TEST(CarddbActionBlocks, EnchantValues) {
  auto c = convert(enchant_block(kCollect, R"("speed":800)", kEnchant));
  ASSERT_TRUE(c.result) << c.result.error();
  ASSERT_TRUE(c.result->def.enchant);
  const EnchantDef& e = *c.result->def.enchant;
  EXPECT_EQ(e.first_ms, 500);
  EXPECT_EQ(e.cooldown_ms, 5000);
  EXPECT_EQ(e.max_targets, 2);
  EXPECT_EQ(e.pick_radius, 7000 * 18);
  EXPECT_EQ(e.buff_radius, 8000 * 18);
  EXPECT_EQ(e.buff_delay_ms, 300);
  EXPECT_EQ(e.bolt_speed, 800);  // the launch applies the speed factor
  EXPECT_EQ(e.period, 3);
  EXPECT_EQ(e.added, 120);
  EXPECT_EQ(e.added_crown, 40);
  EXPECT_EQ(e.finish_ms, 2000);
  EXPECT_EQ(e.multipliers, (std::vector<std::pair<std::string, std::int32_t>>{{"Archer", 500}}));
  EXPECT_EQ(e.excluded_units, std::vector<std::string>{"Skeleton"});
}

// Each case starts from a complete block with one thing wrong. The cases cover: no graph, a graph
// that runs more, missing action_delay_ms, speed or added_damage, speed 0, max_targets 256, a
// negative delay, a pick radius of 200000000, and attack_amount 0. The refusal text must match
// exactly.
TEST(CarddbActionBlocks, EnchantRefusals) {
  struct Case {
    std::string blocks;
    const char* error;
  };
  const Case cases[] = {
      {R"(,"enchant_friends":{})", "the unit's enchant: no action graph carries it; not simulated"},
      {R"(,"action_graph":{"class_types":["ActionCollect","ActionSpawn"],"mechanic":true},"enchant_friends":{"classes":["ActionCollect"]})",
       "the unit's enchant: the graph runs more than the enchant (ActionCollect, ActionSpawn); not simulated"},
      {enchant_block(R"("collect":{})", R"("speed":800)", kEnchant), "the unit's enchant has no action_delay_ms; not simulated"},
      {enchant_block(kCollect, "", kEnchant), "the unit's enchant has no speed; not simulated"},
      {enchant_block(kCollect, R"("speed":800)", R"("enchant":{"attack_amount":3})"),
       "the unit's enchant has no added_damage; not simulated"},
      {enchant_block(kCollect, R"("speed":0)", kEnchant), "the unit's enchant: speed 0; not simulated"},
      {enchant_block(R"("collect":{"action_delay_ms":500,"cooldown_ms":5000,"max_targets":256,"pick_radius_milli":7000,"buff_radius_milli":8000,"buff_delay_ms":300})",
                     R"("speed":800)", kEnchant),
       "the unit's enchant: max_targets 256; not simulated"},
      {enchant_block(R"("collect":{"action_delay_ms":-1,"cooldown_ms":5000,"max_targets":2,"pick_radius_milli":7000,"buff_radius_milli":8000,"buff_delay_ms":300})",
                     R"("speed":800)", kEnchant),
       "the unit's enchant: action_delay_ms -1; not simulated"},
      {enchant_block(R"("collect":{"action_delay_ms":0,"cooldown_ms":5000,"max_targets":2,"pick_radius_milli":200000000,"buff_radius_milli":8000,"buff_delay_ms":300})",
                     R"("speed":800)", kEnchant),
       "the unit's enchant: pick_radius_milli 200000000; not simulated"},
      {enchant_block(kCollect, R"("speed":800)",
                     R"("enchant":{"attack_amount":0,"added_damage":1,"added_crown_tower_damage":1,"finish_if_instigator_dies_ms":0})"),
       "the unit's enchant: attack_amount 0; not simulated"},
  };
  // ASSERT_FALSE stops at the first case that converts, so its block is printed before the error
  // text is read.
  for (const auto& c : cases) {
    auto r = convert(c.blocks);
    ASSERT_FALSE(r.result) << c.blocks;
    EXPECT_EQ(r.result.error(), c.error) << c.blocks;
  }
}

const std::string kCounterGraph = R"(,"action_graph":{"class_types":["ActionCounter"],"mechanic":true})";
// A stun buff that sets both speed multipliers to -100, with a time of 500 ms.
const std::string kStun = R"("stun":{"name":"ParryStun","speed_multiplier_raw":-100,"hit_speed_multiplier_raw":-100},"stun_time_ms":500)";

// A counter block with fixed values; `fields` is appended last and must not end with a comma.
std::string parry_block(const std::string& fields) {
  return kCounterGraph + R"(,"parry":{"counter_cooldown_ms":4000,"deploy_active":true,"damage_scalar_pct":150,)"
                         R"("defense_scalar_pct":20,"self_forced_ms":300,)" +
         fields + "}";
}

// defense_scalar_pct becomes taken_pct and damage_scalar_pct becomes reflect_pct. self_forced_ms
// becomes self_lock_ms, and counter_cooldown_ms becomes cooldown_ms. The delays are padded with
// zeros to four slots: [50,100,0] gives {50,100,0,0}, and group_len keeps the three given. The
// stun is added to the conversion's buff table, and its speed_pct of -100 is read from there.
TEST(CarddbActionBlocks, CounterValues) {
  auto c = convert(parry_block(R"("instigator_delays_ms":[50,100,0],"stun_at":1,"reflect_at":2,)" + kStun));
  ASSERT_TRUE(c.result) << c.result.error();
  ASSERT_TRUE(c.result->def.parry);
  const ParryDef& p = *c.result->def.parry;
  EXPECT_EQ(p.cooldown_ms, 4000);
  EXPECT_TRUE(p.ready_at_deploy);
  EXPECT_EQ(p.taken_pct, 20);
  EXPECT_EQ(p.reflect_pct, 150);
  EXPECT_EQ(p.self_lock_ms, 300);
  EXPECT_EQ(p.delays_ms, (std::array<std::int32_t, 4>{50, 100, 0, 0}));
  EXPECT_EQ(p.group_len, 3);
  EXPECT_EQ(p.stun_at, 1);
  EXPECT_EQ(p.reflect_at, 2);
  EXPECT_EQ(p.stun.time_ms, 500);
  ASSERT_LT(std::size_t{p.stun.buff}, c.buffs.defs.size());
  EXPECT_EQ(c.buffs.defs[p.stun.buff].speed_pct, -100);
}

// The refusals show the limits: at most four delays (five are refused), stun_at must index a given
// delay (2 with two delays is refused), no negative delay, a stun must be present and must have a
// time, and the reflected share must not scale with level.
TEST(CarddbActionBlocks, CounterRefusals) {
  struct Case {
    std::string blocks;
    const char* error;
  };
  const Case cases[] = {
      {R"(,"parry":{})", "the unit's counter: no action graph carries it; not simulated"},
      {kCounterGraph + R"(,"parry":{"counter_cooldown_ms":1})", "the unit's counter: no defense_scalar_pct; not simulated"},
      {parry_block(R"("instigator_delays_ms":[0],"stun_at":0,"reflect_at":0,"reflect_level_scaling":true,)" + kStun),
       "the unit's counter: a reflected share scaled by level; not simulated"},
      {parry_block(R"("instigator_delays_ms":[0,0,0,0,0],"stun_at":0,"reflect_at":0,)" + kStun),
       "the unit's counter: an action group of 5 delays; not simulated"},
      {parry_block(R"("instigator_delays_ms":[0,0],"stun_at":2,"reflect_at":0,)" + kStun),
       "the unit's counter: stun_at 2 outside its 2 delays; not simulated"},
      {parry_block(R"("instigator_delays_ms":[0,-50],"stun_at":0,"reflect_at":1,)" + kStun),
       "the unit's counter: a delay of -50 ms; not simulated"},
      {parry_block(R"("instigator_delays_ms":[0],"stun_at":0,"reflect_at":0)"), "the unit's counter: no stun; not simulated"},
      {parry_block(R"("instigator_delays_ms":[0],"stun_at":0,"reflect_at":0,"stun":{"name":"S","speed_multiplier_raw":-100})"),
       "the unit's counter: the unit's counter: buff S without BuffTime; not simulated"},
  };
  for (const auto& c : cases) {
    auto r = convert(c.blocks);
    ASSERT_FALSE(r.result) << c.blocks;
    EXPECT_EQ(r.result.error(), c.error) << c.blocks;
  }
}

// time_ms becomes idle_ms and the area's interval becomes area_every_ms. The inline buff is added
// to the buff table as `own`, while the area is recorded only by name ("Heal") among the
// conversion's uses.
TEST(CarddbActionBlocks, IdleBuff) {
  auto c = convert(
      R"(,"idle_buff":{"buff_name":"Shield","buff":{"name":"Shield","damage_reduction":50},"time_ms":1500,"area":{"interval_ms":1000,"area":"Heal"}})");
  ASSERT_TRUE(c.result) << c.result.error();
  ASSERT_TRUE(c.result->def.idle_buff);
  const IdleBuffDef& b = *c.result->def.idle_buff;
  EXPECT_EQ(b.idle_ms, 1500);
  EXPECT_EQ(b.area_every_ms, 1000);
  ASSERT_TRUE(b.own);
  EXPECT_EQ(c.buffs.defs.at(*b.own).damage_reduction, 50);
  const bool names_area = std::any_of(c.result->uses.begin(), c.result->uses.end(),
                                      [](const NamedUse& u) { return u.second == "Heal"; });
  EXPECT_TRUE(names_area);

  struct Case {
    std::string blocks;
    const char* error;
  };
  // An idle buff needs a time and either a buff or an area. An area needs a non-zero interval and
  // a name, and a graph that runs ActionSpawn is refused.
  const Case cases[] = {
      {R"(,"idle_buff":{"buff_name":"B","buff":{"name":"B","damage_reduction":50}})",
       "the unit's idle buff B: no time without attacking; not simulated"},
      {R"(,"idle_buff":{"buff_name":"B","time_ms":100})", "the unit's idle buff B: neither a buff nor an area; not simulated"},
      {R"(,"idle_buff":{"buff_name":"B","time_ms":100,"area":{"interval_ms":0,"area":"Heal"}})",
       "the unit's idle buff B: an area with no interval; not simulated"},
      {R"(,"idle_buff":{"buff_name":"B","time_ms":100,"area":{"interval_ms":10}})",
       "the unit's idle buff B: an area with no name; not simulated"},
      {R"(,"idle_buff":{"buff_name":"B","time_ms":100,"action_graph":{"class_types":["ActionSpawn"],"mechanic":true},"area":{"interval_ms":10,"area":"Heal"}})",
       "the unit's idle buff B: its graph runs ActionSpawn; not simulated"},
  };
  // Each refusal text must match exactly; ASSERT_FALSE stops at the first case that converts.
  for (const auto& k : cases) {
    auto r = convert(k.blocks);
    ASSERT_FALSE(r.result) << k.blocks;
    EXPECT_EQ(r.result.error(), k.error) << k.blocks;
  }
}

}  // namespace carddb_action_blocks_test
}  // namespace kobrant
