// Shots in flight with their optional parts, and the damage waiting for the Resolve phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapshot_record_support.hpp"

namespace kobrant {
namespace snapshot_record_projectile_test {

using namespace snapshot_record_support;

// The eleven fields every saved shot holds.
const std::string kFirst = R"("Blue",[1,2],[3,0],[4,5],100,50,35,0,true,false,[0,0])";
// This is the printout of a shot given only its first eleven fields: every later field comes out
// false, null or 0.
const std::string kShot =
    R"(ok {"team":"Blue","pos":{"x":1,"y":2},"target":{"index":3,"generation":0},"aim":{"x":4,"y":5},"speed":100,"damage":50,"crown_pct":35,"splash":0,"hits_air":true,"hits_ground":false,"frac":{"x":0,"y":0},"fresh":false,"buff":null,"pulse":0,"firer_card":null,"firer":null,"deflected":false,"straight":null,"hook":null,"carrier":null,"fixed":false,"release":null,"buff_first":false,"src_level":0,"enchant":null,"bonus":0,"bonus_crown":0,"trail":null,"chain":null,"bounce":null})";

// A shot has thirty fields, of which the eleven in kFirst are required. The object form, the bare
// eleven-element array and an array that spells out all nineteen defaults all print the same. A
// thirty-first element fails, and ten elements fail for length.
TEST(SnapshotRecordProjectile, ShotsAndTheirDefaults) {
  const std::string object =
      R"({"team":"Blue","pos":[1,2],"target":[3,0],"aim":[4,5],"speed":100,"damage":50,"crown_pct":35,"splash":0,"hits_air":true,"hits_ground":false,"frac":[0,0]})";
  // The truncated object drops ,"frac" and everything after it, then closes the brace, so frac is
  // found missing at column 140. "Team" is a different key, so team is missing. In the long array,
  // positions twelve to twenty-two are fresh, buff, pulse, firer_card, firer, deflected, straight,
  // hook, carrier, fixed and release. Here buff reads as a BuffApply object, release as a
  // two-element pair such as [4,-3], and fresh refuses null because it is a plain boolean.
  run<Projectile>({
      {object, kShot},
      {"[" + kFirst + "]", kShot},
      {"[" + kFirst + ",false,null,0,null,null,false,null,null,null,false,null,false,0,null,0,0,null,null,null]", kShot},
      {"[" + kFirst + ",false,null,0,null,null,false,null,null,null,false,null,false,0,null,0,0,null,null,null,1]",
       "ERR trailing characters at line 1 column 143", "ERR invalid length 31, expected fewer elements in array"},
      {R"(["Blue",[1,2],[3,0],[4,5],100,50,35,0,true,false])",
       "ERR invalid length 10, expected struct Projectile with 30 elements at line 1 column 49"},
      {object.substr(0, object.find(R"(,"frac")")) + "}", "ERR missing field `frac` at line 1 column 140"},
      {R"({"Team":"Blue"})", "ERR missing field `team` at line 1 column 15"},
      {"[" + kFirst + R"(,false,{"buff":1,"time_ms":500},0,65535,[7,0],true,null,null,null,true,[4,-3]])",
       R"(ok {"team":"Blue","pos":{"x":1,"y":2},"target":{"index":3,"generation":0},"aim":{"x":4,"y":5},"speed":100,"damage":50,"crown_pct":35,"splash":0,"hits_air":true,"hits_ground":false,"frac":{"x":0,"y":0},"fresh":false,"buff":{"buff":1,"time_ms":500},"pulse":0,"firer_card":65535,"firer":{"index":7,"generation":0},"deflected":true,"straight":null,"hook":null,"carrier":null,"fixed":true,"release":[4,-3],"buff_first":false,"src_level":0,"enchant":null,"bonus":0,"bonus_crown":0,"trail":null,"chain":null,"bounce":null})"},
      {"[" + kFirst + ",false,[1]]", "ERR invalid length 1, expected struct BuffApply with 2 elements at line 1 column 64"},
      {"[" + kFirst + ",false,null,0,null,null,false,null,null,null,false,[4]]",
       "ERR invalid length 1, expected a tuple of size 2 at line 1 column 108"},
      {"[" + kFirst + ",null]", "ERR invalid type: null, expected a boolean at line 1 column 59"},
      {R"("shot")", "ERR invalid type: string \"shot\", expected struct Projectile at line 1 column 6"},
  });
}

// Straight needs its first ten fields, so ten array elements pass and nine fail, while stop_on_hit
// and thrower default to false and null; push and hold take negative values. Two thrower keys fail
// in the text reading, but the kept value keeps one and then finds origin missing.
TEST(SnapshotRecordProjectile, Parts) {
  run<Straight>({
      {R"({"origin":[0,0],"reach":1,"push":-1,"push_all":true,"only_enemies":false,"hold":-2,"period":0,"start":0,"t":0,"hit":[]})",
       R"(ok {"origin":{"x":0,"y":0},"reach":1,"push":-1,"push_all":true,"only_enemies":false,"hold":-2,"period":0,"start":0,"t":0,"hit":[],"stop_on_hit":false,"thrower":null})"},
      {"[[0,0],1,2,true,false,3,4,5,6,[]]",
       R"(ok {"origin":{"x":0,"y":0},"reach":1,"push":2,"push_all":true,"only_enemies":false,"hold":3,"period":4,"start":5,"t":6,"hit":[],"stop_on_hit":false,"thrower":null})"},
      {"[[0,0],1,2,true,false,3,4,5,6]", "ERR invalid length 9, expected struct Straight with 12 elements at line 1 column 30"},
      {R"({"origin":[0,0],"reach":1,"push":0,"only_enemies":false,"period":0,"start":0,"t":0,"hit":[]})",
       "ERR missing field `push_all` at line 1 column 92"},
      {"{}", "ERR missing field `origin` at line 1 column 2"},
      {R"({"origin":[0,0],"reach":1,"push":0,"push_all":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 47"},
      {R"({"thrower":null,"thrower":null})", "ERR duplicate field `thrower` at line 1 column 25", "ERR missing field `origin`"},
  });
  // Carrier needs from, card and damage, so two elements fail; both bonus fields default to 0.
  run<Carrier>({
      {R"({"from":[0,0],"card":3,"damage":9})", R"(ok {"from":{"x":0,"y":0},"card":3,"damage":9,"bonus":0,"bonus_crown":0})"},
      {"[[0,0],3,9]", R"(ok {"from":{"x":0,"y":0},"card":3,"damage":9,"bonus":0,"bonus_crown":0})"},
      {"[[0,0],3]", "ERR invalid length 2, expected struct Carrier with 5 elements at line 1 column 9"},
  });
  // ChainHop needs left, radius and hit, while wait defaults to 0 and evo to null. evo reads as
  // the two-element EvoHop [n, shot]; left is u8 and n is u16.
  run<ChainHop>({
      {R"({"left":2,"radius":9000,"hit":[]})", R"(ok {"left":2,"radius":9000,"hit":[],"wait":0,"evo":null})"},
      {R"({"left":2,"radius":9000,"hit":[],"evo":null})", R"(ok {"left":2,"radius":9000,"hit":[],"wait":0,"evo":null})"},
      {R"([2,9000,[],1,[3,7]])", R"(ok {"left":2,"radius":9000,"hit":[],"wait":1,"evo":{"n":3,"shot":7}})"},
      {R"({"left":256,"radius":9000,"hit":[]})", "ERR invalid value: integer `256`, expected u8 at line 1 column 11"},
      {R"([2,9000,[],1,[3]])", "ERR invalid length 1, expected struct EvoHop with 2 elements at line 1 column 16"},
      {R"([2,9000,[],1,[65536,0]])", "ERR invalid value: integer `65536`, expected u16 at line 1 column 19"},
  });
  // range must be present, and hit defaults to an empty list.
  run<BounceHop>({
      {R"({"left":1,"range":5,"from":[0,0]})", R"(ok {"left":1,"range":5,"from":{"x":0,"y":0},"hit":[]})"},
      {R"({"left":1})", "ERR missing field `range` at line 1 column 10"},
  });
  // All four SpearTrail fields are required, and the array form holds exactly four.
  run<SpearTrail>({
      {"[1,2,3,4]", R"(ok {"card":1,"level":2,"steps":3,"next":4})"},
      {"[1,2,3]", "ERR invalid length 3, expected struct SpearTrail with 4 elements at line 1 column 7"},
      {"[1,2,3,4,5]", "ERR trailing characters at line 1 column 10", "ERR invalid length 5, expected fewer elements in array"},
      {"{}", "ERR missing field `card` at line 1 column 2"},
      {"5", "ERR invalid type: integer `5`, expected struct SpearTrail at line 1 column 1"},
  });
}

// A Hit needs target and amount, which may be negative; ignores_hide and own default to false. The
// array [[2,0],0,true] sets ignores_hide through its third element. The one-field DamageBuffer
// reads as [[...]], so [] fails for length and a second element trails. Duplicate hits keep the
// last in the kept value, and own alone does not stand in for target.
TEST(SnapshotRecordProjectile, DamageHits) {
  run<DamageBuffer>({
      {R"({"hits":[{"target":[1,0],"amount":-5},[[2,0],0,true]]})",
       R"(ok {"hits":[{"target":{"index":1,"generation":0},"amount":-5,"ignores_hide":false,"own":false},{"target":{"index":2,"generation":0},"amount":0,"ignores_hide":true,"own":false}]})"},
      {"[[]]", R"(ok {"hits":[]})"},
      {"[]", "ERR invalid length 0, expected struct DamageBuffer with 1 element at line 1 column 2"},
      {"[[],[]]", "ERR trailing characters at line 1 column 5", "ERR invalid length 2, expected fewer elements in array"},
      {R"({"other":1})", "ERR missing field `hits` at line 1 column 11"},
      {R"({"hits":[],"hits":[]})", "ERR duplicate field `hits` at line 1 column 17", R"(ok {"hits":[]})"},
      {R"({"hits":[{"note":[],"own":true}]})", "ERR missing field `target` at line 1 column 31"},
      {R"({"hits":[[[1,0]]]})", "ERR invalid length 1, expected struct Hit with 4 elements at line 1 column 16"},
      {R"({"hits":[5]})", "ERR invalid type: integer `5`, expected struct Hit at line 1 column 10"},
      {"null", "ERR invalid type: null, expected struct DamageBuffer at line 1 column 4"},
  });
}

}  // namespace snapshot_record_projectile_test
}  // namespace kobrant
