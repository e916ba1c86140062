// The records a snapshot holds directly: players with their evolution counters, pending
// spawns, hero entries, the per-unit runs and the saved path grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapshot_record_support.hpp"

namespace kobrant {
namespace snapshot_record_runs_test {

using namespace snapshot_record_support;

// In each run() case, the value reader must match the text reader minus its " at line N column M"
// suffix, because every case here leaves value at "=".
TEST(SnapshotRecordRuns, PlayersAndEvolutionCounters) {
  PlayerState p;
  p.mana = -5;
  // 65535 is the u16 maximum, which the reader accepts; 65536 is refused below.
  p.hand = {12, 7, 65535, 3};
  p.queue = {5, 9, 1, 0};
  p.evo = {EvoCounter{7, 41, 1, 2}};
  // The writer always emits every field in declared order as a map, filling defaults (refill_ms 0,
  // last_played null, empty lists), even when the input was shorter.
  EXPECT_EQ(json::to_text(p),
            R"({"mana":-5,"hand":[12,7,65535,3],"queue":[5,9,1,0],"refill_ms":0,"last_played":null,"evo":[{"card":7,"form":41,"plays":1,"cycles":2}],"heroes":[],"champions":[]})");
  // The "ok " prefix comes from text_way. This is what a player with only mana, hand and queue
  // reads back as.
  const std::string bare = R"(ok {"mana":1,"hand":[],"queue":[],"refill_ms":0,"last_played":null,"evo":[],"heroes":[],"champions":[]})";
  // Cases: an unknown key ("deck") is dropped. A three-item array is accepted, but two items are
  // refused, so mana, hand and queue are required in both forms. The missing field reported is the
  // first one absent in declared order. The column is the offset just past the offending token: in
  // the 65536 case, the text up to the end of "65536" is 23 characters long.
  run<PlayerState>({
      {R"({"mana":1,"hand":[],"queue":[],"deck":{"a":1}})", bare},
      {"[1,[],[]]", bare},
      {"[1,[]]", "ERR invalid length 2, expected struct PlayerState with 8 elements at line 1 column 6"},
      {R"({"queue":[]})", "ERR missing field `mana` at line 1 column 12"},
      {R"({"mana":1})", "ERR missing field `hand` at line 1 column 10"},
      {R"({"mana":1,"hand":[65536],"queue":[]})", "ERR invalid value: integer `65536`, expected u16 at line 1 column 23"},
      {R"({"mana":1,"hand":[],"queue":[],"last_played":7})",
       R"(ok {"mana":1,"hand":[],"queue":[],"refill_ms":0,"last_played":7,"evo":[],"heroes":[],"champions":[]})"},
  });
  // cycles defaults to 2 when it is omitted, in both map and array form, while an explicit 0 is
  // kept. A refused map as the outer list reports column 0.
  run<std::vector<EvoCounter>>({
      {"[]", "ok []"},
      {R"([{"card":12,"form":80,"plays":1}])", R"(ok [{"card":12,"form":80,"plays":1,"cycles":2}])"},
      {"[[12,80,1]]", R"(ok [{"card":12,"form":80,"plays":1,"cycles":2}])"},
      {"[[12,80,1,0]]", R"(ok [{"card":12,"form":80,"plays":1,"cycles":0}])"},
      {"[[12,80]]", "ERR invalid length 2, expected struct EvoCounter with 4 elements at line 1 column 8"},
      {R"([{"card":12,"plays":1}])", "ERR missing field `form` at line 1 column 22"},
      {R"([{"form":80}])", "ERR missing field `card` at line 1 column 12"},
      {R"([{"card":12,"form":80,"plays":256}])", "ERR invalid value: integer `256`, expected u8 at line 1 column 33"},
      {"[5]", "ERR invalid type: integer `5`, expected struct EvoCounter at line 1 column 2"},
      {"{}", "ERR invalid type: map, expected a sequence at line 1 column 0"},
  });
}

// Of the 19 fields, four are required by key. The array form needs at least six items, so
// deploy_ms and owner must be present there, while five items are refused. source defaults to
// 65535 and is a plain u16, so null is refused. Points and ids given as arrays are written back as
// maps.
TEST(SnapshotRecordRuns, PendingSpawns) {
  const std::string bare =
      R"(ok {"team":"Red","card":4,"level":11,"pos":{"x":1,"y":2},"deploy_ms":null,"owner":null,"source":65535,"stagger_ms":0,"slide_centre":{"x":0,"y":0},"slide_radius":0,"slide_ticks":0,"slide_end":{"x":0,"y":0},"acquire_delay":false,"first_update":false,"facing":null,"summon_x":null,"morph_birth":false,"cloned":false,"action_made":false})";
  run<PendingSpawn>({
      {R"({"team":"Red","card":4,"level":11,"pos":[1,2]})", bare},
      {R"(["Red",4,11,[1,2],null,null])", bare},
      {R"(["Red",4,11,[1,2],null])", "ERR invalid length 5, expected struct PendingSpawn with 19 elements at line 1 column 23"},
      {R"(["Red",4,11,[1,2]])", "ERR invalid length 4, expected struct PendingSpawn with 19 elements at line 1 column 18"},
      {R"({"team":"Red","level":11})", "ERR missing field `card` at line 1 column 25"},
      {R"({"team":"Red","card":4,"level":11,"pos":[1,2],"source":null})", "ERR invalid type: null, expected u16 at line 1 column 59"},
      {R"({"team":"Red","card":4,"level":11,"pos":[1,2],"slide_ticks":256})", "ERR invalid value: integer `256`, expected u8 at line 1 column 63"},
      {R"({"team":"Red","card":65536,"level":11,"pos":[1,2]})", "ERR invalid value: integer `65536`, expected u16 at line 1 column 26"},
      {R"({"team":"Red","card":4,"level":11,"pos":[1,2],"source":0,"owner":[1,0],"facing":[0,256]})",
       R"(ok {"team":"Red","card":4,"level":11,"pos":{"x":1,"y":2},"deploy_ms":null,"owner":{"index":1,"generation":0},"source":0,"stagger_ms":0,"slide_centre":{"x":0,"y":0},"slide_radius":0,"slide_ticks":0,"slide_end":{"x":0,"y":0},"acquire_delay":false,"first_update":false,"facing":{"x":0,"y":256},"summon_x":null,"morph_birth":false,"cloned":false,"action_made":false})"},
      {"7", "ERR invalid type: integer `7`, expected struct PendingSpawn at line 1 column 1"},
  });
}

// Only id and spent are required. recharge_at is u32, so -1 is refused, and uses is u8, so 256 is
// refused.
TEST(SnapshotRecordRuns, HeroEntriesAndRuns) {
  const std::string hero =
      R"(ok {"id":{"index":1,"generation":0},"spent":true,"casting":false,"recharge_at":0,"uses":0,"superseded":false})";
  run<HeroUnit>({
      {R"({"id":[1,0],"spent":true})", hero},
      {"[[1,0],true]", hero},
      {"[[1,0]]", "ERR invalid length 1, expected struct HeroUnit with 6 elements at line 1 column 7"},
      {"{}", "ERR missing field `id` at line 1 column 2"},
      {R"({"id":[1,0],"spent":true,"uses":256})", "ERR invalid value: integer `256`, expected u8 at line 1 column 35"},
      {R"({"id":[1,0],"spent":true,"recharge_at":-1})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 41"},
  });
  // All six fields are required: the five-item array and the map missing stopped are both refused.
  // The signed fields keep their negative values.
  run<QuestRun>({
      {"[[1,0],5,-1,-2,-3,true]",
       R"(ok {"id":{"index":1,"generation":0},"born":5,"filled_ms":-1,"stack":-2,"resets":-3,"stopped":true})"},
      {"[[1,0],5,-1,-2,-3]", "ERR invalid length 5, expected struct QuestRun with 6 elements at line 1 column 18"},
      {R"({"id":[1,0],"born":5,"filled_ms":0,"stack":0,"resets":0})", "ERR missing field `stopped` at line 1 column 56"},
  });
  // A unit phase is written as a bare name, "Poise". It is read from the bare name or from
  // {"Poise":null} only; any other payload is refused. Names are case-sensitive, and the error
  // lists all five alternatives. mark holds the u32 maximum, 4294967295.
  const std::string chain =
      R"(ok {"id":{"index":1,"generation":0},"phase":"Poise","mark":4294967295,"target":null,"hit":[],"left":-1,"aim":null})";
  // A six-item array is accepted, with aim defaulting to null, but five items are refused. A null
  // inside hit is refused because each element must be an EntityId.
  run<ChainRun>({
      {R"({"id":[1,0],"phase":{"Poise":null},"mark":4294967295,"hit":[],"left":-1})", chain},
      {R"([[1,0],"Poise",4294967295,null,[],-1])", chain},
      {R"([[1,0],"Poise",4294967295,null,[]])", "ERR invalid length 5, expected struct ChainRun with 7 elements at line 1 column 34"},
      {R"([[1,0],"Poise",4294967295,null])", "ERR invalid length 4, expected struct ChainRun with 7 elements at line 1 column 31"},
      {R"({"id":[1,0],"hit":[],"left":0})", "ERR missing field `phase` at line 1 column 30"},
      {R"({"id":[1,0],"phase":{"Poise":0}})", "ERR invalid type: integer `0`, expected unit at line 1 column 30"},
      {R"({"id":[1,0],"phase":"poise"})",
       "ERR unknown variant `poise`, expected one of `Seek`, `Aim`, `Dash`, `Landed`, `Poise` at line 1 column 27"},
      {R"({"id":[1,0],"phase":"Seek","mark":-1})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 36"},
      {R"({"id":[1,0],"phase":"Seek","mark":0,"hit":[null]})", "ERR invalid type: null, expected struct EntityId at line 1 column 47"},
  });
  // All twelve array items are needed. A boolean field refuses the integer 1.
  run<ThrowRun>({
      {R"([[1,0],"Blue",3,11,5,null,0,false,[0,0],[0,0],[0,0]])",
       "ERR invalid length 11, expected struct ThrowRun with 12 elements at line 1 column 52"},
      {R"({"hero":[1,0],"card":3,"level":1,"seek_at":5,"appear_at":0,"flying":false,"pos":[0,0],"aim":[0,0],"frac":[0,0]})",
       "ERR missing field `team` at line 1 column 111"},
      {R"({"hero":[1,0],"team":"Blue","card":3,"level":1,"seek_at":5,"appear_at":0,"flying":1})",
       "ERR invalid type: integer `1`, expected a boolean at line 1 column 83"},
  });
  // began and target default to null when they are left out of a map. A given began must fit u32.
  run<SpinRun>({
      {R"({"id":[1,0],"fired":1,"pending":false,"chaining":false,"reached":[],"left":-3,"blows":0})",
       R"(ok {"id":{"index":1,"generation":0},"fired":1,"pending":false,"began":null,"chaining":false,"target":null,"reached":[],"left":-3,"blows":0})"},
      {"[[1,0],1,false,null,false]", "ERR invalid length 5, expected struct SpinRun with 9 elements at line 1 column 26"},
      {R"({"id":[1,0],"began":-1})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 22"},
  });
  // land_at is optional in a map but must appear in the three-item array.
  run<FallRun>({
      {R"({"id":[1,0],"card":65535})", R"(ok {"id":{"index":1,"generation":0},"card":65535,"land_at":null})"},
      {"[[1,0],3]", "ERR invalid length 2, expected struct FallRun with 3 elements at line 1 column 9"},
      {"[[1,0],65536,null]", "ERR invalid value: integer `65536`, expected u16 at line 1 column 12"},
  });
  // ground is required; the error column falls at the map's end.
  run<LiftRun>({{R"({"id":[1,0],"fired":2})", "ERR missing field `ground` at line 1 column 22"}});
}

TEST(SnapshotRecordRuns, SavedPathGrid) {
  // Wrapped in optional, null reads as empty. An Occluder reads from [x,y,r] or from a map in any
  // key order, with unknown keys ("z", "other") dropped, and is always written as x, y, r. epochs
  // must hold exactly two u32 values.
  run<std::optional<GridSaved>>({
      {"null", "ok null"},
      {R"({"epochs":[1,2]})", R"(ok {"epochs":[1,2],"cur":null,"prev":null})"},
      {R"({"epochs":[1,2],"cur":[],"prev":null,"other":5})", R"(ok {"epochs":[1,2],"cur":[],"prev":null})"},
      {R"([[1,2],null,null])", R"(ok {"epochs":[1,2],"cur":null,"prev":null})"},
      {R"([[1,2],null])", "ERR invalid length 2, expected struct GridSaved with 3 elements at line 1 column 12"},
      {R"({"cur":[]})", "ERR missing field `epochs` at line 1 column 10"},
      {R"({"epochs":[1]})", "ERR invalid length 1, expected an array of length 2 at line 1 column 13"},
      {R"({"epochs":[-1,0]})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {R"({"epochs":[4294967295,4294967295],"cur":[[1,2,3],{"r":3,"y":2,"x":1,"z":4},{"x":-1,"y":-2,"r":-3}]})",
       R"(ok {"epochs":[4294967295,4294967295],"cur":[{"x":1,"y":2,"r":3},{"x":1,"y":2,"r":3},{"x":-1,"y":-2,"r":-3}],"prev":null})"},
      {R"({"epochs":[1,2],"cur":[{"x":1,"y":2}]})", "ERR missing field `r` at line 1 column 36"},
      {R"({"epochs":[1,2],"cur":{}})", "ERR invalid type: map, expected a sequence at line 1 column 22"},
      {R"({"epochs":[1,2],"cur":[7]})", "ERR invalid type: integer `7`, expected struct Occluder at line 1 column 24"},
      {R"({"epochs":[1,2],"cur":[[1,2]]})", "ERR invalid length 2, expected struct Occluder with 3 elements at line 1 column 28"},
      {"5", "ERR invalid type: integer `5`, expected struct GridSaved at line 1 column 1"},
  });
}

}  // namespace snapshot_record_runs_test
}  // namespace kobrant
