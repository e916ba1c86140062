// The mechanic boards: the evolution board, the hero board, the slap and taunt boards, and the
// run records they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapshot_record_support.hpp"

namespace kobrant {
namespace snapshot_record_board_test {

using namespace snapshot_record_support;

// Counts the keys of the top-level JSON object in text; the text must parse and be an object, so
// it is only used on what json::to_text wrote.
std::size_t keys_of(const std::string& text) {
  return json::parse(text).value().as_object()->size();
}

TEST(SnapshotRecordBoard, EvolutionBoard) {
  const EvoBoard fresh;
  const std::string written = json::to_text(fresh);
  // A fresh board writes 26 keys while its array form names 28 elements, so two fields are left
  // out of the written object while they hold nothing.
  EXPECT_EQ(keys_of(written), 26u);
  // rfind with start 0 is a starts-with test: it pins the first five keys in their written order,
  // with next_group as a plain number.
  EXPECT_EQ(written.rfind(R"({"members":[],"hits":[],"next_group":0,"snipers":[],"spears":[],)", 0), 0u);
  // The last 12 characters are the comma, the rings key, its empty list and the closing brace, so
  // rings is the last key a fresh board writes.
  EXPECT_EQ(written.substr(written.size() - 12), R"(,"rings":[]})");
  EvoBoard snipe;
  snipe.snipe_last.push_back({EntityId{1, 0}, EntityId{2, 0}});
  const std::string with_snipe = json::to_text(snipe);
  // One snipe_last entry adds exactly one key, 26 + 1 = 27, and it is written after rings, so it
  // is one of the two fields left out while empty.
  EXPECT_EQ(keys_of(with_snipe), 27u);
  EXPECT_NE(with_snipe.find(R"("rings":[],"snipe_last":[[)"), std::string::npos);
  // The text that includes the otherwise omitted field must still read back equal to the board.
  EXPECT_EQ(json::from_text<EvoBoard>(with_snipe).value(), snipe);

  // Every accepted empty input is expected to come back as the fresh board's text, prefixed by "ok
  // ".
  const std::string empty = "ok " + written;
  // The object form needs only the first four keys, and the array form may stop after its fourth
  // element, but three elements are refused against the full 28. A key the board lacks, such as
  // note, is skipped, yet a known list given as null is refused. Where a case lists a second
  // outcome, it is the one expected from the parsed-value reader: here the text reader reports
  // trailing characters and the other reports the length of 3. Role names must match exactly,
  // capitals included.
  run<EvoBoard>({
      {R"({"members":[],"hits":[],"next_group":0,"snipers":[]})", empty},
      {"[[],[],0,[]]", empty},
      {"[[],[],0]", "ERR invalid length 3, expected struct EvoBoard with 28 elements at line 1 column 9"},
      {R"({"members":[],"hits":[],"next_group":0})", "ERR missing field `snipers` at line 1 column 39"},
      {R"({"members":[],"next_group":0})", "ERR missing field `hits` at line 1 column 29"},
      {R"({"members":[],"hits":[],"next_group":0,"snipers":[],"note":{"a":[]},"rams":null})",
       "ERR invalid type: null, expected a sequence at line 1 column 79"},
      {R"({"members":[],"hits":[],"next_group":4294967296,"snipers":[]})",
       "ERR invalid value: integer `4294967296`, expected u32 at line 1 column 47"},
      {R"({"members":[[[1,0],-1]],"hits":[],"next_group":0,"snipers":[]})",
       "ERR invalid value: integer `-1`, expected u32 at line 1 column 21"},
      {R"({"members":[],"hits":[[3]],"next_group":0,"snipers":[]})",
       "ERR invalid length 1, expected a tuple of size 2 at line 1 column 25"},
      {R"({"members":[],"hits":[[3,7,1]],"next_group":0,"snipers":[]})", "ERR trailing characters at line 1 column 28",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"members":[],"hits":[],"next_group":0,"snipers":[[[1,0],2]]})",
       "ERR invalid length 2, expected a tuple of size 3 at line 1 column 59"},
      {R"({"members":[],"hits":[],"next_group":0,"snipers":[],"armies":[[[1,0],3,"general"]]})",
       "ERR unknown variant `general`, expected one of `Soldier`, `General`, `Spectral` at line 1 column 80"},
      {"null", "ERR invalid type: null, expected struct EvoBoard at line 1 column 4"},
  });
  EvoBoard some;
  // Sniper and spear entries are written as plain arrays, an empty optional as null; the sniper
  // tuple with 255 and null is checked below.
  some.snipers.push_back({EntityId{1, 0}, 255, std::nullopt});
  some.spears.push_back({EntityId{2, 0}, -7});
  // Army members, unlike the tuples above, are written as objects with named keys and the role by
  // its variant name.
  some.armies.push_back(ArmyMember{{3, 0}, 1, ArmyRole::General});
  // A default FurnaceRun shows what unset fields write, ending in hold_until 0 and two empty
  // lists.
  some.furnaces.push_back(FurnaceRun{});
  const std::string text = json::to_text(some);
  EXPECT_NE(text.find(R"("snipers":[[{"index":1,"generation":0},255,null]])"), std::string::npos);
  EXPECT_NE(text.find(R"("armies":[{"id":{"index":3,"generation":0},"group":1,"role":"General"}])"), std::string::npos);
  EXPECT_NE(text.find(R"("hold_until":0,"launches":[],"landings":[]})"), std::string::npos);
  // Reads through from_value, the parsed-value path, rather than from_text as used above.
  EXPECT_EQ(json::from_value<EvoBoard>(json::parse(text).value()).value(), some);
}

TEST(SnapshotRecordBoard, EvolutionRuns) {
  // In the array form, points such as [0,0] are read as Vec2 and written back as x and y objects;
  // launches are (number, boolean) pairs and landings are (number, point) pairs.
  const std::string furnace =
      R"([[1,0],"Blue",3,11,5,[0,0],false,0,true,9,false,true,12,[[10,true]],[[20,[9000,27000]]]])";
  // All 15 elements are required, so 14 are refused. A launch flag of 1 is refused because only
  // true or false is a boolean, and a landing with its point first fails on the number expected
  // there.
  run<FurnaceRun>({
      {furnace,
       R"(ok {"id":{"index":1,"generation":0},"team":"Blue","card":3,"level":11,"seq":5,"at":{"x":0,"y":0},"attacking":false,"moving":0,"quick":true,"next":9,"first":false,"right":true,"hold_until":12,"launches":[[10,true]],"landings":[[20,{"x":9000,"y":27000}]]})"},
      {R"([[1,0],"Blue",3,11,5,[0,0],false,0,true,9,false,true,12,[]])",
       "ERR invalid length 14, expected struct FurnaceRun with 15 elements at line 1 column 59"},
      {R"([[1,0],"Blue",3,11,5,[0,0],false,0,true,9,false,true,12,[[10,1]],[]])",
       "ERR invalid type: integer `1`, expected a boolean at line 1 column 62"},
      {R"([[1,0],"Blue",3,11,5,[0,0],false,0,true,9,false,true,12,[],[[[9000,27000],20]]])",
       "ERR invalid type: sequence, expected u32 at line 1 column 61"},
      {R"([[1,0],"Blue",3,11,5,[0,0],false,0,true,9,false,true,12,[],[[20,[0,0],1]]])",
       "ERR trailing characters at line 1 column 71", "ERR invalid length 3, expected fewer elements in array"},
      {R"({"team":"Blue"})", "ERR missing field `id` at line 1 column 15"},
  });
  // The object form may leave out captive, which reads as null, but the array form must carry all
  // six elements; five are refused.
  run<CageRun>({
      {R"({"cage":[1,0],"grab":0,"d0":0,"from":[0,0],"free_at":0})",
       R"(ok {"cage":{"index":1,"generation":0},"captive":null,"grab":0,"d0":0,"from":{"x":0,"y":0},"free_at":0})"},
      {"[[1,0],null,0,0,[0,0],0]",
       R"(ok {"cage":{"index":1,"generation":0},"captive":null,"grab":0,"d0":0,"from":{"x":0,"y":0},"free_at":0})"},
      {"[[1,0],null,0,0,[0,0]]", "ERR invalid length 5, expected struct CageRun with 6 elements at line 1 column 22"},
      {"[[1,0]]", "ERR invalid length 1, expected struct CageRun with 6 elements at line 1 column 7"},
      {R"({"cage":[1,0],"d0":0,"free_at":0})", "ERR missing field `grab` at line 1 column 33"},
  });
  // The same holds here: target may be left out of the object, yet a four-element array is
  // refused.
  run<NetRun>({
      {R"({"id":[1,0],"ready_at":3,"since":0,"throw_at":0})",
       R"(ok {"id":{"index":1,"generation":0},"ready_at":3,"target":null,"since":0,"throw_at":0})"},
      {"[[1,0],3,null,0]", "ERR invalid length 4, expected struct NetRun with 5 elements at line 1 column 16"},
      {R"({"id":[1,0]})", "ERR missing field `ready_at` at line 1 column 12"},
  });
  // The fifth field refuses -4 as u32, while the -2 before it sits in a field that accepts
  // negatives.
  run<UppercutRun>({{"[[1,0],1,-2,3,4]", "ERR invalid length 5, expected struct UppercutRun with 6 elements at line 1 column 16"},
                    {"[[1,0],1,-2,3,-4,null]", "ERR invalid value: integer `-4`, expected u32 at line 1 column 16"}});
  run<RageGhostRun>({
      {R"({"card":1,"level":1,"made":0,"last_in":0})", "ERR missing field `team` at line 1 column 41"},
      {R"(["Red",1,1,[0,0],0,null])", "ERR invalid length 6, expected struct RageGhostRun with 7 elements at line 1 column 24"},
  });
  // The fifth field is a u8, so 256 is refused; the accepted case shows the five values written
  // back by name.
  run<DrillRun>({{"[[1,0],255,0,0,256]", "ERR invalid value: integer `256`, expected u8 at line 1 column 18"},
                 {"[[1,0],2,7,9,1]", R"(ok {"id":{"index":1,"generation":0},"next":2,"under_at":7,"wave_at":9,"wave":1})"}});
  // armed_at may be left out of the object, and a quoted "no" is not read as a boolean.
  run<RamState>({
      {R"({"id":[1,0],"struck":[],"recoil":false})",
       R"(ok {"id":{"index":1,"generation":0},"armed_at":null,"struck":[],"recoil":false})"},
      {"[[1,0],null,[]]", "ERR invalid length 3, expected struct RamState with 4 elements at line 1 column 15"},
      {R"({"id":[1,0],"struck":[],"recoil":"no"})", "ERR invalid type: string \"no\", expected a boolean at line 1 column 37"},
  });
  run<WindState>({{R"({"id":[1,0],"team":"Red","at":[0,0],"life_ms":-1})", "ERR missing field `card` at line 1 column 49"}});
  // level takes -2 and stacks takes 4294967295; the hits list is required in both forms and may
  // not be null, while until may be.
  run<PoisonRun>({
      {R"([[1,0],"Red",1,-2,4294967295,0,null,[{"pick_at":1,"due":2,"damage":-3,"pos":[0,0],"victims":[]}]])",
       R"(ok {"target":{"index":1,"generation":0},"team":"Red","card":1,"level":-2,"stacks":4294967295,"next_spawn":0,"until":null,"hits":[{"pick_at":1,"due":2,"damage":-3,"pos":{"x":0,"y":0},"victims":[]}]})"},
      {R"([[1,0],"Red",1,-2,4294967295,0,null])", "ERR invalid length 7, expected struct PoisonRun with 8 elements at line 1 column 36"},
      {R"([[1,0],"Red",1,-2,4294967295,0])", "ERR invalid length 6, expected struct PoisonRun with 8 elements at line 1 column 31"},
      {R"({"target":[1,0],"card":1,"level":0,"stacks":1,"next_spawn":0})", "ERR missing field `team` at line 1 column 61"},
      {R"([[1,0],"Red",1,-2,1,0,null,null])", "ERR invalid type: null, expected a sequence at line 1 column 31"},
  });
}

TEST(SnapshotRecordBoard, HeroBoard) {
  // A fresh hero board writes only runs and strikes; the other lists are left out while empty.
  EXPECT_EQ(json::to_text(WarpBoard{}), R"({"runs":[],"strikes":[]})");
  WarpBoard flag;
  // One flag play makes flag_plays appear, written as a three-element tuple with the team by name.
  flag.flag_plays.push_back({Team::Red, 65535, 4294967295u});
  EXPECT_EQ(json::to_text(flag), R"({"runs":[],"strikes":[],"flag_plays":[["Red",65535,4294967295]]})");
  const std::string empty = R"(ok {"runs":[],"strikes":[]})";
  // The array form may end after its second element but not before it, and all 15 empty lists also
  // read as a fresh board. A repeated magic key is refused by the text reader, while the second
  // outcome reads the empty board. A flag play needs its team as a string or map, not 1.
  run<WarpBoard>({
      {R"({"runs":[],"strikes":[]})", empty},
      {"[[],[]]", empty},
      {"[]", "ERR invalid length 0, expected struct WarpBoard with 15 elements at line 1 column 2"},
      {"[[]]", "ERR invalid length 1, expected struct WarpBoard with 15 elements at line 1 column 4"},
      {"[[],[],[],[],[],[],[],[],[],[],[],[],[],[],[]]", empty},
      {"{}", "ERR missing field `runs` at line 1 column 2"},
      {R"({"runs":[]})", "ERR missing field `strikes` at line 1 column 11"},
      {R"({"runs":[],"strikes":[],"magic":[],"magic":[]})", "ERR duplicate field `magic` at line 1 column 42", empty},
      {R"({"runs":[],"strikes":[],"tombs":null})", "ERR invalid type: null, expected a sequence at line 1 column 36"},
      {R"({"runs":[],"strikes":[],"flag_plays":[["Red",1]]})", "ERR invalid length 2, expected a tuple of size 3 at line 1 column 47"},
      {R"({"runs":[],"strikes":[],"flag_plays":[{}]})", "ERR invalid type: map, expected a tuple of size 3 at line 1 column 38"},
      {R"({"runs":[],"strikes":[],"flag_plays":[[1,1,1]]})", "ERR expected value at line 1 column 40",
       "ERR invalid type: integer `1`, expected string or map"},
  });
  // crown_from may be null in the object, but the array must carry all three elements.
  run<StrikeRun>({
      {R"({"id":[1,0],"until":5,"crown_from":null})", R"(ok {"id":{"index":1,"generation":0},"until":5,"crown_from":null})"},
      {"[[1,0],5]", "ERR invalid length 2, expected struct StrikeRun with 3 elements at line 1 column 9"},
      {R"({"crown_from":1})", "ERR missing field `id` at line 1 column 16"},
  });
  // This is the expected rewrite for the first two inputs below: mount and mount_due read as null
  // when left out.
  const std::string dismount =
      R"(ok {"id":{"index":1,"generation":0},"team":"Blue","card":2,"made":3,"at":{"x":0,"y":0},"mount":null,"mount_due":null})";
  // The array may stop after mount, at six elements, but not at five; mount_due, when given, must
  // be a boolean.
  run<DismountRun>({
      {R"({"id":[1,0],"team":"Blue","card":2,"made":3,"at":[0,0]})", dismount},
      {R"([[1,0],"Blue",2,3,[0,0],null])", dismount},
      {R"([[1,0],"Blue",2,3,[0,0]])", "ERR invalid length 5, expected struct DismountRun with 7 elements at line 1 column 24"},
      {R"([[1,0],"Blue",2,3,[0,0],null,true])",
       R"(ok {"id":{"index":1,"generation":0},"team":"Blue","card":2,"made":3,"at":{"x":0,"y":0},"mount":null,"mount_due":true})"},
      {R"([[1,0],"Blue",2,3,[0,0],null,0])", "ERR invalid type: integer `0`, expected a boolean at line 1 column 30"},
  });
  // Seven elements are refused, and in the object form reset is required.
  run<TombRun>({
      {R"(["Red",1,[1,0],[2,0],3,null,null])", "ERR invalid length 7, expected struct TombRun with 8 elements at line 1 column 33"},
      {R"({"team":"Red","form":1,"tomb":[1,0],"monster":[2,0],"made":3})", "ERR missing field `reset` at line 1 column 61"},
  });
  run<RerollRun>({{"[[1,0],1,2,3]", "ERR invalid length 4, expected struct RerollRun with 5 elements at line 1 column 13"}});
  run<GuardRun>({{R"({"card":1,"level":1,"made":0,"from":[0,0],"born":0})", "ERR missing field `team` at line 1 column 51"}});
  // level, count and done take negatives; order holds u8 values, so 255 passes and 256 is refused.
  run<SoulRun>({
      {R"([[1,0],"Red",1,-1,0,[0,0],-2,-3,[255,0]])",
       R"(ok {"id":{"index":1,"generation":0},"team":"Red","card":1,"level":-1,"made":0,"at":{"x":0,"y":0},"count":-2,"done":-3,"order":[255,0]})"},
      {R"([[1,0],"Red",1,-1,0,[0,0],-2,-3,[256]])", "ERR invalid value: integer `256`, expected u8 at line 1 column 36"},
  });
  run<SoulKing>({{"[[1,0],4]", R"(ok {"id":{"index":1,"generation":0},"souls":4})"},
                 {"[[1,0]]", "ERR invalid length 1, expected struct SoulKing with 2 elements at line 1 column 7"}});
  // The sixth element is a boolean, so the five-element form is refused and so is 1 in that place.
  run<WarpRun>({{"[[1,0],[2,0],3,-343,0]", "ERR invalid length 5, expected struct WarpRun with 6 elements at line 1 column 22"},
                {"[[1,0],[2,0],3,-343,0,1]", "ERR invalid type: integer `1`, expected a boolean at line 1 column 23"}});
  run<LaneRun>({{"[[1,0]]", "ERR invalid length 1, expected struct LaneRun with 2 elements at line 1 column 7"}});
  // grace_ms is required, and the second element is a u8.
  run<RampRun>({{R"({"id":[1,0],"count":255})", "ERR missing field `grace_ms` at line 1 column 24"},
                {"[[1,0],256,0,[0,0]]", "ERR invalid value: integer `256`, expected u8 at line 1 column 10"}});
  run<FlagRun>({{"[[1,0],1,0]", "ERR invalid length 3, expected struct FlagRun with 4 elements at line 1 column 11"}});
}

TEST(SnapshotRecordBoard, SlapAndTauntBoards) {
  // Empty boards still write every key: SlapBoard writes only runs, TauntBoard writes areas and
  // taunted.
  EXPECT_EQ(json::to_text(SlapBoard{}), R"({"runs":[]})");
  EXPECT_EQ(json::to_text(TauntBoard{}), R"({"areas":[],"taunted":[]})");
  // The one-field board refuses a second array element. A repeated runs key is refused by the text
  // reader even with another key between the copies, while the second outcome reads it. Slap runs
  // are read as six-element arrays and written as objects, with phase a u8.
  run<SlapBoard>({
      {"[[]]", R"(ok {"runs":[]})"},
      {"[]", "ERR invalid length 0, expected struct SlapBoard with 1 element at line 1 column 2"},
      {"[[],[]]", "ERR trailing characters at line 1 column 5", "ERR invalid length 2, expected fewer elements in array"},
      {"{}", "ERR missing field `runs` at line 1 column 2"},
      {R"({"runs":[],"note":1,"runs":[]})", "ERR duplicate field `runs` at line 1 column 26", R"(ok {"runs":[]})"},
      {R"("none")", "ERR invalid type: string \"none\", expected struct SlapBoard at line 1 column 6"},
      {R"({"runs":[[[1,0],3,null,5,-1,[]]]})",
       R"(ok {"runs":[{"id":{"index":1,"generation":0},"phase":3,"target":null,"mark":5,"dir":-1,"tried":[]}]})"},
      {R"({"runs":[[[1,0],256,null,5,-1,[]]]})", "ERR invalid value: integer `256`, expected u8 at line 1 column 19"},
      {R"({"runs":[[[1,0],3]]})", "ERR invalid length 2, expected struct SlapRun with 6 elements at line 1 column 18"},
  });
  // Both fields are required in both forms; an area cell reads as an id, a number and a list of
  // ids, and a taunted entry without by is refused.
  run<TauntBoard>({
      {"[[],[]]", R"(ok {"areas":[],"taunted":[]})"},
      {"[[]]", "ERR invalid length 1, expected struct TauntBoard with 2 elements at line 1 column 4"},
      {"{}", "ERR missing field `areas` at line 1 column 2"},
      {R"({"areas":[]})", "ERR missing field `taunted` at line 1 column 12"},
      {"0", "ERR invalid type: integer `0`, expected struct TauntBoard at line 1 column 1"},
      {R"({"areas":[[[1,0],120,[[2,0],[3,0]]]],"taunted":[{"victim":[2,0]}]})", "ERR missing field `by` at line 1 column 64"},
  });
}

}  // namespace snapshot_record_board_test
}  // namespace kobrant
