// The enums whose variants carry data: spell motions, knocks, command kinds and scheduled
// actions, with the records around them (spells, the effect buffer, commands, scheduled entries).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapshot_record_support.hpp"

namespace kobrant {
namespace snapshot_record_motion_test {

using namespace snapshot_record_support;

// SpellMotion has ten variants, in the order the unknown-variant message lists them, matched
// exactly, so "Meteor" and lower-case "flight" both fail. Most carry struct bodies, read from an
// object in which unknown keys such as "extra" are skipped. The text reader also takes a
// positional array, but the kept-value reading refuses any array for a struct variant, hence the
// third strings. Pulsing instead wraps the struct Pulse, so a bare "Pulsing" is reported as a
// newtype variant and its array [pos, life_ms, next_ms] works in both readings.
TEST(SnapshotRecordMotion, SpellMotions) {
  const std::string area = R"(ok {"Area":{"pos":{"x":100,"y":200}}})";
  // Field ranges follow the declared widths: k in Strikes is u8, so 256 and even 1.0 fail, and
  // born in Scheduled is u32, so -5 fails while 4294967295 is accepted. Rolling's hit is a list
  // rather than optional, so null is refused. CaptureRoll captives read as {id, d0, joined} or
  // [id, d0, joined], with joined a boolean that must be present. A map with two variant keys
  // fails at the comma ending the first, column 21.
  run<SpellMotion>({
      {R"({"Area":{"pos":{"x":100,"y":200}}})", area},
      {R"({"Area":{"pos":{"x":100,"y":200},"extra":1}})", area},
      {R"({"Area":[{"x":100,"y":200}]})", area, "ERR invalid type: sequence, expected struct variant"},
      {R"({"Area":[]})", "ERR invalid length 0, expected struct variant SpellMotion::Area with 1 element at line 1 column 10",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Area":null})", "ERR invalid type: null, expected struct variant SpellMotion::Area at line 1 column 12",
       "ERR invalid type: null, expected struct variant"},
      {R"("Area")", "ERR invalid type: unit variant, expected struct variant at line 1 column 6"},
      {R"("Pulsing")", "ERR invalid type: unit variant, expected newtype variant at line 1 column 9"},
      {R"("Meteor")",
       "ERR unknown variant `Meteor`, expected one of `Flight`, `Airborne`, `Rolling`, `CaptureRoll`, `Area`, `Pulsing`, "
       "`Fuse`, `Strikes`, `Scheduled`, `Attached` at line 1 column 8"},
      {R"({"flight":{}})",
       "ERR unknown variant `flight`, expected one of `Flight`, `Airborne`, `Rolling`, `CaptureRoll`, `Area`, `Pulsing`, "
       "`Fuse`, `Strikes`, `Scheduled`, `Attached` at line 1 column 9"},
      {R"({"Pulsing":[{"x":0,"y":0},4000,0]})", R"(ok {"Pulsing":{"pos":{"x":0,"y":0},"life_ms":4000,"next_ms":0}})"},
      {R"({"Pulsing":{"pos":[0,0],"life_ms":4000,"next_ms":0}})",
       R"(ok {"Pulsing":{"pos":{"x":0,"y":0},"life_ms":4000,"next_ms":0}})"},
      {R"({"Pulsing":[{"x":0,"y":0},4000]})", "ERR invalid length 2, expected struct Pulse with 3 elements at line 1 column 31"},
      {R"({"Pulsing":[{"x":0,"y":0},4000,0,1]})", "ERR trailing characters at line 1 column 34",
       "ERR invalid length 4, expected fewer elements in array"},
      {R"({"Pulsing":5})", "ERR invalid type: integer `5`, expected struct Pulse at line 1 column 12"},
      {R"({"Fuse":{"pos":{"x":0,"y":0}}})", "ERR missing field `ms` at line 1 column 29"},
      {R"({"Fuse":{}})", "ERR missing field `pos` at line 1 column 10"},
      {R"({"Strikes":{"pos":[0,0],"life_ms":0,"next_ms":0,"k":256,"struck":[]}})",
       "ERR invalid value: integer `256`, expected u8 at line 1 column 55"},
      {R"({"Strikes":{"pos":[0,0],"life_ms":0,"next_ms":0,"k":1.0,"struck":[]}})",
       "ERR invalid type: floating point `1.0`, expected u8 at line 1 column 55"},
      {R"({"Strikes":[[0,0],0,0,1]})", "ERR invalid length 4, expected struct variant SpellMotion::Strikes with 5 elements at line 1 column 24",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Scheduled":{"pos":[0,0],"born":-5,"fired":0}})", "ERR invalid value: integer `-5`, expected u32 at line 1 column 35"},
      {R"({"Scheduled":{"pos":[0,0],"born":0,"fired":4294967295}})",
       R"(ok {"Scheduled":{"pos":{"x":0,"y":0},"born":0,"fired":4294967295}})"},
      {R"({"Rolling":{"pos":[0,0],"travelled":0,"len":9000,"hit":null}})",
       "ERR invalid type: null, expected a sequence at line 1 column 59"},
      {R"({"CaptureRoll":{"pos":[0,0],"travelled":0,"age":1,"captives":[{"id":[4,0],"d0":300,"joined":1}]}})",
       "ERR invalid type: integer `1`, expected a boolean at line 1 column 93"},
      {R"({"CaptureRoll":{"pos":[0,0],"travelled":0,"age":1,"captives":[[[4,0],300,true]]}})",
       R"(ok {"CaptureRoll":{"pos":{"x":0,"y":0},"travelled":0,"age":1,"captives":[{"id":{"index":4,"generation":0},"d0":300,"joined":true}]}})"},
      {R"({"CaptureRoll":{"pos":[0,0],"travelled":0,"age":1,"captives":[{"id":[4,0],"d0":300}]}})",
       "ERR missing field `joined` at line 1 column 83"},
      {R"({"Area":{"pos":[0,0]},"Fuse":{"pos":[0,0],"ms":1}})", "ERR expected value at line 1 column 21",
       "ERR invalid value: map, expected map with a single key"},
  });
}

// A Spell has eight fields, but only the first six are required. A six-element array, or an object
// without depth and flown, fills both with 0, while five elements fail. Depth is u8, so 256 fails,
// and flown is u16, so 65535 passes and 65536 fails. The nested motion's array form
// {"Fuse":[[1,2],500]} passes only the text reading.
TEST(SnapshotRecordMotion, Spells) {
  const std::string spell =
      R"(ok {"team":"Red","card":3,"level":11,"damage":90,"pulse":0,"motion":{"Fuse":{"pos":{"x":1,"y":2},"ms":500}},"depth":0,"flown":0})";
  run<Spell>({
      {R"({"team":"Red","card":3,"level":11,"damage":90,"pulse":0,"motion":{"Fuse":{"pos":[1,2],"ms":500}}})", spell},
      {R"(["Red",3,11,90,0,{"Fuse":[[1,2],500]}])", spell, "ERR invalid type: sequence, expected struct variant"},
      {R"(["Red",3,11,90,0,{"Fuse":{"pos":[1,2],"ms":500}}])", spell},
      {R"(["Red",3,11,90,0])", "ERR invalid length 5, expected struct Spell with 8 elements at line 1 column 17"},
      {R"(["Red",3,11,90,0,{"Area":{"pos":[0,0]}},1,65535])",
       R"(ok {"team":"Red","card":3,"level":11,"damage":90,"pulse":0,"motion":{"Area":{"pos":{"x":0,"y":0}}},"depth":1,"flown":65535})"},
      {R"(["Red",3,11,90,0,{"Area":{"pos":[0,0]}},1,65536])", "ERR invalid value: integer `65536`, expected u16 at line 1 column 47"},
      {R"(["Red",3,11,90,0,{"Area":{"pos":[0,0]}},256])", "ERR invalid value: integer `256`, expected u8 at line 1 column 43"},
      {"5", "ERR invalid type: integer `5`, expected struct Spell at line 1 column 1"},
  });
}

// Push is a struct variant of five fields whose last, now, defaults to false. A four-element array
// reads in the text path, three elements do not, and an object without caster fails. Displacement
// is a tuple variant [handle, point] of exactly two elements: an empty array reads as null to the
// kept-value reading, three elements give trailing characters to the text reader and a length of 3
// to the kept value, and a map is refused. Bare variant names fail because both variants carry
// data.
TEST(SnapshotRecordMotion, KnocksAndTheEffectBuffer) {
  const std::string push =
      R"(ok {"Push":{"id":{"index":3,"generation":0},"src":{"x":0,"y":0},"strength":9000,"caster":"Red","now":false}})";
  run<Knock>({
      {R"({"Push":{"id":{"index":3,"generation":0},"src":{"x":0,"y":0},"strength":9000,"caster":"Red"}})", push},
      {R"({"Push":[{"index":3,"generation":0},{"x":0,"y":0},9000,"Red"]})", push,
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Push":[[3,0],[0,0],9000]})", "ERR invalid length 3, expected struct variant Knock::Push with 5 elements at line 1 column 26",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Push":{"id":[3,0],"src":[0,0],"strength":-1}})", "ERR missing field `caster` at line 1 column 46"},
      {R"({"Push":5})", "ERR invalid type: integer `5`, expected struct variant Knock::Push at line 1 column 9",
       "ERR invalid type: integer `5`, expected struct variant"},
      {R"({"Displacement":[{"index":3,"generation":0},{"x":-90,"y":0}]})",
       R"(ok {"Displacement":[{"index":3,"generation":0},{"x":-90,"y":0}]})"},
      {R"({"Displacement":[[3,0]]})", "ERR invalid length 1, expected tuple variant Knock::Displacement with 2 elements at line 1 column 23"},
      {R"({"Displacement":[]})", "ERR invalid length 0, expected tuple variant Knock::Displacement with 2 elements at line 1 column 18",
       "ERR invalid type: null, expected tuple variant Knock::Displacement"},
      {R"({"Displacement":[[3,0],[0,0],1]})", "ERR trailing characters at line 1 column 30",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"Displacement":{}})", "ERR invalid type: map, expected tuple variant Knock::Displacement at line 1 column 16",
       "ERR invalid type: map, expected tuple variant"},
      {R"("Push")", "ERR invalid type: unit variant, expected struct variant at line 1 column 6"},
      {R"("Displacement")", "ERR invalid type: unit variant, expected tuple variant at line 1 column 14"},
      {R"("push")", "ERR unknown variant `push`, expected `Displacement` or `Push` at line 1 column 6"},
  });
  // The effect buffer has six lists. Knocks, stuns and buffs are required, while hooks, enchants
  // and grounds default to empty, so arrays of three or four elements pass and two fail. Stuns are
  // pairs, so one or three elements fail. The full case shows hooks as [handle, handle, point],
  // enchants as [handle, enchant payload] and grounds as [handle, signed number].
  const std::string empty = R"(ok {"knocks":[],"stuns":[],"buffs":[],"hooks":[],"enchants":[],"grounds":[]})";
  run<EffectBuffer>({
      {R"({"knocks":[],"stuns":[],"buffs":[]})", empty},
      {"[[],[],[]]", empty},
      {"[[],[],[],[]]", empty},
      {"[[],[]]", "ERR invalid length 2, expected struct EffectBuffer with 6 elements at line 1 column 7"},
      {R"({"knocks":[],"note":{"a":[1]}})", "ERR missing field `stuns` at line 1 column 30"},
      {R"({"knocks":[],"stuns":[[[1,0],5,1]],"buffs":[]})", "ERR trailing characters at line 1 column 32",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"knocks":[],"stuns":[[[1,0]]],"buffs":[]})", "ERR invalid length 1, expected a tuple of size 2 at line 1 column 29"},
      {R"({"knocks":[],"stuns":[],"buffs":[],"hooks":[[[1,0],[2,0],[5,6]]],"enchants":[[[1,0],[[7,1],42,11]]],"grounds":[[[2,0],-3]]})",
       R"(ok {"knocks":[],"stuns":[],"buffs":[],"hooks":[[{"index":1,"generation":0},{"index":2,"generation":0},{"x":5,"y":6}]],"enchants":[[{"index":1,"generation":0},{"source":{"index":7,"generation":1},"card":42,"level":11}]],"grounds":[[{"index":2,"generation":0},-3]]})"},
      {"7", "ERR invalid type: integer `7`, expected struct EffectBuffer at line 1 column 1"},
  });
  // Only target, buff, time_ms and pulse_amount are required; the other six come out as null, 0 or
  // false.
  const std::string hit =
      R"(ok {"target":{"index":1,"generation":0},"buff":2,"time_ms":300,"pulse_amount":5,"first_pulse_ms":null,"source":null,"src_level":0,"before_damage":false,"crown_amount":0,"reach_hidden":false})";
  // A fifth array element fills first_pulse_ms, here with null, and three elements fail. src_level
  // defaults to 0 when absent, but an explicit null is refused because the field is a plain i32.
  // buff is u16.
  run<BuffHit>({
      {R"({"target":[1,0],"buff":2,"time_ms":300,"pulse_amount":5})", hit},
      {R"([[1,0],2,300,5])", hit},
      {R"([[1,0],2,300,5,null])", hit},
      {R"([[1,0],2,300])", "ERR invalid length 3, expected struct BuffHit with 10 elements at line 1 column 13"},
      {R"({"target":[1,0],"buff":65536,"time_ms":300,"pulse_amount":5})", "ERR invalid value: integer `65536`, expected u16 at line 1 column 28"},
      {R"({"target":[1,0],"buff":2,"time_ms":300,"pulse_amount":5,"src_level":null})",
       "ERR invalid type: null, expected i32 at line 1 column 72"},
  });
}

// All five command fields, team, accepted, due, cost and kind, are required, in the object form or
// in that order in the array form.
TEST(SnapshotRecordMotion, CommandsAndScheduledActions) {
  run<PendingCommand>({
      {R"({"team":"Blue","accepted":300,"due":321,"cost":4,"kind":{"Deploy":{"card":7,"pos":{"x":9000,"y":27000}}}})",
       R"(ok {"team":"Blue","accepted":300,"due":321,"cost":4,"kind":{"Deploy":{"card":7,"pos":{"x":9000,"y":27000}}}})"},
      {R"(["Red",1,2,3,{"Ability":{"button":2}}])", R"(ok {"team":"Red","accepted":1,"due":2,"cost":3,"kind":{"Ability":{"button":2}}})"},
      {R"(["Red",1,2,3])", "ERR invalid length 4, expected struct PendingCommand with 5 elements at line 1 column 13"},
      {R"({"accepted":1,"due":2,"cost":3})", "ERR missing field `team` at line 1 column 31"},
      {R"({"team":"Red","accepted":1,"due":2,"cost":3})", "ERR missing field `kind` at line 1 column 44"},
  });
  // Deploy carries card and pos, and Ability carries button; like other struct variants, they take
  // arrays only in the text reading. card is u16 and fails at column 23, before the unknown key
  // note is reached. button is usize, so -1 and 1.5 both fail. A duplicate card keeps the last
  // value, 8, in the kept value. Two keys, an empty map or a number fail as in the other enums.
  run<CommandKind>({
      {R"({"Deploy":[7,[9000,27000]]})", R"(ok {"Deploy":{"card":7,"pos":{"x":9000,"y":27000}}})",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Deploy":[7]})", "ERR invalid length 1, expected struct variant CommandKind::Deploy with 2 elements at line 1 column 13",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Ability":[]})", "ERR invalid length 0, expected struct variant CommandKind::Ability with 1 element at line 1 column 13",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"Deploy":{"card":7}})", "ERR missing field `pos` at line 1 column 20"},
      {R"({"Deploy":{}})", "ERR missing field `card` at line 1 column 12"},
      {R"({"Deploy":{"card":7,"card":8,"pos":[0,0]}})", "ERR duplicate field `card` at line 1 column 26",
       R"(ok {"Deploy":{"card":8,"pos":{"x":0,"y":0}}})"},
      {R"({"Deploy":{"card":65536,"pos":[0,0],"note":1}})", "ERR invalid value: integer `65536`, expected u16 at line 1 column 23"},
      {R"({"Ability":{}})", "ERR missing field `button` at line 1 column 13"},
      {R"({"Ability":{"button":-1}})", "ERR invalid value: integer `-1`, expected usize at line 1 column 23"},
      {R"({"Ability":{"button":1.5}})", "ERR invalid type: floating point `1.5`, expected usize at line 1 column 24"},
      {R"("Deploy")", "ERR invalid type: unit variant, expected struct variant at line 1 column 8"},
      {R"("deploy")", "ERR unknown variant `deploy`, expected `Deploy` or `Ability` at line 1 column 8"},
      {R"({"Deploy":{"card":1,"pos":[0,0]},"Ability":{"button":1}})", "ERR expected value at line 1 column 32",
       "ERR invalid value: map, expected map with a single key"},
      {"{}", "ERR expected value at line 1 column 2", "ERR invalid value: map, expected map with a single key"},
      {"3", "ERR expected value at line 1 column 1", "ERR invalid type: integer `3`, expected string or map"},
  });
  // Only hero is given, yet team prints as Blue, cost as 0, and started and waited as false; ms
  // may be negative.
  const std::string ability =
      R"(ok {"ms":-50,"action":{"Ability":{"hero":{"index":3,"generation":1},"team":"Blue","cost":0,"started":false,"waited":false}}})";
  // ScheduledAction's four variants are Transform, Damage, Buff and Ability. Ability needs only
  // hero, so the one-element array [[3,1]] passes in the text reading, while an empty array
  // reports 5 elements expected. Damage needs amount in its object form; in array form, two of its
  // three elements fail and four give trailing characters. Transform's into is u16 and
  // reset_target a boolean. A Scheduled needs both ms and action, so [0] fails for length.
  run<Scheduled>({
      {R"({"ms":-50,"action":{"Ability":{"hero":{"index":3,"generation":1}}}})", ability},
      {R"({"ms":-50,"action":{"Ability":[[3,1]]}})", ability, "ERR invalid type: sequence, expected struct variant"},
      {R"({"ms":0,"action":{"Ability":{}}})", "ERR missing field `hero` at line 1 column 30"},
      {R"({"ms":0,"action":{"Ability":[]}})", "ERR invalid length 0, expected struct variant ScheduledAction::Ability with 5 elements at line 1 column 30",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"ms":0,"action":{"Damage":{"target":{"index":0,"generation":0}}}})", "ERR missing field `amount` at line 1 column 64"},
      {R"({"ms":0,"action":{"Damage":[[0,0],1]}})", "ERR invalid length 2, expected struct variant ScheduledAction::Damage with 3 elements at line 1 column 36",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"ms":0,"action":{"Damage":[[0,0],1,2,3]}})", "ERR trailing characters at line 1 column 39",
       "ERR invalid type: sequence, expected struct variant"},
      {R"({"ms":0,"action":{"Buff":{"target":[0,0],"buff":1,"buff":2,"time_ms":50}}})", "ERR duplicate field `buff` at line 1 column 56",
       R"(ok {"ms":0,"action":{"Buff":{"target":{"index":0,"generation":0},"buff":2,"time_ms":50}}})"},
      {R"({"ms":0,"action":{"Transform":{"entity":[0,0],"into":70000,"reset_target":true}}})",
       "ERR invalid value: integer `70000`, expected u16 at line 1 column 58"},
      {R"({"ms":0,"action":{"Transform":{"entity":[0,0],"into":3,"reset_target":1}}})",
       "ERR invalid type: integer `1`, expected a boolean at line 1 column 71"},
      {R"({"ms":0,"action":"Damage"})", "ERR invalid type: unit variant, expected struct variant at line 1 column 25"},
      {R"({"ms":0,"action":{"Heal":{}}})",
       "ERR unknown variant `Heal`, expected one of `Transform`, `Damage`, `Buff`, `Ability` at line 1 column 24"},
      {R"({"ms":0})", "ERR missing field `action` at line 1 column 8"},
      {"[0]", "ERR invalid length 1, expected struct Scheduled with 2 elements at line 1 column 3"},
  });
}

}  // namespace snapshot_record_motion_test
}  // namespace kobrant
