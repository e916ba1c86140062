/*
 * Tests convert_spell, which turns one deserialized spell row into a CardDef carrying a spell
 * shape and a placement, plus the unit names the spell uses. The spell helper wraps a JSON
 * fragment into a row named S, of kind spell and rarity Common, deserializes it as RawCard and
 * converts it with the test's buff table and loader tables; refusal returns the error text. The
 * cases cover a damaging projectile, volleys and waves, unit-releasing and rolling projectiles,
 * summons, mirrors, variants and area spells. The last test loads the compiled-in table and checks
 * named spells there.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "card/block_builders.hpp"
#include "card/card_db.hpp"
#include "card/convert_unit.hpp"
#include "carddb_block_support.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_spell_test {

// The loader tables plus the buff table that convert_spell adds target buffs to. Each test shares
// one instance across its calls, so a buff or a global set earlier stays in place for the calls
// that follow.
struct Tables : testing::LoaderTables {
  BuffTable buffs;
};

// body must be the inside of a JSON object with no leading or trailing comma, since it is joined
// after the fixed keys. A deserialize failure is both recorded and returned, so refusal sees that
// text as well.
std::expected<UnitConversion, std::string> spell(const std::string& body, Tables& t) {
  auto v = json::parse(R"({"name":"S","kind":"spell","rarity":"Common",)" + body + "}");
  EXPECT_TRUE(v) << body;
  auto r = RawCard::deserialize_value(std::move(*v));
  EXPECT_TRUE(r) << body << ": " << (r ? "" : r.error());
  if (!r) return std::unexpected(r.error());
  return convert_spell(std::move(*r), t.buffs, t.tables);
}

// When the spell converts, this gives an empty string and records a failure.
std::string refusal(const std::string& body, Tables& t) {
  auto c = spell(body, t);
  EXPECT_FALSE(c) << body;
  return c ? std::string() : c.error();
}

// Falls back on a static default projectile, so a test reads default fields after a failed
// expectation instead of dereferencing null.
const shape::Projectile& projectile(const UnitConversion& c) {
  static const shape::Projectile none;
  const auto* p = c.def.spell->shape.get<shape::Projectile>();
  EXPECT_TRUE(p);
  return p ? *p : none;
}

// A damaging projectile with every hit field set.
const std::string kFireball =
    R"("projectile":{"name":"FB","speed":600,"damage":269,"crown_tower_damage_percent":30,"radius_milli":2500,)"
    R"("aoe_to_air":true,"aoe_to_ground":true,"only_enemies":true,"pushback_milli":1000})";

TEST(CarddbSpell, CardFieldsAndOneProjectile) {
  Tables t;
  auto c = spell(R"("elixir":4,"omit_from_starting_hand":true,)" + kFireball, t);
  ASSERT_TRUE(c) << c.error();
  const CardDef& d = c->def;
  EXPECT_EQ(d.name, "S");
  // unit_name takes the row's name, and a spell counts as one unit with no hitpoints.
  EXPECT_EQ(d.unit_name, "S");
  EXPECT_EQ(d.kind, CardKind::Spell);
  EXPECT_EQ(d.elixir, 4);
  EXPECT_EQ(d.rarity, "Common");
  EXPECT_TRUE(d.omit_from_starting_hand);
  EXPECT_EQ(d.count, 1);
  EXPECT_EQ(d.hitpoints, 0);
  const auto& p = projectile(*c);
  EXPECT_EQ(p.speed, 600);
  // The spell block's first projectile goes before the row's own.
  auto first = spell(kFireball + R"(,"spell":{"first_projectile":{"name":"F1","speed":900,"damage":10,"radius_milli":1000,"aoe_to_ground":true}})", t);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(projectile(*first).speed, 900);
  // p still refers to the first conversion, so these checks are about the fireball flying at 600,
  // not the 900 one.
  EXPECT_EQ(p.waves, 1);
  EXPECT_EQ(p.wave_interval_ms, 0);
  EXPECT_FALSE(p.spawn);
  ASSERT_TRUE(p.hit);
  EXPECT_EQ(p.hit->damage, 269);
  EXPECT_EQ(p.hit->crown_pct, 30);
  // Every milli length is multiplied by 18, so the radius 2500 becomes 45000 and the pushback 1000
  // becomes 18000.
  EXPECT_EQ(p.hit->radius, 2500 * 18);
  EXPECT_TRUE(p.hit->hits_air && p.hit->hits_ground && p.hit->only_enemies);
  EXPECT_EQ(p.hit->knockback, (KnockbackDef{1000 * 18, false}));
  // A damaging projectile without spell_as_deploy may be placed anywhere, and with no unit named,
  // uses stays empty.
  EXPECT_TRUE(std::holds_alternative<PlacementAnywhere>(d.spell->placement));
  EXPECT_TRUE(c->uses.empty());
}

TEST(CarddbSpell, VolleyRadiusAndWaves) {
  Tables t;
  const std::string p = R"("projectile":{"name":"V","speed":800,"damage":10,"radius_milli":1400,"aoe_to_ground":true})";
  // With a volley of 10 the hit takes the spell's radius, 3500 * 18 = 63000.
  auto ten = spell(p + R"(,"spell":{"multiple_projectiles":10,"radius_milli":3500,"projectile_waves":3,"projectile_wave_interval_ms":200})", t);
  ASSERT_TRUE(ten) << ten.error();
  EXPECT_EQ(projectile(*ten).hit->radius, 3500 * 18);
  EXPECT_EQ(projectile(*ten).waves, 3);
  EXPECT_EQ(projectile(*ten).wave_interval_ms, 200);
  // Without multiple_projectiles the spell radius is ignored, and the projectile's own 1400 gives
  // 25200.
  auto one = spell(p + R"(,"spell":{"radius_milli":3500})", t);
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(projectile(*one).hit->radius, 1400 * 18);
  // A volley of 0 is out of range, a volley of 2 needs a spell radius to spread over, and zero
  // waves are refused whatever the interval.
  EXPECT_EQ(refusal(p + R"(,"spell":{"multiple_projectiles":0})", t), "MultipleProjectiles 0 out of range");
  EXPECT_EQ(refusal(p + R"(,"spell":{"multiple_projectiles":2})", t),
            "projectile V: a volley of 2 with no spell Radius to spread over");
  EXPECT_EQ(refusal(p + R"(,"spell":{"projectile_waves":0,"projectile_wave_interval_ms":-1})", t),
            "ProjectileWaves 0 / interval -1 out of range");
  EXPECT_EQ(refusal(p + R"(,"spell":{"projectile_waves":0,"projectile_wave_interval_ms":0})", t),
            "ProjectileWaves 0 / interval 0 out of range");
}

TEST(CarddbSpell, ProjectileReleasingUnits) {
  Tables t;
  // With no damage there is no hit. The spawned unit is left kUnresolved, and its name Gob goes to
  // uses so the row can be bound later. Such a spell may land anywhere but water.
  auto c = spell(R"("projectile":{"name":"B","speed":400,"spawn_character":"Gob","spawn_character_count":3})", t);
  ASSERT_TRUE(c) << c.error();
  const auto& p = projectile(*c);
  EXPECT_FALSE(p.hit);
  EXPECT_EQ(p.spawn, (SpawnDef{kUnresolved, 3, std::nullopt, std::nullopt}));
  EXPECT_TRUE(std::holds_alternative<PlacementAnywhereButWater>(c->def.spell->placement));
  ASSERT_EQ(c->uses.size(), 1u);
  EXPECT_EQ(c->uses[0], (NamedUse{UnitUse::of(UnitUse::Spell), "Gob"}));
  // spell_as_deploy keeps the spell to troop territory, and can_place_on_buildings carries through
  // to the placement.
  auto own_side = spell(R"("projectile":{"name":"B","speed":400,"spawn_character":"Gob","spawn_character_count":1},)"
                        R"("spell":{"spell_as_deploy":true,"can_place_on_buildings":true})",
                        t);
  ASSERT_TRUE(own_side) << own_side.error();
  EXPECT_EQ(std::get<PlacementTroopTerritory>(own_side->def.spell->placement).on_buildings, true);
  // A missing spawn_character_count is refused rather than taken as one.
  EXPECT_EQ(refusal(R"("projectile":{"name":"B","speed":400,"spawn_character":"Gob"})", t), "projectile B spawns Gob with no count");
}

TEST(CarddbSpell, ProjectileRefusals) {
  Tables t;
  // Every body is refused. A null text marks a projectile value of the wrong JSON type, and for it
  // only the "projectile: " prefix of the message is checked.
  const struct {
    const char* body;
    const char* text;
  } cases[] = {
      {R"("spell":{"duration_seconds":3})", "spell DurationSeconds is not simulated"},
      {R"("projectile":7)", nullptr},
      {R"("projectile":{"name":"P","speed":1,"damage":1,"radius_milli":1},"spell":{"area_effect_object":{"name":"Ar"}})",
       "spell with both an area effect (Ar) and a projectile is not simulated"},
      {R"("projectile":{"name":"P","speed":1},"spell":{"mirror":true})",
       "a Mirror that also carries a mechanic of its own is not simulated"},
      {R"("projectile":{"name":"P","speed":1},"spell":{"variant":{}})",
       "a variant card that also carries a mechanic of its own is not simulated"},
      {R"("projectile":{"name":"P","speed":1,"maximum_targets":2})",
       "projectile P with a target cap or an area effect is not simulated"},
      {R"("projectile":{"name":"P","damage":3,"radius_milli":1})", "projectile P without speed"},
      {R"("projectile":{"name":"P","speed":5,"damage":3})", "projectile P deals damage but has no radius"},
      {R"("projectile":{"name":"P","speed":5})", "projectile P neither deals damage nor spawns units"},
      {R"("projectile":{"name":"P","speed":5,"damage":3,"radius_milli":1,"action_graph":{"class_types":["ActionX"],"mechanic":true}})",
       "projectile P runs an action graph this loader does not read (ActionX)"},
      {R"("elixir":1)", "spell with no projectile and no area effect: no mechanic in the data"},
  };
  for (const auto& c : cases) {
    const std::string got = refusal(c.body, t);
    if (c.text)
      EXPECT_EQ(got, c.text) << c.body;
    else
      EXPECT_EQ(got.rfind("projectile: ", 0), 0u) << got;
  }
  // The helper always adds a rarity, so this row is built by hand to reach the missing-rarity
  // refusal.
  auto v = json::parse(R"({"name":"S","kind":"spell"})");
  auto r = RawCard::deserialize_value(std::move(*v));
  ASSERT_TRUE(r);
  EXPECT_EQ(convert_spell(std::move(*r), t.buffs, t.tables).error(), "missing rarity");
}

TEST(CarddbSpell, TargetBuffOnTheHit) {
  Tables t;
  auto c = spell(R"("projectile":{"name":"P","speed":5,"damage":3,"radius_milli":1,"aoe_to_ground":true,)"
                 R"("target_buff":{"name":"Slow","speed_multiplier_raw":-30},"buff_time_ms":1500})",
                 t);
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(projectile(*c).hit->buff);
  EXPECT_EQ(projectile(*c).hit->buff->time_ms, 1500);
  // The hit keeps buff_time_ms as the buff's time, and the buff itself is added as one entry of
  // the shared buff table.
  EXPECT_EQ(t.buffs.size(), 1u);
}

// kLogFlight opens a flying projectile whose spawn_projectile is kRoll, an object left open. Each
// body appends its own keys and then closes both objects with two braces.
const std::string kLogFlight = R"("projectile":{"name":"L","speed":800,"min_distance_milli":100,"spawn_projectile":)";
const std::string kRoll =
    R"({"name":"R","speed":200,"damage":94,"crown_tower_damage_percent":15,"aoe_to_ground":true,"only_enemies":true,)"
    R"("pushback_milli":700,"projectile_range_milli":10100,"projectile_radius_milli":1950,"projectile_radius_y_milli":600)";

TEST(CarddbSpell, RollingLog) {
  Tables t;
  auto c = spell(kLogFlight + kRoll + R"(}},"spell":{"spell_as_deploy":true})", t);
  ASSERT_TRUE(c) << c.error();
  const auto* r = c->def.spell->shape.get<shape::Rolling>();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->airborne_speed, 800);
  // The flight's minimum distance of 100 is scaled by 18 to 1800, and the rolling part's range,
  // half width and half depth are scaled the same way.
  EXPECT_EQ(r->airborne_min_distance, 1800);
  EXPECT_EQ(r->speed, 200);
  EXPECT_EQ(r->range, 10100 * 18);
  EXPECT_EQ(r->half_width, 1950 * 18);
  EXPECT_EQ(r->half_depth, 600 * 18);
  EXPECT_EQ(r->hit.damage, 94);
  EXPECT_EQ(r->hit.crown_pct, 15);
  // The rolling hit has no radius of its own, and with only aoe_to_ground it hits the ground
  // alone.
  EXPECT_EQ(r->hit.radius, 0);
  EXPECT_TRUE(r->hit.hits_ground && !r->hit.hits_air && r->hit.only_enemies);
  EXPECT_EQ(r->hit.knockback, (KnockbackDef{700 * 18, false}));
  EXPECT_FALSE(r->spawn);
  EXPECT_EQ(std::get<PlacementTroopTerritory>(c->def.spell->placement).on_buildings, false);

  // can_deploy_on_enemy_side widens the placement to anywhere. A rolling part that names a unit
  // with no count spawns one, whereas a plain projectile with no count is refused.
  auto anywhere = spell(kLogFlight + kRoll + R"(,"spawn_character":"Pig"}},"spell":{"spell_as_deploy":true,"can_deploy_on_enemy_side":true})", t);
  ASSERT_TRUE(anywhere) << anywhere.error();
  EXPECT_TRUE(std::holds_alternative<PlacementAnywhere>(anywhere->def.spell->placement));
  EXPECT_EQ(anywhere->def.spell->shape.get<shape::Rolling>()->spawn->count, 1);
  EXPECT_EQ(anywhere->uses, (std::vector<NamedUse>{{UnitUse::of(UnitUse::Spell), "Pig"}}));

  // The log is refused without spell_as_deploy, with a count of 0, when its second projectile has
  // no range, or when the flying part carries damage.
  EXPECT_EQ(refusal(kLogFlight + kRoll + R"(}})", t),
            "projectile L releases rolling projectile R but the spell is not SpellAsDeploy");
  EXPECT_EQ(refusal(kLogFlight + kRoll + R"(,"spawn_character":"Pig","spawn_character_count":0}},"spell":{"spell_as_deploy":true})", t),
            "rolling rolling projectile R: SpawnCharacterCount 0 out of range");  // the label carries its own "rolling"
  EXPECT_EQ(refusal(kLogFlight + R"({"name":"R","speed":200,"damage":1,"projectile_radius_milli":1}},"spell":{"spell_as_deploy":true})", t),
            "rolling projectile R has no ProjectileRange: not a rolling projectile");
  EXPECT_EQ(refusal(R"("projectile":{"name":"L","speed":800,"damage":1,"spawn_projectile":)" + kRoll + R"(}},"spell":{"spell_as_deploy":true})", t),
            "airborne projectile L carries damage or units; not simulated");
  // The rolling part: no cap, no further projectile, no buff; a damage, a speed and a band width.
  const struct {
    const char* roll;
    const char* text;
  } rolls[] = {
      {R"(,"maximum_targets":1)", "rolling rolling projectile R with targets / a second projectile / buffs is not simulated"},
      {R"(,"target_buff":{"name":"B"})", "rolling rolling projectile R with targets / a second projectile / buffs is not simulated"},
      {R"(,"spawn_projectile":{"name":"X"})", "rolling rolling projectile R with targets / a second projectile / buffs is not simulated"},
      {R"(,"damage":null)", "rolling rolling projectile R without damage"},
      {R"(,"speed":0)", "rolling rolling projectile R without speed"},
      {R"(,"projectile_radius_milli":0)", "rolling rolling projectile R without ProjectileRadius"},
  };
  // Each entry is appended after kRoll's keys, so "damage":null follows "damage":94, and the
  // refusal shows the later key replacing the earlier one.
  for (const auto& roll : rolls)
    EXPECT_EQ(refusal(kLogFlight + kRoll + roll.roll + R"(}},"spell":{"spell_as_deploy":true})", t), roll.text) << roll.roll;
  // A buff given as a number fails the nested deserialize, and the message is prefixed with the
  // projectile's name and field.
  EXPECT_EQ(refusal(R"("projectile":{"name":"P","speed":5,"damage":1,"radius_milli":1,"target_buff":7})", t),
            "projectile P TargetBuff: invalid type: integer `7`, expected struct RawBuff");
}

TEST(CarddbSpell, SummonMirrorAndVariant) {
  Tables t;
  auto s = spell(R"("spell":{"summon":{"character":"Bat"}})", t);
  ASSERT_TRUE(s) << s.error();
  // A summon names one unit, left kUnresolved until it is bound through the SpellSummon use. A
  // count of 2, or no character, is refused.
  EXPECT_EQ(s->def.spell->shape, SpellShape(shape::Summon{kUnresolved, 1}));
  EXPECT_EQ(s->uses, (std::vector<NamedUse>{{UnitUse::of(UnitUse::SpellSummon), "Bat"}}));
  EXPECT_EQ(refusal(R"("spell":{"summon":{"character":"Bat","count":2}})", t), "a spell summoning 2 units is not simulated");
  EXPECT_EQ(refusal(R"("spell":{"summon":{}})", t), "spell summon without a character");

  // A Mirror needs mirror_level_offset in the loader's globals: absent or 0 it is refused. From
  // here on t keeps the value 1 set below.
  EXPECT_EQ(refusal(R"("spell":{"mirror":true})", t),
            "a Mirror needs the table's MIRROR_LEVEL_OFFSET (cards.json `globals`), which this file does not carry");
  t.tables.globals.mirror_level_offset = 0;
  EXPECT_EQ(refusal(R"("spell":{"mirror":true})", t), "a Mirror whose MIRROR_LEVEL_OFFSET is 0 is not simulated");
  t.tables.globals.mirror_level_offset = 1;
  auto m = spell(R"("spell":{"mirror":true})", t);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->def.spell->shape, SpellShape(shape::Mirror{}));
  EXPECT_EQ(refusal(R"("spell":{"mirror":true,"summon":{"character":"Bat"}})", t),
            "a Mirror that also carries a mechanic of its own is not simulated");

  // head opens a variant with both flags set to the values the loader needs and leaves options to
  // each case.
  const std::string head = R"("spell":{"variant":{"use_projected_time_summon":true,"mirror_uses_root_spell":false,"options":)";
  auto v = spell(head + R"([{"card":"Big","trigger_milli":6000,"precast_pending_ms":0},{"card":"Small","trigger_milli":3000,"precast_pending_ms":100}]}})", t);
  ASSERT_TRUE(v) << v.error();
  const auto* var = v->def.spell->shape.get<shape::Variant>();
  ASSERT_TRUE(var);
  // Each option keeps its trigger and precast time with its card row unresolved, and each card
  // name becomes a VariantForm use indexed by its position.
  EXPECT_EQ(var->options, (std::vector<VariantOption>{{6000, 0, kUnresolved}, {3000, 100, kUnresolved}}));
  EXPECT_EQ(v->uses, (std::vector<NamedUse>{{UnitUse::indexed(UnitUse::VariantForm, 0), "Big"},
                                            {UnitUse::indexed(UnitUse::VariantForm, 1), "Small"}}));
  // Options must come in strictly descending trigger order, and each must give a trigger, a
  // precast time and a non-empty card name. Zero or five options are refused, as is either flag
  // left out.
  const struct {
    std::string body;
    const char* text;
  } cases[] = {
      {R"("spell":{"variant":{"mirror_uses_root_spell":false}})",
       "a variant card whose form is not chosen at the play (UseProjectedTimeSummon not TRUE) is not simulated"},
      {R"("spell":{"variant":{"use_projected_time_summon":true}})",
       "a variant card a Mirror replays as the root card (MirrorUsesRootSpell not FALSE) is not simulated"},
      {head + "[]}}", "a variant card with 0 options is not simulated"},
      {head + R"([{"card":"A","trigger_milli":5,"precast_pending_ms":0},{"card":"B","trigger_milli":4,"precast_pending_ms":0},)"
              R"({"card":"C","trigger_milli":3,"precast_pending_ms":0},{"card":"D","trigger_milli":2,"precast_pending_ms":0},)"
              R"({"card":"E","trigger_milli":1,"precast_pending_ms":0}]}})",
       "a variant card with 5 options is not simulated"},
      {head + R"([{"card":"A","trigger_milli":3000,"precast_pending_ms":0},{"card":"B","trigger_milli":6000,"precast_pending_ms":0}]}})",
       "variant option 1: triggers not strictly descending (3000, 6000)"},
      {head + R"([{"card":"A","trigger_milli":3000,"precast_pending_ms":0},{"card":"B","trigger_milli":3000,"precast_pending_ms":0}]}})",
       "variant option 1: triggers not strictly descending (3000, 3000)"},
      {head + R"([{"card":"A","precast_pending_ms":0}]}})", "variant option 0 without AvailableManaTrigger"},
      {head + R"([{"card":"A","trigger_milli":1}]}})", "variant option 0 without PrecastPendingTime"},
      {head + R"([{"card":"","trigger_milli":1,"precast_pending_ms":0}]}})", "variant option 0 without SpellData"},
      {R"("spell":{"variant":{},"summon":{"character":"Bat"}})",
       "a variant card that also carries a mechanic of its own is not simulated"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.body, t), c.text) << c.body;
}

TEST(CarddbSpell, AreaSpellTakesTheSpellPlacement) {
  Tables t;
  auto c = spell(R"("spell":{"spell_as_deploy":true,"area_effect_object":{"name":"Z","radius_milli":2500,"damage":75,)"
                 R"("only_enemies":true,"hits_ground":true}})",
                 t);
  ASSERT_TRUE(c) << c.error();
  // With spell_as_deploy the area spell takes troop territory; an area setting neither hits_ground
  // nor hits_air is refused.
  const auto* a = c->def.spell->shape.get<shape::AreaEffect>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->hit.damage, 75);
  EXPECT_TRUE(std::holds_alternative<PlacementTroopTerritory>(c->def.spell->placement));
  EXPECT_EQ(refusal(R"("spell":{"area_effect_object":{"name":"Z","radius_milli":2500,"damage":75}})", t),
            "area effect Z hits neither ground nor air");
}

TEST(CarddbSpell, ProjectSpellsLoad) {
  // Loads the compiled-in table. Each listed spell must have no refusal under its name and must
  // carry a spell definition.
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  for (const char* name :
       {"Fireball", "Arrows", "Rocket", "GoblinBarrel", "Log", "Zap", "Freeze", "Rage", "Poison", "Lightning"}) {
    for (const auto& [n, reason] : db->refused) EXPECT_NE(n, name) << reason;
    auto row = db->find(name);
    ASSERT_TRUE(row) << name;
    EXPECT_TRUE(db->card(*row).spell) << name;
  }
  const CardDef& lightning = db->card(*db->find("Lightning"));
  const auto* strikes = lightning.spell->shape.get<shape::Strikes>();
  ASSERT_TRUE(strikes);
  // Lightning has three 460 ms gaps and picks by highest hitpoints, while Poison pulses every 1000
  // ms over 8000 ms and carries a buff on its hit.
  EXPECT_EQ(strikes->def->gaps_ms, (std::vector<std::int32_t>{460, 460, 460}));
  EXPECT_EQ(strikes->def->pick, StrikePick::HighestHp);
  const CardDef& poison = db->card(*db->find("Poison"));
  const auto* pulse = poison.spell->shape.get<shape::PulsingAreaEffect>();
  ASSERT_TRUE(pulse);
  EXPECT_EQ(pulse->life_ms, 8000);
  EXPECT_EQ(pulse->hit_speed_ms, 1000);
  EXPECT_TRUE(pulse->hit.buff);
}

}  // namespace
}  // namespace kobrant
