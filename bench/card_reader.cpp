// Time to read a card table of about 2.5 MB (target: under 25 ms), built by repeating a few
// rows of the shapes the shipped table holds: troops with mechanic blocks, spells with area
// effect objects, buildings, kept unit rows and named area effect objects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "cardtable/raw_cards_file.hpp"

namespace kobrant {
namespace {

// `@` stands for the row's number.
constexpr std::string_view kTroop = R"({"name":"Troop@","display_name":"The Troop @","kind":"troop","elixir":4,
"rarity":"Rare","hitpoints":1200,"damage":150,"hit_speed_ms":1100,"load_time_ms":500,"speed":60,
"range_milli":1200,"sight_range_milli":5500,"collision_radius_milli":500,"mass":6,"deploy_time_ms":1000,
"attacks_air":false,"attacks_ground":true,"target_only_buildings":false,"flying_height":0,
"projectile":{"name":"Shot@","speed":600,"radius":200,"homing":true},"count":1,
"crown_tower_damage_percent":40,"level_scaling":{"hitpoints":[100,110,121,133,146,160,176,193,212]},
"spawner":{"character":"Skeleton","number":2,"interval_ms":500,"attach":false},
"death_spawn":{"character":"Skeleton","count":3,"radius_milli":700},"charge":{"damage_special":300},
"jump":null,"dash":{"damage":90,"min_range_milli":3500,"max_range_milli":6000,"speed":null},
"action_graph":{"class_types":["Attack","Move"],"roots":{"OnDeploy":"Start","OnDeath":"End"},"spawns":[]},
"parry":{"counter_cooldown_ms":4000,"instigator_delays_ms":[50,300],"stun":{"name":"Stun","speed_multiplier_raw":-100}},
"idle_buff":{"buff_name":"Calm","time_ms":700,"area":{"interval_ms":300,"area":"CalmZone"}},
"interval_spawner":{"character":"Goblin","interval_ms":3000,"pause_tags":["busy"]},"mana":null,
"buff_on_damage":{"buff":{"name":"Slow","speed_multiplier_raw":-35,"hit_speed_multiplier_raw":-35},"time_ms":1000},
"combo":{"sequence":[0,1,2],"stages":[{"damage":100},{"damage":120,"pushback_milli":300},[200,800,true]]},
"special":{"range_milli":6000,"projectile":{"name":"Hook","speed":800}},
"summon_members":[["Troop@",0,-500],["Troop@",500,0]],"ignore_buffs":["Rage"],
"source_table":"characters","defaults_applied":["speed","mass"],
"raw":{"Name":"Troop@","Hitpoints":1200,"Flags":{"a":true,"b":[null,1.25,-3,"x\u00e9"]}}})";

// A spell row whose nested projectile and area effect object blocks make deep objects for the
// reader; '@' becomes the row number, as in the troop row.
constexpr std::string_view kSpell = R"({"name":"Spell@","kind":"spell","elixir":3,"rarity":"Epic",
"spell":{"radius_milli":3000,"projectile_waves":3,"projectile_wave_interval_ms":200,
"first_projectile":{"name":"Bolt@","speed":1000,"damage":200,"radius_milli":2000,"aoe_to_air":true,"aoe_to_ground":true,
"target_buff":{"name":"Stun"},"spawn_projectile":{"name":"Bolt@Split","damage":50}},
"area_effect_object":{"name":"Zone@","life_duration_ms":4000,"radius_milli":2500,"hit_speed_ms":1000,"damage":75,
"buff":{"name":"Freeze","speed_multiplier_raw":-100,"hit_speed_multiplier_raw":-100},"buff_time_ms":4000,
"only_enemies":true,"hits_ground":true,"hits_air":true,"projectile":{"name":"ZoneShot","speed":500},
"schedule":{"entries":[{"delay_ms":0,"class":"Hit"},{"delay_ms":500,"class":"Hit"}],"root":"Start"},
"crown_tower_damage_percent_raw":-70,"affects_hidden":true},
"summon":{"character":"Bat","count":5},"mirror":false,"pushback_milli":100},
"source_table":"spells_other"})";

// Written as a bare array of fields, mostly null, rather than as an object of named fields.
constexpr std::string_view kBuilding = R"(["Building@",null,"building",5,"Common",1300,260,1000,null,null,null,null,
6500,6500,1000,null,1000,false,true,false,null,null,null,1,null,null,null,null,null,null,30000,null,null,null,null,
null,null,null,{"character":"Goblin","number":3,"start_time_ms":1000,"pause_time_ms":5000},null,null,null,null,null,
null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,
null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,
null,null,null,null,null,null,null,null,null,null,null])";

// A key and value rather than a whole object, so that rows can be spliced straight into the
// "units" object; kArea does the same for "area_effect_objects".
constexpr std::string_view kUnit = R"("Unit@":{"name":"Unit@","hitpoints":80,"damage":67,"speed":90,
"range_milli":500,"projectile":null,"source_table":"characters","raw":{"a":[1,2,3]}})";

constexpr std::string_view kArea = R"("Area@":{"name":"Area@","life_duration_ms":1000,"radius_milli":3000,
"damage":120,"hits_ground":true,"hits_air":false,"buff":{"name":"Poison","damage_per_second":57},
"crown_tower_damage_percent_raw":-75})";

// Copies the pattern and replaces each '@' with n in decimal, so every row gets its own names: n =
// 12 turns "Troop@" into "Troop12" and "Bolt@Split" into "Bolt12Split".
void append_row(std::string& s, std::string_view pattern, std::size_t n) {
  std::string number = std::to_string(n);
  for (char ch : pattern) {
    if (ch == '@') s += number;
    else s += ch;
  }
}

// Each round adds one troop, one spell and one building card to the cards list and one entry each
// to the units and the areas, all numbered n. The loop stops only once the three bodies reach
// target_bytes together, so the text overshoots it by up to one round plus the fixed wrapper.
std::string make_table(std::size_t target_bytes) {
  std::string cards, units, areas;
  std::size_t n = 0;
  while (cards.size() + units.size() + areas.size() < target_bytes) {
    // A separator goes before each round except the first, so the lists never start or end with a
    // comma; the spell and the building always follow a troop and always take one.
    if (n > 0) cards += ",\n";
    append_row(cards, kTroop, n);
    cards += ",\n";
    append_row(cards, kSpell, n);
    cards += ",\n";
    append_row(cards, kBuilding, n);
    if (n > 0) units += ",\n";
    append_row(units, kUnit, n);
    if (n > 0) areas += ",\n";
    append_row(areas, kArea, n);
    ++n;
  }
  // The fixed sections around the bodies are small. The evolution names Troop0, which is the first
  // troop row, so it names a card that is present.
  return R"({"version":"bench","provenance":{"tool":"gen"},"cards":[)" + cards +
         R"(],"towers":[{"name":"KingTower","kind":"building","hitpoints":4000}],"units":{)" + units +
         R"(},"rarities":{"Common":{"level_count":16,"relative_level":0,"multiplier_percent_by_level":[100,110,121]}},)" +
         R"("area_effect_objects":{)" + areas + R"(},"projectiles":{"Arrow":{"name":"Arrow","speed":800}},)" +
         R"("globals":{"MIRROR_LEVEL_OFFSET":1},"evolutions":[{"name":"Troop0","evo_shield":{}}],"hero_forms":[]})";
}

// Built on the first call and kept, so the 2.5 MB table is generated once and never inside the
// timing.
const std::string& table() {
  static const std::string text = make_table(2500 * 1000);
  return text;
}

void BM_CardTableRead(benchmark::State& state) {
  const std::string& text = table();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = RawCardsFile::deserialize_text(text);
    // A table that fails to read ends the benchmark at once, rather than timing a failing path
    // over and over.
    if (!r) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    // Three card rows per round: for example 900 rounds would give 2700 rows.
    rows = r->cards.size();
    benchmark::DoNotOptimize(r);
  }
  // Bytes processed are each iteration's full text, so the report also gives a read rate in bytes
  // per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["card_rows"] = static_cast<double>(rows);
  state.counters["table_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CardTableRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kobrant
