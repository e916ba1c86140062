/*
 * Checks the conversion of raw area-effect rows into battle shapes, and the exact text of every
 * refusal. Tables wraps the loader tables with a buff table: `add` registers named areas that
 * later rows may spawn, `convert` runs convert_area_effect, and `refusal` expects a failure and
 * returns its text. Each test writes rows as inline JSON and checks the resulting shape (one-shot,
 * pulsing, strikes, fuse, echo, schedule or clone) and its numbers. Buffs added during one test
 * stay in that test's table across conversions. Target filters, the idle, deploy and spawn area
 * helpers, and death projectiles are checked the same way.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "card/area_convert.hpp"
#include "card/block_builders.hpp"
#include "carddb_block_support.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_area_test {

// The members it uses (`areas`, `units`, `tables`) come from LoaderTables. `buffs` collects the
// buffs every conversion adds, which later checks then index.
struct Tables : testing::LoaderTables {
  BuffTable buffs;

  // Registers the area under its name, or "" if it has none. A later add under the same name
  // replaces the earlier one.
  void add(const std::string& json) {
    RawAreaEffect a = area(json);
    areas[a.name.value_or("")] = a;
  }
  // A failed parse or decode is only flagged, and a default RawAreaEffect is returned, so the
  // conversion that follows still runs and fails its own check.
  static RawAreaEffect area(const std::string& json) {
    auto v = json::parse(json);
    EXPECT_TRUE(v) << json;
    auto r = RawAreaEffect::deserialize_value(std::move(*v));
    EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error());
    return r ? std::move(*r) : RawAreaEffect{};
  }
  // Shares the one buff table, so buff indices from separate conversions all point into t.buffs.
  std::expected<ShapeConversion, std::string> convert(const std::string& json) {
    return convert_area_effect(area(json), buffs, tables);
  }
  // Returns an empty string when the conversion succeeds, so comparing it with a refusal text
  // fails as well.
  std::string refusal(const std::string& json) {
    auto c = convert(json);
    EXPECT_FALSE(c) << json;
    return c ? std::string() : c.error();
  }
};

// Has no leading or trailing comma; callers add the commas around it.
const std::string kHits = R"("only_enemies":true,"hits_ground":true,"hits_air":true)";

// Radii and pushback are scaled by 18: radius_milli 2500 gives 45000 and pushback_milli 100 gives
// knockback 1800. controls_buff is carried over and caps_buff_time stays false. Nothing is spawned
// by name, so `uses` stays empty.
TEST(CarddbArea, OneShotArea) {
  Tables t;
  auto c = t.convert(R"({"name":"Z","radius_milli":2500,"damage":75,"crown_tower_damage_percent":30,"pushback_milli":100,)"
                     R"("buff":{"name":"Stun","speed_multiplier_raw":-100},"buff_time_ms":500,"controls_buff":true,)" +
                     kHits + "}");
  ASSERT_TRUE(c) << c.error();
  const auto* a = c->shape.get<shape::AreaEffect>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->hit.damage, 75);
  EXPECT_EQ(a->hit.crown_pct, 30);
  EXPECT_EQ(a->hit.radius, 45000);
  EXPECT_EQ(a->hit.knockback, (KnockbackDef{1800, false}));
  ASSERT_TRUE(a->hit.buff);
  EXPECT_EQ(a->hit.buff->time_ms, 500);
  EXPECT_TRUE(a->hit.controls_buff && !a->hit.caps_buff_time);
  EXPECT_TRUE(c->uses.empty());
}

// Every case is a row with one fault, and the refusal text must match exactly. Plain areas must
// hit ground or air, carry a damage, buff or pushback, have a radius, and may not be both
// OnlyEnemies and OnlyOwnTroops. A buff needs its BuffTime. Striking and dropping areas each need
// a valid projectile and a HitSpeed within their LifeDuration. An area's hit action may hang at
// most two buffs, and at most one of them may pulse.
TEST(CarddbArea, PlainAreaRefusals) {
  Tables t;
  // A buff with its time, shared by the plain-area cases.
  const std::string buff = R"("buff":{"name":"B","speed_multiplier_raw":-10},"buff_time_ms":1000)";
  // A complete area of each kind; `area` replaces its keys and `shot` its projectile's.
  auto bolt = [](const std::string& area, const std::string& shot) {
    return R"({"name":"B","hit_biggest_targets":true,"radius_milli":1000,"hit_speed_ms":500,"life_duration_ms":1000,)"
           R"("only_enemies":true,"hits_ground":true,"projectile":{"name":"Bolt","speed":500,"damage":100)" +
           (shot.empty() ? "" : "," + shot) + "}" + (area.empty() ? "" : "," + area) + "}";
  };
  // An area that drops a Barrel on its centre; the Barrel spawns two Gob units.
  auto barrel = [](const std::string& area, const std::string& shot) {
    return R"({"name":"D","radius_milli":3000,"hit_speed_ms":2000,"life_duration_ms":2000,"only_enemies":true,"hits_ground":true,)"
           R"("projectile":{"name":"Barrel","speed":500,"damage":50,"radius_milli":1000,"aoe_to_ground":true,)"
           R"("spawn_character":"Gob","spawn_character_count":2)" +
           (shot.empty() ? "" : "," + shot) + "}" + (area.empty() ? "" : "," + area) + "}";
  };
  // An area whose hit runs the action entries given. A non-empty `area` must end with a comma.
  auto hit = [](const std::string& area, const std::string& entries) {
    return R"({"name":"H","radius_milli":1000,"hits_ground":true,"only_enemies":true,)" + area +
           R"("on_hit":{"root":"Hit","entries":[)" + entries + "]}}";
  };
  // A timed buff spawned by a hit action, and a pulsing one (`burn`, with damage_per_second and
  // hit_frequency_ms) used for the two-pulse case.
  const std::string zap =
      R"({"class":"ActionSpawn","spawn_type":"BuffType","spawn":"Zap","spawn_time_ms":500,"buff":{"name":"Zap","speed_multiplier_raw":-50}})";
  const std::string burn =
      R"({"class":"ActionSpawn","spawn_type":"BuffType","spawn":"Burn","spawn_time_ms":500,"buff":{"name":"Burn","damage_per_second":10,"hit_frequency_ms":100}})";
  const struct {
    std::string json;
    const char* text;
  } cases[] = {
      {R"({"name":"A","radius_milli":1,"damage":5})", "area effect A hits neither ground nor air"},
      {R"({"name":"A","radius_milli":1,"hits_ground":true,"buff":{"name":"B","speed_multiplier_raw":-10}})",
       "area effect A: buff B without BuffTime"},
      {R"({"name":"A","radius_milli":1,"hits_ground":true})",
       "area effect A carries no damage, buff or pushback: its mechanic is an action graph this loader does not read"},
      {R"({"name":"A","radius_milli":1,"damage":5,"hit_speed_ms":500,"life_duration_ms":1000,)" + buff + "," + kHits + "}",
       "pulsing area effect A deals its own Damage every HitSpeed; not simulated"},
      {R"({"name":"A","radius_milli":1,"hit_speed_ms":500,"life_duration_ms":1000,"hits_ground":true})",
       "pulsing area effect A pulses no buff: its mechanic is not in the columns"},
      {R"({"name":"A","radius_milli":1,"damage":5,"only_own_troops":true,)" + kHits + "}",
       "area effect A is both OnlyEnemies and OnlyOwnTroops"},
      {R"({"name":"A","radius_milli":1,"hit_speed_ms":500,"life_duration_ms":1000,"buff_number":2,)" + buff + "," + kHits + "}",
       "area effect A: BuffNumber 2 is not simulated"},
      {R"({"name":"A","radius_milli":1,"damage":5,"maximum_targets":3,)" + kHits + "}",
       "area effect A with targets / projectile / spawn is not simulated"},
      {R"({"name":"A","damage":5,)" + kHits + "}", "area effect A without radius"},
      {R"({"name":"A","radius_milli":1,"hit_speed_ms":500,)" + buff + "," + kHits + "}",
       "pulsing area effect A without LifeDuration"},
      {R"({"name":"A","radius_milli":1,"damage":5,"spawn_area_effect_object":"C",)" + kHits + "}",
       "one-shot area effect A spawns area effect C; not simulated"},
      {R"({"name":"A","radius_milli":1,"hit_speed_ms":500,"life_duration_ms":1000,"spawn_area_effect_object":"Nope",)" + buff +
           "," + kHits + "}",
       "area effect A spawns Nope, which has no area_effect_objects record"},
      {R"({"name":"A","radius_milli":1,"damage":5,"action_graph":{"roots":{"OnHitAction":"Hit"}},)" + kHits + "}",
       "area effect A applies its hit through an action this loader does not read"},
      {R"({"name":"A","radius_milli":1,"damage":5,"action_graph":{"class_types":["ActionX"],"mechanic":true},)" + kHits + "}",
       "area effect A runs an action graph this loader does not read (ActionX)"},
      // A striking area: its projectile hits the unit with the most hitpoints.
      {bolt(R"("damage":1)", ""),
       "striking area effect B: the area carries its own Damage, Buff, MaximumTargets or SpawnCharacter; not simulated"},
      {bolt(R"("pushback_milli":1)", ""),
       "striking area effect B: the area makes a child area, reaches its own side or pushes; not simulated"},
      {bolt(R"("projectile":null)", ""), "striking area effect B: no Projectile; not simulated"},
      {bolt("", R"("speed":"x")"), "striking area effect B: its projectile: invalid type: string \"x\", expected i32"},
      {bolt("", R"("radius_milli":100)"),
       "striking area effect B: its projectile Bolt splashes, pushes or caps its targets; not simulated"},
      {bolt("", R"("spawn_character":"U")"), "striking area effect B: its projectile Bolt releases something; not simulated"},
      {bolt("", R"("damage":null)"), "striking area effect B: its projectile Bolt deals no Damage"},
      {bolt("", R"("speed":null)"), "striking area effect B: its projectile Bolt has no Speed"},
      {bolt("", R"("target_buff":5)"),
       "striking area effect B's projectile TargetBuff: invalid type: integer `5`, expected struct RawBuff"},
      {bolt("", R"("target_buff":{"name":"E"},"buff_time_ms":100)"),
       "striking area effect B's projectile: buff E has no multiplier, damage or heal: its mechanic is not in the columns"},
      {bolt(R"("hit_speed_ms":1500)", ""),
       "striking area effect B: its HitSpeed outlasts its LifeDuration: it never strikes; not simulated"},
      {bolt(R"("radius_milli":null)", ""), "striking area effect B without radius"},
      {bolt(R"("only_enemies":false)", ""), "striking area effect B: it strikes both sides; not simulated"},
      {bolt(R"("hits_ground":false)", ""), "striking area effect B: it hits neither ground nor air; not simulated"},
      // An area that drops projectiles on its centre.
      {barrel(R"("spawn_character":"U")", ""),
       "area effect D with a projectile: the area carries its own Damage, Buff, MaximumTargets or SpawnCharacter; not simulated"},
      {barrel("", R"("speed":"x")"), "area effect D: its projectile: invalid type: string \"x\", expected i32"},
      {barrel("", R"("maximum_targets":1)"),
       "area effect D with a projectile: its projectile Barrel pushes, caps its targets or hangs a buff; not simulated"},
      {barrel("", R"("spawn_area_effect_object":"A")"),
       "area effect D with a projectile: its projectile Barrel releases a projectile, an area or an action; not simulated"},
      {barrel("", R"("damage":null)"), "area effect D: its projectile Barrel deals no Damage"},
      {barrel("", R"("speed":0)"), "area effect D: its projectile Barrel has no Speed"},
      {barrel("", R"("radius_milli":0)"), "area effect D: its projectile Barrel has no Radius"},
      {barrel("", R"("spawn_character":null)"), "area effect D: its projectile Barrel releases no unit; not simulated"},
      {barrel("", R"("spawn_character_count":0)"), "area effect D: its projectile Barrel spawns Gob with no count"},
      {barrel(R"("hit_speed_ms":3000)", ""),
       "area effect D with a projectile: its HitSpeed outlasts its LifeDuration: it never strikes; not simulated"},
      {barrel(R"("radius_milli":null)", ""), "area effect D without radius"},
      {barrel(R"("only_enemies":false)", ""), "area effect D with a projectile: it strikes both sides; not simulated"},
      {barrel("", R"("aoe_to_ground":false)"),
       "area effect D with a projectile: its projectile Barrel hits neither ground nor air; not simulated"},
      // The buffs an area's hit action hangs.
      {hit(R"("buff":{"name":"B","speed_multiplier_raw":-10},"buff_time_ms":100,)", zap),
       "area effect H: its hit action Hit hangs its buffs beside the area's own Buff; not simulated"},
      {hit("", R"({"class":"ActionDash","unread":["Q"]})"), "area effect H: its hit action Hit runs ActionDash (Q); not simulated"},
      {hit("", R"({"class":"ActionSpawn","spawn_type":"BuffType","spawn":"Zap"})"),
       "area effect H: its hit action Hit spawns buff Zap with no buff row"},
      {hit("", R"({"class":"ActionSpawn","spawn_type":"BuffType","spawn":"E","spawn_time_ms":500,"buff":{"name":"E"}})"),
       "area effect H's hit action: buff E has no multiplier, damage or heal: its mechanic is not in the columns"},
      {hit("", R"({"class":"ActionSpawn","spawn_type":"BuffType","spawn":"Zap","buff":{"name":"Zap","speed_multiplier_raw":-50}})"),
       "area effect H's hit action: buff Zap without BuffTime"},
      {hit("", zap + "," + zap + "," + zap), "area effect H: its hit action Hit hangs 3 buffs; not simulated"},
      {hit("", burn + "," + burn), "area effect H: its hit action Hit hangs two buffs that pulse; not simulated"},
      {R"({"name":"O","radius_milli":1,"only_own_troops":true,"hits_ground":true,"buff":{"name":"B","speed_multiplier_raw":-100},"buff_time_ms":100})",
       "own-troop area effect O holds its own side still; its mechanic is not in the columns"},
  };
  // A case that converts returns an empty string and fails here, with its row printed.
  for (const auto& c : cases) EXPECT_EQ(t.refusal(c.json), c.text) << c.json;
}

// A pulsing area keeps its life and hit speed, and may name a one-shot child area that has been
// registered first. A pulsing child is refused, and a child's own refusal is reported after
// "spawns Bad:". A single pulse over the whole life with its own damage converts through area_of,
// but convert_area_effect refuses it.
TEST(CarddbArea, PulsingAreasAndTheirChild) {
  Tables t;
  const std::string pulse = R"("name":"P","radius_milli":1000,"hit_speed_ms":1000,"life_duration_ms":8000,)"
                            R"("buff":{"name":"Poison","damage_per_second":29,"hit_frequency_ms":1000},"buff_time_ms":1000,)" +
                            kHits;
  auto c = t.convert("{" + pulse + "}");
  ASSERT_TRUE(c) << c.error();
  const auto* p = c->shape.get<shape::PulsingAreaEffect>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->life_ms, 8000);
  EXPECT_EQ(p->hit_speed_ms, 1000);
  EXPECT_FALSE(p->child);

  // Burst must be registered before any conversion that names it as a child.
  t.add(R"({"name":"Burst","radius_milli":500,"damage":40,)" + kHits + "}");
  auto with_child = t.convert("{" + pulse + R"(,"spawn_area_effect_object":"Burst"})");
  ASSERT_TRUE(with_child) << with_child.error();
  const auto* wc = with_child->shape.get<shape::PulsingAreaEffect>();
  ASSERT_TRUE(wc && wc->child);
  EXPECT_EQ((*wc->child)->get<shape::AreaEffect>()->hit.damage, 40);

  // The appended "name":"Inner" replaces P, so the row is stored and named as Inner.
  t.add("{" + pulse + R"(,"name":"Inner"})");
  EXPECT_EQ(t.refusal("{" + pulse + R"(,"spawn_area_effect_object":"Inner"})"),
            "area effect P spawns area effect Inner whose shape is not a one-shot area; not simulated");
  t.add(R"({"name":"Bad","radius_milli":500,"damage":40})");
  EXPECT_EQ(t.refusal("{" + pulse + R"(,"spawn_area_effect_object":"Bad"})"),
            "area effect P spawns Bad: area effect Bad hits neither ground nor air");

  // One pulse over the whole life converts only through the evolution entry.
  const std::string once = R"({"name":"O","radius_milli":1,"damage":5,"hit_speed_ms":1500,"life_duration_ms":1500,)"
                           R"("buff":{"name":"B","speed_multiplier_raw":-10},"buff_time_ms":1000,)" + kHits + "}";
  // area_of accepts the row that the next line refuses.
  EXPECT_TRUE(area_of(Tables::area(once), t.buffs, t.tables));
  EXPECT_EQ(t.refusal(once), "pulsing area effect O deals its own Damage every HitSpeed; not simulated");
}

// Only a speed multiplier of exactly -100 counts as holding the own side still. -99 and 135 both
// convert.
TEST(CarddbArea, OwnTroopAreaMayNotHoldItsSideStill) {
  Tables t;
  auto own = [](int speed) {
    // The buff name carries the negated speed (-100 gives "S100"), so each call hangs a
    // differently named buff.
    return R"({"name":"R","radius_milli":1,"hit_speed_ms":300,"life_duration_ms":6000,"only_own_troops":true,"hits_ground":true,)"
           R"("buff":{"name":"S)" + std::to_string(-speed) + R"(","speed_multiplier_raw":)" + std::to_string(speed) +
           R"(},"buff_time_ms":2000})";
  };
  EXPECT_EQ(t.refusal(own(-100)), "own-troop area effect R holds its own side still; its mechanic is not in the columns");
  EXPECT_TRUE(t.convert(own(-99)));
  EXPECT_TRUE(t.convert(own(135)));
}

// When a hit action hangs two buffs, the pulsing one becomes `buff` and the other `buff2`,
// whatever their order: Slow is listed first but ends up second. Two pulsing buffs are refused. An
// unread class is refused with its unread keys listed, and a spawn with no buff row is refused.
TEST(CarddbArea, HitActionBuffs) {
  Tables t;
  // Builds an ActionSpawn entry that hangs a 1000 ms buff carrying the given keys.
  auto entry = [](const std::string& name, const std::string& extra) {
    return R"({"class":"ActionSpawn","spawn_type":"BuffType","spawn":")" + name + R"(","spawn_time_ms":1000,"buff":{"name":")" +
           name + R"(",)" + extra + "}}";
  };
  // Left open; each case closes it with "]}}".
  const std::string head = R"({"name":"H","radius_milli":1,)" + kHits + R"(,"on_hit":{"root":"Hit","entries":[)";
  auto two = t.convert(head + entry("Slow", R"("speed_multiplier_raw":-30)") + "," + entry("Burn", R"("damage_per_second":10,"hit_frequency_ms":1000)") + "]}}");
  ASSERT_TRUE(two) << two.error();
  const auto& hit = two->shape.get<shape::AreaEffect>()->hit;
  ASSERT_TRUE(hit.buff && hit.buff2);
  EXPECT_EQ(t.buffs.names[hit.buff->buff][0], "Burn");  // the pulsing buff first
  EXPECT_EQ(t.buffs.names[hit.buff2->buff][0], "Slow");
  EXPECT_EQ(t.refusal(head + entry("A", R"("damage_per_second":1,"hit_frequency_ms":1000)") + "," +
                      entry("B", R"("damage_per_second":2,"hit_frequency_ms":1000)") + "]}}"),
            "area effect H: its hit action Hit hangs two buffs that pulse; not simulated");
  EXPECT_EQ(t.refusal(head + R"({"class":"ActionHeal","unread":["X","Y"]}]}})"),
            "area effect H: its hit action Hit runs ActionHeal (X, Y); not simulated");
  EXPECT_EQ(t.refusal(head + R"({"class":"ActionSpawn","spawn_type":"BuffType","spawn":"Q"}]}})"),
            "area effect H: its hit action Hit spawns buff Q with no buff row");
}

// Strikes come every HitSpeed while within LifeDuration. With 460 over 1500 they fall at 460, 920
// and 1380, three gaps; a fourth at 1840 would pass the life. hit_biggest_targets gives the
// HighestHp pick. The projectile gives speed, damage and crown share, and the area's 3500 radius
// becomes 63000. A HitSpeed or LifeDuration that is missing or too long is refused.
TEST(CarddbArea, StrikingArea) {
  Tables t;
  const std::string head = R"({"name":"L","radius_milli":3500,"hit_biggest_targets":true,)" + kHits;
  const std::string shot = R"(,"projectile":{"name":"Bolt","speed":10000,"damage":413,"crown_tower_damage_percent":28}})";
  auto c = t.convert(head + R"(,"hit_speed_ms":460,"life_duration_ms":1500)" + shot);
  ASSERT_TRUE(c) << c.error();
  const auto& s = *c->shape.get<shape::Strikes>()->def;
  EXPECT_EQ(s.gaps_ms, (std::vector<std::int32_t>{460, 460, 460}));
  EXPECT_EQ(s.life_ms, 1500);
  EXPECT_EQ(s.speed, 10000);
  EXPECT_EQ(s.pick, StrikePick::HighestHp);
  EXPECT_EQ(s.hit.damage, 413);
  EXPECT_EQ(s.hit.crown_pct, 28);
  EXPECT_EQ(s.hit.radius, 3500 * 18);
  EXPECT_FALSE(s.delivery || s.selector);
  EXPECT_EQ(t.refusal(head + R"(,"hit_speed_ms":2000,"life_duration_ms":1500)" + shot),
            "striking area effect L: its HitSpeed outlasts its LifeDuration: it never strikes; not simulated");
  EXPECT_EQ(t.refusal(head + R"(,"life_duration_ms":1500)" + shot), "striking area effect L: no HitSpeed; not simulated");
  EXPECT_EQ(t.refusal(head + R"(,"hit_speed_ms":460)" + shot), "striking area effect L: no LifeDuration; not simulated");
  EXPECT_EQ(t.refusal(head + R"(,"hit_speed_ms":460,"life_duration_ms":1500,"projectile":{"name":"Bolt","speed":1}})"),
            "striking area effect L: its projectile Bolt deals no Damage");
  EXPECT_EQ(t.refusal(head + R"(,"hit_speed_ms":460,"life_duration_ms":1500,"projectile":{"name":"Bolt","speed":1,"damage":1,"radius_milli":5}})"),
            "striking area effect L: its projectile Bolt splashes, pushes or caps its targets; not simulated");
}

// One drop at 2000 in a life of 2000 still counts: a strike due exactly at the end of the life
// comes. The pick is the area's centre. The Barrel's radius of 1000 becomes 18000, and its spawn
// keeps count 2 and deploy time 300, with the unit left unresolved and recorded among the uses as
// "Gob".
TEST(CarddbArea, DroppingArea) {
  Tables t;
  const std::string drop = R"({"name":"D","radius_milli":3000,"hit_speed_ms":2000,"life_duration_ms":2000,"only_enemies":true,)"
                           R"("hits_ground":true,"projectile":{"name":"Barrel","speed":500,"damage":50,"radius_milli":1000,)"
                           R"("aoe_to_ground":true,"spawn_character":"Gob","spawn_character_count":2,"spawn_character_deploy_time_ms":300}})";
  auto c = t.convert(drop);
  ASSERT_TRUE(c) << c.error();
  const auto& s = *c->shape.get<shape::Strikes>()->def;
  EXPECT_EQ(s.gaps_ms, (std::vector<std::int32_t>{2000}));
  EXPECT_EQ(s.pick, StrikePick::AreaCentre);
  ASSERT_TRUE(s.delivery);
  const auto* d = (*s.delivery)->get<shape::Projectile>();
  ASSERT_TRUE(d && d->hit && d->spawn);
  EXPECT_EQ(d->hit->radius, 18000);
  EXPECT_EQ(*d->spawn, (SpawnDef{kUnresolved, 2, 300, std::nullopt}));
  EXPECT_EQ(c->uses, (std::vector<NamedUse>{{UnitUse::of(UnitUse::Spell), "Gob"}}));
  std::string late = drop;
  // Inserts at index 1, just after "{", so the area's SpawnTime becomes its first key. 100 against
  // the projectile's 300 is refused.
  late.insert(1, R"("spawn_time_ms":100,)");
  EXPECT_EQ(t.refusal(late),
            "area effect D with a projectile: its SpawnTime 100 and its projectile's SpawnCharacterDeployTime 300 disagree; not simulated");
}

// A parent whose schedule spawns Child with no delay becomes a Fuse of 0 ms around Child. A parent
// whose life is shorter than the child's, or missing, is refused. A one-shot area that schedules
// another after 500 ms becomes an Echo: its own hit, then a 500 ms Fuse. Unlike strikes, a respawn
// due at 500 in a life of 500 is refused.
TEST(CarddbArea, SpawnedAreas) {
  Tables t;
  t.add(R"({"name":"Child","radius_milli":1000,"damage":10,"life_duration_ms":1000,)" + kHits + "}");
  const std::string lone = R"(,"schedule":{"root":"Go","entries":[{"class":"ActionSpawn","spawn_type":"AreaEffectType","spawn":"Child"}]}})";
  auto fuse = t.convert(R"({"name":"Parent","life_duration_ms":1000)" + lone);
  ASSERT_TRUE(fuse) << fuse.error();
  const auto* f = fuse->shape.get<shape::Fuse>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->fuse_ms, 0);
  EXPECT_TRUE(f->then->get<shape::AreaEffect>());
  EXPECT_EQ(t.refusal(R"({"name":"Parent","life_duration_ms":999)" + lone),
            "area effect Parent spawns Child, which outlives its parent; not simulated");
  EXPECT_EQ(t.refusal(R"({"name":"Parent")" + lone), "area effect Parent spawns Child, which outlives its parent; not simulated");

  // A one-shot area that drops another one after a delay.
  t.add(R"({"name":"Later","radius_milli":1000,"damage":20,)" + kHits + "}");
  const std::string echo_head = R"({"name":"First","radius_milli":1000,"damage":30,)" + kHits;
  const std::string sched = R"(,"schedule":{"root":"Go","entries":[{"class":"ActionSpawn","spawn_type":"AreaEffectType","spawn":"Later","delay_ms":500}]}})";
  auto echo = t.convert(echo_head + R"(,"life_duration_ms":1000)" + sched);
  ASSERT_TRUE(echo) << echo.error();
  const auto* e = echo->shape.get<shape::Echo>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->hit.damage, 30);
  const auto* later = e->then->get<shape::Fuse>();
  ASSERT_TRUE(later);
  EXPECT_EQ(later->fuse_ms, 500);
  EXPECT_EQ(later->then->get<shape::AreaEffect>()->hit.damage, 20);
  EXPECT_EQ(t.refusal(echo_head + R"(,"life_duration_ms":500)" + sched),
            "area effect First strikes again at 500 ms, outside its life; not simulated");
}

// A schedule holds at most 32 entries, and each must fall strictly inside the life (1999 of 2000
// passes, 2000 is refused). Relative offsets are kept unscaled ({100,-50}), but position
// expressions are scaled by 18 (1000 gives 18000, -500 gives -9000). Each unit use is indexed by
// its entry.
TEST(CarddbArea, SpawnSchedule) {
  Tables t;
  auto entry = [](int i, int delay) {
    return R"({"class":"ActionSpawnToLocation","spawn_type":"CharacterType","spawn":"U","use_deploy":true,"action":"A)" +
           std::to_string(i) + R"(","delay_ms":)" + std::to_string(delay) + R"(,"relative":{"x":100,"y":-50}})";
  };
  // Builds `n` entries, all with the same delay, each naming its own action A0, A1 and so on.
  auto area = [&](int n, int delay) {
    std::string s = R"({"name":"G","life_duration_ms":2000,"schedule":{"root":"R","entries":[)";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + entry(i, delay);
    return s + "]}}";
  };
  auto ok = t.convert(area(32, 1999));
  ASSERT_TRUE(ok) << ok.error();
  const auto* s = ok->shape.get<shape::ScheduledArea>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->life_ms, 2000);
  ASSERT_EQ(s->schedule.size(), 32u);
  EXPECT_EQ(s->schedule[0], (ScheduledSpawn{1999, kUnresolved, std::nullopt, SpawnOffsetRelative{100, -50}, SpawnVia::Action}));
  EXPECT_EQ(ok->uses[31], (NamedUse{UnitUse::indexed(UnitUse::Scheduled, 31), "U"}));
  EXPECT_EQ(t.refusal(area(33, 0)), "area effect G: a spawn schedule of 33 entries (at most 32); not simulated");
  EXPECT_EQ(t.refusal(area(1, 2000)), "area effect G: its action A0 is due at 2000 ms, outside the area's life of 2000; not simulated");
  auto wall = t.convert(R"({"name":"G","life_duration_ms":2000,"schedule":{"entries":[{"class":"ActionSpawnToLocation",)"
                        R"("spawn_type":"CharacterType","spawn":"U","use_deploy":true,"x":{"form":"nearer_wall_mirror","offset_milli":1000},)"
                        R"("y":{"form":"team_y_direction","offset_milli":-500}}]}})");
  ASSERT_TRUE(wall) << wall.error();
  EXPECT_EQ(wall->shape.get<shape::ScheduledArea>()->schedule[0].offset, SpawnOffset(SpawnOffsetMirroredToWall{18000, -9000}));
  EXPECT_EQ(t.refusal(R"({"name":"G","life_duration_ms":2000,"schedule":{"entries":[{"class":"ActionSpawnToLocation",)"
                      R"("spawn_type":"CharacterType","spawn":"U","use_deploy":true}]}})"),
            "area effect G: its action entry 0 places U by neither both position expressions nor a RelativeX; not simulated");
}

// Clone areas need clone rules in the globals and are refused until they are set. The texts show
// clone_numbers[2] is CLONE_DISTANCE_Y, and only 250 is taken (251 and 0 are refused).
// clone_flags[3] alone true is refused as a death spawn of units without buildings. The radius of
// 3000 becomes 54000, and the hold buff keeps its 1000 ms.
TEST(CarddbArea, CloneArea) {
  Tables t;
  const std::string clone = R"({"name":"C","radius_milli":3000,"only_own_troops":true,"hits_ground":true,"hits_air":true,"clone":true,)"
                            R"("clone_action":{"on_cloned":{"spawn_type":"BuffType","spawn":"Hold","spawn_time_ms":1000,)"
                            R"("buff":{"name":"Hold","clone":true,"speed_multiplier_raw":-100}}}})";
  // With no clone rules yet, the first one reported missing is CLONE_LEVEL_OFFSET.
  EXPECT_EQ(t.refusal(clone), "clone area effect C: Clone rules missing from cards.json: CLONE_LEVEL_OFFSET");
  CardGlobals& g = t.tables.globals;
  g.clone_numbers = {0, 0, 250};
  g.clone_flags = {false, false, true, false, false, true, true, false};
  auto c = t.convert(clone);
  ASSERT_TRUE(c) << c.error();
  const auto* cl = c->shape.get<shape::Clone>();
  ASSERT_TRUE(cl);
  EXPECT_EQ(cl->rules, (CloneRules{250, false, true, true, false}));
  EXPECT_EQ(cl->hold.time_ms, 1000);
  EXPECT_EQ(cl->hit.radius, 54000);
  EXPECT_TRUE(cl->hit.only_own_troops && !cl->hit.only_enemies);
  g.clone_numbers[2] = 251;
  EXPECT_EQ(t.refusal(clone), "clone area effect C: Clone rules: CLONE_DISTANCE_Y 251 is not simulated");
  g.clone_numbers[2] = 0;
  EXPECT_EQ(t.refusal(clone), "clone area effect C: Clone rules: CLONE_DISTANCE_Y 0 is not simulated");
  g.clone_numbers[2] = 250;
  g.clone_flags[3] = true;
  EXPECT_EQ(t.refusal(clone),
            "clone area effect C: Clone rules: CLONE_DEATH_SPAWN_BUILDINGS false beside CLONE_DEATH_SPAWN_UNITS true is not simulated");
}

// Every refusal of the areas that run actions, each a complete area with one thing wrong.
TEST(CarddbArea, SpecialShapeRefusals) {
  // Shared setup: complete clone rules, a registered child, an area with no hit flags, and two
  // unit rows that die into an area. Thrower is a valid area of another shape (it drops a barrel),
  // so spawning it is refused for its shape alone.
  Tables t;
  CardGlobals& g = t.tables.globals;
  g.clone_numbers = {0, 0, 250};
  g.clone_flags = {false, false, true, false, false, true, true, false};
  t.add(R"({"name":"Child","radius_milli":1000,"damage":10,)" + kHits + "}");
  t.add(R"({"name":"BadArea","radius_milli":1,"damage":5})");
  // Unit rows are stored as parsed JSON under their names. Bottle's death area, NoArea, is never
  // registered.
  t.units["Bottle"] = *json::parse(R"({"name":"Bottle","source_table":"buildings","deploy_time_ms":1000,"death_area_effect":"NoArea"})");
  t.units["BadBottle"] = *json::parse(R"({"name":"BadBottle","source_table":"buildings","deploy_time_ms":1000,"death_area_effect":"BadArea"})");
  // A valid area of another shape: it drops a barrel on its centre.
  t.add(R"({"name":"Thrower","radius_milli":3000,"hit_speed_ms":2000,"life_duration_ms":2000,"only_enemies":true,"hits_ground":true,)"
        R"("projectile":{"name":"Barrel","speed":500,"damage":50,"radius_milli":1000,"aoe_to_ground":true,"spawn_character":"Gob",)"
        R"("spawn_character_count":2}})");
  // A complete scheduled area. `head` goes before the schedule and must end with a comma; `entry`
  // is appended inside the single action entry.
  auto schedule = [](const std::string& head, const std::string& entry) {
    return R"({"name":"G","life_duration_ms":2000,)" + head +
           R"("schedule":{"root":"R","entries":[{"class":"ActionSpawnToLocation","spawn_type":"CharacterType",)"
           R"("spawn":"U","use_deploy":true,"action":"A","relative":{"x":1})" +
           entry + "}]}}";
  };
  // A complete clone area. `head` goes before clone_action and must end with a comma; `on_cloned`
  // is appended to the OnClonedAction.
  auto clone = [](const std::string& head, const std::string& on_cloned) {
    return R"({"name":"C","radius_milli":3000,"only_own_troops":true,"hits_ground":true,"hits_air":true,"clone":true,)" + head +
           R"("clone_action":{"on_cloned":{"spawn_type":"BuffType","spawn":"Hold","spawn_time_ms":1000,)"
           R"("buff":{"name":"Hold","clone":true,"speed_multiplier_raw":-100})" +
           on_cloned + "}}}";
  };
  // Left open inside strike_area; laser, catches and the inline cases close it.
  const std::string strike_head =
      R"({"name":"S","radius_milli":1000,"life_duration_ms":4000,"strike_area":{"filter":{"match_team_enemy":true,"match_type_characters":true},"start_delay_ms":500,)";
  // A valid laser ball: two tiers with one count limit, [1]. StrikeAreaKinds shows the limits must
  // number one fewer than the tiers.
  auto laser = [&](const std::string& over) {
    return strike_head +
           R"("kind":"laser_ball","detection_radius_milli":4000,"first_hit_delay_ms":1000,"hit_frequency_ms":1200,"max_units_per_list":[1],)"
           R"("tiers":[{"time_ms":1200,"add_as_individual_buff":true,"buff":{"name":"T","damage_per_second":10,"hit_frequency_ms":1200,"crown_tower_damage_per_hit":5}},)"
           R"({"time_ms":1200,"add_as_individual_buff":true,"buff":{"name":"T","damage_per_second":10,"hit_frequency_ms":1200,"crown_tower_damage_per_hit":5}}])" +
           over + "}}";
  };
  // A valid ranked-catches strike: catches at offsets 0 and 50 after the start delay, and one size
  // select with a 900 ms buff.
  auto catches = [&](const std::string& over) {
    return strike_head +
           R"("kind":"ranked_catches","once_per_target":true,"selection_mode":"HighestCurrentHpIncludeShields","radius_milli":2000,)"
           R"("catch_offsets_ms":[0,50],"air_to_ground":{"transition_ms":200,"total_ms":1000,"singleton":true,)"
           R"("abort_if_instigator_dies":false,"allow_is_ground_tag_on_idle":true},)"
           R"("options":[{"name":"Grab","speed_multiplier_raw":-100}],"option_time_ms":[900])" +
           over + "}}";
  };
  // Areas whose own refusal must surface when another area spawns them: Blind hits nothing, Flat
  // has no radius, and Graphed runs an unread graph.
  t.add(R"({"name":"Blind","radius_milli":1000,"damage":10})");
  t.add(R"({"name":"Flat","damage":10,"hits_ground":true})");
  t.add(R"({"name":"Graphed","radius_milli":1000,"damage":10,"hits_ground":true,"action_graph":{"class_types":["ActionX"],"mechanic":true}})");
  // Left open after "spawn":; each case appends the spawned name and closes the entry.
  const std::string lone = R"(,"schedule":{"root":"Go","entries":[{"class":"ActionSpawn","spawn_type":"AreaEffectType","spawn":)";
  const struct {
    std::string json;
    const char* text;
  } cases[] = {
      // A lone spawned area, and an area dropped after a delay.
      {R"({"name":"P")" + lone + R"("Nope"}]}})",
       "area effect P's action Go spawns Nope, which has no area_effect_objects record"},
      {R"({"name":"P")" + lone + R"("Thrower"}]}})",
       "area effect P spawns Thrower, which is neither a one-shot nor a pulsing area; not simulated"},
      {R"({"name":"P","radius_milli":1,"damage":5,"hits_ground":true)" + lone + R"("Child","delay_ms":100},{"class":"ActionSpawn","spawn_type":"AreaEffectType","spawn":"Nope"}]}})",
       "area effect P spawns Nope, which has no area_effect_objects record"},
      {R"({"name":"P","radius_milli":1,"damage":5,"hits_ground":true)" + lone + R"("Thrower","delay_ms":100}]}})",
       "area effect P spawns Thrower, which is not a one-shot area of its own; not simulated"},
      // The spawned area's own refusal, under the parent's name.
      {R"({"name":"P")" + lone + R"("Blind"}]}})", "area effect P spawns Blind: area effect Blind hits neither ground nor air"},
      {R"({"name":"P")" + lone + R"("Graphed"}]}})",
       "area effect P spawns Graphed: area effect Graphed runs an action graph this loader does not read (ActionX)"},
      {R"({"name":"P","damage":5,"hits_ground":true)" + lone + R"("Child","delay_ms":100}]}})",
       "area effect P: area effect P without radius"},
      {R"({"name":"P","radius_milli":1,"damage":5,"hits_ground":true)" + lone + R"("Flat","delay_ms":100}]}})",
       "area effect P spawns Flat: area effect Flat without radius"},
      {R"({"name":"P","radius_milli":1,"damage":5,"hits_ground":true)" + lone + R"("Graphed","delay_ms":100}]}})",
       "area effect Graphed runs an action graph this loader does not read (ActionX)"},
      // A unit put down whose row is a bottle: its area, after the bottle's fuse.
      {R"({"name":"Drop","schedule":{"root":"R","entries":[{"class":"ActionSpawn","spawn_type":"CharacterType","spawn":"Bottle"}]}})",
       "area effect Drop puts down Bottle, whose area NoArea has no area_effect_objects record"},
      {R"({"name":"Drop","schedule":{"root":"R","entries":[{"class":"ActionSpawn","spawn_type":"CharacterType","spawn":"BadBottle"}]}})",
       "area effect Drop puts down BadBottle: area effect BadArea hits neither ground nor air"},
      // The spawn schedule.
      {schedule(R"("hits_ground":true,)", ""),
       "area effect G: an area whose actions put units down also lands something of its own; not simulated"},
      {schedule(R"("on_hit":{"entries":[]},)", ""), "area effect G: its action graph runs more than its spawn schedule; not simulated"},
      {schedule(R"("life_duration_ms":0,)", ""), "area effect G: a spawn schedule with no LifeDuration; not simulated"},
      {schedule("", R"(,"unread":["Foo","Bar"])"), "area effect G: its action A carries Foo, Bar; not simulated"},
      {schedule("", R"(,"spawn":null)"), "area effect G: its action A names no unit; not simulated"},
      {schedule("", R"(,"use_deploy":false)"), "area effect G: its action A puts U down without UseDeploy; not simulated"},
      {schedule("", R"(,"delay_ms":-1)"), "area effect G: its action A is due at -1 ms, outside the area's life of 2000; not simulated"},
      {schedule("", R"(,"deploy_time_ms":-1)"), "area effect G: its action A has a negative DeployTime; not simulated"},
      {schedule("", R"(,"relative":null,"x":{"form":"nearer_wall","offset_milli":1},"y":{"form":"team_y_direction","offset_milli":1})"),
       "area effect G: its action A has a position expression of a form this loader does not read; not simulated"},
      {schedule("", R"(,"relative":null,"x":{"form":"nearer_wall_mirror","offset_milli":1},"y":{"form":"team_y_direction"})"),
       "area effect G: its action A has a position expression of a form this loader does not read; not simulated"},
      // The clone area.
      {R"({"name":"C","clone":true,"clone_action":{}})", "clone area effect C: its ActionClone runs nothing on a copy; not simulated"},
      {clone("", R"(,"spawn_type":"CharacterType")"),
       "clone area effect C: its OnClonedAction spawns Some(\"CharacterType\") Some(\"Hold\"), not a buff; not simulated"},
      {clone("", R"(,"buff":null)"), "clone area effect C: its OnClonedAction's buff Some(\"Hold\") has no row; not simulated"},
      {clone("", R"(,"buff":{"name":"Hold","speed_multiplier_raw":-100})"),
       "clone area effect C: its OnClonedAction's buff Hold is not the Clone's hold; not simulated"},
      {clone(R"("hit_speed_ms":100,)", ""), "clone area effect C: a HitSpeed; not simulated"},
      {clone(R"("damage":1,)", ""),
       "clone area effect C: its own Damage, Pushback, Projectile, SpawnCharacter, MaximumTargets, child area or strikes; not simulated"},
      {clone(R"("hit_biggest_targets":true,)", ""),
       "clone area effect C: its own Damage, Pushback, Projectile, SpawnCharacter, MaximumTargets, child area or strikes; not simulated"},
      {clone(R"("only_enemies":true,)", ""), "clone area effect C: it does not reach its own side alone; not simulated"},
      {clone("", R"(,"buff":{"name":"Hold","clone":true})"),
       "clone area effect C's hold: buff Hold has no multiplier, damage or heal: its mechanic is not in the columns"},
      {clone(R"("radius_milli":null,)", ""), "clone area effect C without radius"},
      {clone(R"("hits_ground":false,"hits_air":false,)", ""), "clone area effect C: it hits neither ground nor air; not simulated"},
      // The striking area.
      {strike_head + R"("kind":"laser_ball"},"maximum_targets":1})",
       "striking area effect S: the area carries its own Buff, Projectile, SpawnCharacter, MaximumTargets, Pushback, "
       "child area, own-side filter or HitBiggestTargets beside its action; not simulated"},
      {strike_head + R"("kind":"laser_ball"},"hit_speed_ms":100})", "striking area effect S: a HitSpeed beside its action; not simulated"},
      {strike_head + R"("kind":"laser_ball"},"life_duration_ms":0})", "striking area effect S: no LifeDuration; not simulated"},
      {strike_head + R"("kind":"laser_ball","filter":null}})", "striking area effect S: its action names no target filter; not simulated"},
      {strike_head + R"("kind":"laser_ball","filter":{"match_team_enemy":true}}})",
       "striking area effect S: target filter  does not take characters; not simulated"},
      {strike_head + R"("kind":"laser_ball","start_delay_ms":-1}})", "striking area effect S: its action has no start delay; not simulated"},
      {laser(R"(,"detection_radius_milli":0)"), "striking area effect S: a laser ball with no DetectionRadius; not simulated"},
      {laser(R"(,"first_hit_delay_ms":-1)"),
       "striking area effect S: a laser ball with no FirstHitDelay or HitFrequency; not simulated"},
      {laser(R"(,"hit_frequency_ms":0)"),
       "striking area effect S: a laser ball with no FirstHitDelay or HitFrequency; not simulated"},
      {laser(R"(,"max_units_per_list":[0])"), "striking area effect S: count limits [0] for 2 tiers; not simulated"},
      {laser(R"(,"tiers":[{"time_ms":1200},{"time_ms":1200}])"), "striking area effect S: a tier with no buff; not simulated"},
      {laser(R"(,"tiers":[{"time_ms":1200,"buff":{"name":"E"}},{}])"),
       "striking area effect S's tier: buff E has no multiplier, damage or heal: its mechanic is not in the columns"},
      {laser(R"(,"tiers":[{"time_ms":1000,"add_as_individual_buff":true,"buff":{"name":"T","damage_per_second":10,"hit_frequency_ms":1200,"crown_tower_damage_per_hit":5}},{}])"),
       "striking area effect S: the tier buff T is not one pulse of damage with its own crown-tower figure; not simulated"},
      {laser(R"(,"first_hit_delay_ms":3501)"), "striking area effect S: its first strike falls past its LifeDuration; not simulated"},
      {catches(R"(,"once_per_target":false)"), "striking area effect S: catches that may take one target twice; not simulated"},
      {catches(R"(,"selection_mode":"Lowest")"), "striking area effect S: catches ranked by Some(\"Lowest\"); not simulated"},
      {catches(R"(,"radius_milli":0)"), "striking area effect S: catches with no shape radius; not simulated"},
      {catches(R"(,"catch_offsets_ms":[0,0])"), "striking area effect S: catch offsets [0, 0] that are not ascending; not simulated"},
      {catches(R"(,"catch_offsets_ms":[-1])"), "striking area effect S: catch offsets [-1] that are not ascending; not simulated"},
      {catches(R"(,"catch_offsets_ms":[0,3501])"),
       "striking area effect S: a catch 4001 ms after the cast, past its LifeDuration 4000; not simulated"},
      {catches(R"(,"air_to_ground":null)"), "striking area effect S: a catch without its air-to-ground action; not simulated"},
      {catches(R"(,"air_to_ground":{"transition_ms":200,"total_ms":1000,"singleton":true,"abort_if_instigator_dies":true,"allow_is_ground_tag_on_idle":true})"),
       "striking area effect S: an air-to-ground action that is not a singleton, is aborted by its caster's death or drops "
       "the ground tag while idle; not simulated"},
      {catches(R"(,"air_to_ground":{"total_ms":1000,"singleton":true,"abort_if_instigator_dies":false,"allow_is_ground_tag_on_idle":true})"),
       "striking area effect S: an air-to-ground action with no durations; not simulated"},
      {catches(R"(,"option_time_ms":[900,900])"), "striking area effect S: a catch whose size select has no buffs; not simulated"},
      {catches(R"(,"options":[{"name":"E"}])"),
       "striking area effect S's catch: buff E has no multiplier, damage or heal: its mechanic is not in the columns"},
      {catches(R"(,"options":[{"name":"Grab","speed_multiplier_raw":-100},{"name":"Grab","speed_multiplier_raw":-90}],"option_time_ms":[900,900])"),
       "striking area effect S: a size select whose buffs differ in a mechanic column; not simulated"},
  };
  // A case that converts yields an empty string and fails here, with its row printed.
  for (const auto& c : cases) EXPECT_EQ(t.refusal(c.json), c.text) << c.json;

  // The clone rules the engine implements, checked in their order.
  const struct {
    // Each rule breaks one thing in the otherwise complete clone rules; the lambdas take no
    // captures, so they convert to plain function pointers.
    void (*set)(CardGlobals&);
    const char* text;
  } rules[] = {
      {[](CardGlobals& k) { k.clone_flags[0].reset(); }, "clone area effect C: Clone rules missing from cards.json: CLONE_PRESERVE_SHIELD"},
      {[](CardGlobals& k) { k.clone_numbers[0] = 1; }, "clone area effect C: Clone rules: CLONE_LEVEL_OFFSET 1 is not simulated"},
      {[](CardGlobals& k) { k.clone_numbers[1] = 5; }, "clone area effect C: Clone rules: CLONE_DISTANCE_X 5 is not simulated"},
      {[](CardGlobals& k) { k.clone_flags[2] = false; }, "clone area effect C: Clone rules: CLONE_MOVE_PARENT FALSE is not simulated"},
      {[](CardGlobals& k) { k.clone_flags[1] = true; }, "clone area effect C: Clone rules: CLONE_CLONED_UNITS TRUE is not simulated"},
      {[](CardGlobals& k) { k.clone_flags[7] = true; }, "clone area effect C: Clone rules: CLONE_INHERIT_CHARGE TRUE is not simulated"},
      {[](CardGlobals& k) { k.clone_flags[4] = true; },
       "clone area effect C: Clone rules: CLONE_DEATH_SPAWN_BUILDINGS true beside CLONE_DEATH_SPAWN_UNITS false is not simulated"},
  };
  // Each rule is applied to a copy and the globals are restored afterwards, so every conversion
  // has exactly one broken rule. The texts show which index stands for which rule.
  for (const auto& r : rules) {
    const CardGlobals kept = g;
    r.set(g);
    EXPECT_EQ(t.refusal(clone("", "")), r.text);
    g = kept;
  }
}

// The base filter takes enemies and characters, giving {false,false,false,false,true,true,true}.
// filter_hidden, filter_underground and filter_dash_immune set the first three columns;
// filter_buildings and filter_princess_towers clear the fifth and sixth. The UNTARGETABLE tag sets
// skip_untargetable, the NO_CHECK tags are accepted with no effect, and the lowercase
// "untargetable" is refused.
TEST(CarddbArea, SelectorFilter) {
  auto filter = [](const std::string& json) {
    auto v = json::parse(json);
    auto r = RawTargetFilter::deserialize_value(std::move(*v));
    // The decode gives an optional filter, so both the result and the filter inside it must be
    // present.
    EXPECT_TRUE(r && *r) << json;
    return selector_filter(**r);
  };
  const std::string base = R"({"name":"F","match_team_enemy":true,"match_type_characters":true)";
  auto plain = filter(base + "}");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, (SelectorFilter{false, false, false, false, true, true, true}));
  EXPECT_FALSE(filter(base + R"(,"filter_summoner":true})")->king_tower);
  EXPECT_TRUE(filter(base + R"(,"tags":["NO_CHECKAVOIDANCE","UNTARGETABLE"]})")->skip_untargetable);
  const auto harmless = filter(base + R"(,"tags":["NO_CHECKAVOIDANCE","NO_CHECKCOLLISIONS"]})");
  ASSERT_TRUE(harmless) << harmless.error();
  EXPECT_FALSE(harmless->skip_untargetable);
  // Each flag sets its own column.
  EXPECT_EQ(*filter(base + R"(,"filter_hidden":true})"), (SelectorFilter{true, false, false, false, true, true, true}));
  EXPECT_EQ(*filter(base + R"(,"filter_underground":true})"), (SelectorFilter{false, true, false, false, true, true, true}));
  EXPECT_EQ(*filter(base + R"(,"filter_dash_immune":true})"), (SelectorFilter{false, false, true, false, true, true, true}));
  EXPECT_EQ(*filter(base + R"(,"filter_buildings":true})"), (SelectorFilter{false, false, false, false, false, true, true}));
  EXPECT_EQ(*filter(base + R"(,"filter_princess_towers":true})"), (SelectorFilter{false, false, false, false, true, false, true}));
  const struct {
    std::string json;
    const char* text;
  } cases[] = {
      {R"({"name":"F","match_type_characters":true,"filter_invisible":true})", "target filter F does not take enemies alone"},
      {base + R"(,"match_team_own":true})", "target filter F does not take enemies alone"},
      {R"({"name":"F","match_team_enemy":true})", "target filter F does not take characters"},
      {base + R"(,"filter_invisible":true,"filter_flying":true})", "target filter F: FilterInvisible is not simulated"},
      {base + R"(,"filter_cloning":true})", "target filter F: FilterCloning is not simulated"},
      {base + R"(,"tags":["untargetable"]})", "target filter F: the tag untargetable is not simulated"},
  };
  // An accepted filter yields an empty string and fails the comparison with the expected refusal.
  for (const auto& c : cases) {
    auto r = filter(c.json);
    EXPECT_EQ(r ? std::string() : r.error(), c.text) << c.json;
  }
}

// Laser gaps: 500 start delay plus 1000 first hit gives 1500, then every 1200, so strikes fall at
// 1500, 2700 and 3900 within a life of 4000. The hit radius comes from detection_radius_milli:
// 4000 gives 72000. Three tiers give three selector buffs and take two limits; [1,4] with only two
// tiers is refused.
TEST(CarddbArea, StrikeAreaKinds) {
  Tables t;
  const std::string head = R"({"name":"S","radius_milli":1000,"life_duration_ms":4000,"strike_area":{"filter":{"match_team_enemy":true,"match_type_characters":true},"start_delay_ms":500,)";
  // A tier that is one 1200 ms damage pulse with its own crown-tower figure, named by its damage
  // per second.
  auto tier = [](int dps) {
    return R"({"time_ms":1200,"add_as_individual_buff":true,"buff":{"name":"T)" + std::to_string(dps) +
           R"(","damage_per_second":)" + std::to_string(dps) + R"(,"hit_frequency_ms":1200,"crown_tower_damage_per_hit":5}})";
  };
  const std::string laser = head + R"("kind":"laser_ball","detection_radius_milli":4000,"first_hit_delay_ms":1000,"hit_frequency_ms":1200,)"
                                   R"("max_units_per_list":[1,4],"tiers":[)" +
                            tier(10) + "," + tier(20) + "," + tier(30) + "]}}";
  auto c = t.convert(laser);
  ASSERT_TRUE(c) << c.error();
  const auto& s = *c->shape.get<shape::Strikes>()->def;
  EXPECT_EQ(s.gaps_ms, (std::vector<std::int32_t>{1500, 1200, 1200}));
  EXPECT_EQ(s.pick, StrikePick::CountTiers);
  EXPECT_EQ(s.hit.radius, 72000);
  ASSERT_TRUE(s.selector);
  EXPECT_EQ((*s.selector)->buffs.size(), 3u);
  EXPECT_EQ((*s.selector)->limits, (std::vector<std::int32_t>{1, 4}));
  EXPECT_EQ(t.refusal(head + R"("kind":"laser_ball","detection_radius_milli":4000,"first_hit_delay_ms":1000,"hit_frequency_ms":1200,)"
                             R"("max_units_per_list":[1,4],"tiers":[)" + tier(10) + "," + tier(20) + "]}}"),
            "striking area effect S: count limits [1, 4] for 2 tiers; not simulated");

  const std::string catches = head + R"("kind":"ranked_catches","once_per_target":true,"selection_mode":"HighestCurrentHpIncludeShields",)"
                                     R"("radius_milli":2000,"catch_offsets_ms":[0,50,150],"air_to_ground":{"transition_ms":200,"total_ms":1000,)"
                                     R"("singleton":true,"abort_if_instigator_dies":false,"allow_is_ground_tag_on_idle":true},)"
                                     R"("options":[{"name":"Grab","speed_multiplier_raw":-100}],"option_time_ms":[900]}})";
  std::string ranked = catches;
  // The first "500" in the row is start_delay_ms, so the catches start at 900. The offsets 0, 50
  // and 150 become gaps 900, 50 and 100.
  ranked.replace(ranked.find("500"), 3, "900");
  auto r = t.convert(ranked);
  ASSERT_TRUE(r) << r.error();
  const auto& rs = *r->shape.get<shape::Strikes>()->def;
  EXPECT_EQ(rs.gaps_ms, (std::vector<std::int32_t>{900, 50, 100}));
  EXPECT_EQ(rs.pick, StrikePick::RankedCatches);
  EXPECT_EQ((*rs.selector)->ground, (GroundDef{200, 1000}));
  // A strike due exactly at the end of its life still comes: 1500, 2700 and 3900 ms.
  const auto last = t.convert(laser.substr(0, laser.find("4000")) + "3900" + laser.substr(laser.find("4000") + 4));
  ASSERT_TRUE(last) << last.error();
  EXPECT_EQ(last->shape.get<shape::Strikes>()->def->gaps_ms.size(), 3u);
  // An area's own Damage may not stand beside a strike_area.
  EXPECT_EQ(t.refusal(R"({"name":"S","damage":5,"hits_ground":true,"strike_area":{}})"),
            "striking area effect S: it carries its own Damage and its strikes; not simulated");
  // A kind other than laser_ball or ranked_catches is refused, named as the decoder holds it.
  EXPECT_EQ(t.refusal(R"({"name":"S","life_duration_ms":1,"strike_area":{"filter":{"match_team_enemy":true,"match_type_characters":true},"start_delay_ms":0,"kind":"orbit"}})"),
            "striking area effect S: a strike_area of kind Some(\"orbit\"); not simulated");
}

// The helpers for areas tied to a unit are stricter than convert. An idle buff area must be a
// one-shot or pulsing area, so a pulse with a child is refused. A deploy area may run a graph only
// if it spawns the owner named exactly, once, through ActionSpawn alone, so the same row is
// accepted for Golem and refused for Other. A spawn area refuses the graph outright.
TEST(CarddbArea, UnitAreaRows) {
  Tables t;
  const std::string pulse = R"("radius_milli":1000,"hit_speed_ms":500,"life_duration_ms":1000,"buff":{"name":"B","speed_multiplier_raw":-10},"buff_time_ms":500,)" + kHits;
  EXPECT_TRUE(idle_buff_area_of(Tables::area(R"({"name":"I",)" + pulse + "}"), t.buffs, t.tables));
  t.add(R"({"name":"Pop","radius_milli":500,"damage":40,)" + kHits + "}");
  EXPECT_EQ(testing::refusal(idle_buff_area_of(Tables::area(R"({"name":"I","spawn_area_effect_object":"Pop",)" + pulse + "}"), t.buffs, t.tables)),
            "idle buff area I is neither a one-shot nor a pulsing area; not simulated");
  EXPECT_EQ(testing::refusal(idle_buff_area_of(Tables::area(R"({"name":"I",)" + pulse + R"(,"action_graph":{"class_types":["ActionX"],"mechanic":true}})"),
                              t.buffs, t.tables)),
            "idle buff area I runs an action graph this loader does not read (ActionX)");
  const std::string graph = R"({"name":"Dep","radius_milli":500,"damage":40,)" + kHits +
                            R"(,"action_graph":{"class_types":["ActionSpawn"],"spawns":["CharacterType:Golem"],"mechanic":true}})";
  EXPECT_TRUE(deploy_area_effect_of(Tables::area(graph), "Golem", t.buffs, t.tables));
  EXPECT_EQ(testing::refusal(deploy_area_effect_of(Tables::area(graph), "Other", t.buffs, t.tables)),
            "deploy area effect Dep runs an action graph this loader does not read (ActionSpawn; spawns CharacterType:Golem)");
  EXPECT_EQ(testing::refusal(spawn_area_effect_of(Tables::area(graph), t.buffs, t.tables)),
            "spawn area effect Dep runs an action graph this loader does not read (ActionSpawn; spawns CharacterType:Golem)");
  // Only a graph that spawns the owner alone, with nothing else, is the owner's own deploy.
  for (const auto& [graph_json, listed] : std::vector<std::pair<std::string, std::string>>{
           {R"({"class_types":["ActionSpawn","ActionX"],"spawns":["CharacterType:Golem"],"mechanic":true})",
            "ActionSpawn, ActionX; spawns CharacterType:Golem"},
           {R"({"class_types":["ActionX"],"spawns":["CharacterType:Golem"],"mechanic":true})", "ActionX; spawns CharacterType:Golem"},
           {R"({"class_types":["ActionSpawn"],"spawns":["CharacterType:Golem","CharacterType:Golem"],"mechanic":true})",
            "ActionSpawn; spawns CharacterType:Golem, CharacterType:Golem"},
           {R"({"class_types":["ActionSpawn"],"spawns":["Golem"],"mechanic":true})", "ActionSpawn; spawns Golem"}})
    EXPECT_EQ(testing::refusal(deploy_area_effect_of(Tables::area(R"({"name":"Dep","radius_milli":500,"damage":40,)" + kHits +
                                                 R"(,"action_graph":)" + graph_json + "}"),
                                    "Golem", t.buffs, t.tables)),
              "deploy area effect Dep runs an action graph this loader does not read (" + listed + ")");
}

// A death projectile with damage 0 and a radius still converts as a hit: the radius of 1000
// becomes 18000 and the speed is kept. One that only releases a unit gets speed 0, no hit, and a
// spawn of count 1 with deploy time 0 when neither is given. The unit is recorded as a
// DeathProjectileRelease use.
TEST(CarddbArea, DeathProjectile) {
  Tables t;
  auto proj = [](const std::string& json) {
    auto v = json::parse(json);
    auto r = RawSpellProjectile::deserialize_value(std::move(*v));
    EXPECT_TRUE(r) << json;
    return std::move(*r);
  };
  auto hit = death_projectile_of(proj(R"({"name":"D","damage":0,"radius_milli":1000,"speed":300,"aoe_to_ground":true})"), t.buffs, t.tables);
  ASSERT_TRUE(hit) << hit.error();
  const auto* p = hit->spell.shape.get<shape::Projectile>();
  ASSERT_TRUE(p && p->hit);
  EXPECT_EQ(p->hit->damage, 0);
  EXPECT_EQ(p->hit->radius, 18000);
  EXPECT_EQ(p->speed, 300);
  auto release = death_projectile_of(proj(R"({"name":"D","spawn_character":"Pup"})"), t.buffs, t.tables);
  ASSERT_TRUE(release) << release.error();
  const auto* rp = release->spell.shape.get<shape::Projectile>();
  EXPECT_EQ(rp->speed, 0);
  EXPECT_FALSE(rp->hit);
  EXPECT_EQ(*rp->spawn, (SpawnDef{kUnresolved, 1, 0, std::nullopt}));
  EXPECT_EQ(release->uses, (std::vector<NamedUse>{{UnitUse::of(UnitUse::DeathProjectileRelease), "Pup"}}));
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {R"({"name":"D","damage":5})", "death projectile D deals damage but has no radius"},
      {R"({"name":"D","spawn_character":"P","spawn_character_count":0})",
       "death projectile D: SpawnCharacterCount 0 / SpawnCharacterDeployTime None out of range"},
      {R"({"name":"D","spawn_character":"P","spawn_character_deploy_time_ms":-1})",
       "death projectile D: SpawnCharacterCount 1 / SpawnCharacterDeployTime Some(-1) out of range"},
      {R"({"name":"D"})", "death projectile D neither deals damage nor releases a unit"},
      {R"({"name":"D","maximum_targets":1})",
       "death projectile D with a chained projectile, a target cap or an area effect is not simulated"},
      {R"({"name":"D","target_buff":{"name":"Sl","speed_multiplier_raw":-20},"buff_time_ms":100,"spawn_character":"P"})",
       "death projectile D carries a TargetBuff and no damage; not simulated"},
  };
  // Calls error() directly, so any case that converts fails the test.
  for (const auto& c : cases) EXPECT_EQ(death_projectile_of(proj(c.json), t.buffs, t.tables).error(), c.text) << c.json;
  EXPECT_EQ(t.buffs.size(), 1u);  // the refused projectile's buff was interned first
  // A deploy time of 0 is accepted; only a negative time or a count of 0 is out of range.
  EXPECT_TRUE(death_projectile_of(proj(R"({"name":"D","spawn_character":"P","spawn_character_deploy_time_ms":0})"), t.buffs, t.tables));
  auto timed = death_projectile_of(
      proj(R"({"name":"D","spawn_character":"P","spawn_character_count":2,"spawn_character_deploy_time_ms":300})"), t.buffs,
      t.tables);
  ASSERT_TRUE(timed) << timed.error();
  // A count and deploy time that are given are carried into the spawn unchanged.
  EXPECT_EQ(*timed->spell.shape.get<shape::Projectile>()->spawn, (SpawnDef{kUnresolved, 2, 300, std::nullopt}));
}

}  // namespace
}  // namespace kobrant
