/*
 * Checks the exact debug text of card records, spell shapes, ability effects, unit uses and deploy
 * refusals, where a record prints as Name { field: value, ... }, an absent optional as None, a
 * present one as Some(...), a list in brackets and a string quoted with escapes. Each test builds
 * default or partly set values, prints them with text or debug_text, and compares either the whole
 * string or a piece of it. Table-driven tests keep printed and expected text side by side and loop
 * over them. The starts, ends and has helpers check pieces of long texts and show the whole text
 * when a check fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "card/card_def.hpp"
#include "card/unit_use.hpp"
#include "deploy/deploy_error.hpp"
#include "fixed/debug_text.hpp"
#include "snapshot/fingerprint_text.hpp"

namespace kobrant {
namespace fingerprint_records_test {

using dbg::text;

// Checks on a piece of a long text, showing the whole text when they fail.
testing::AssertionResult starts(const std::string& t, const std::string& piece) {
  // Returning an AssertionResult rather than a bool lets EXPECT_TRUE show the whole printed text
  // beside the expected piece when the check fails.
  if (t.starts_with(piece)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << t << "\n  does not start with\n" << piece;
}
// Same pattern as starts, using ends_with, for checks on how a long text closes.
testing::AssertionResult ends(const std::string& t, const std::string& piece) {
  if (t.ends_with(piece)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << t << "\n  does not end with\n" << piece;
}
// Matches the piece anywhere in the text, so it can check one field in the middle of a record
// without fixing its neighbours.
testing::AssertionResult has(const std::string& t, const std::string& piece) {
  if (t.find(piece) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << t << "\n  does not hold\n" << piece;
}

// The full text of a default SpellHit: every number is zero except crown_pct at 100, every flag is
// false and every optional is None. Tests splice it into their expected strings wherever a default
// hit is nested.
const std::string kNoHit =
    "SpellHit { damage: 0, crown_pct: 100, radius: 0, hits_air: false, hits_ground: false, only_enemies: false, "
    "only_own_troops: false, ignore_buildings: false, no_effect_to_crown_towers: false, knockback: None, buff: None, "
    "buff2: None, caps_buff_time: false, controls_buff: false }";

// Shapes nest other shapes, and struct-form, tuple-form and field-less variants print differently.
TEST(FingerprintRecords, SpellShapesAndPlacements) {
  // The Summon is wrapped in a SpellShape and printed inline as the Fuse's then field.
  SpellShape fuse = shape::Fuse{1000, SpellShape(shape::Summon{7, 2})};
  EXPECT_EQ(debug_text(SpellDef{fuse, PlacementAnywhere{}}),
            "SpellDef { shape: Fuse { fuse_ms: 1000, then: Summon { unit: 7, count: 2 } }, placement: Anywhere }");
  // Nested shapes print in place, each closing its own braces.
  SpellShape echo = shape::Echo{SpellHit{}, SpellShape(shape::Fuse{5, SpellShape(shape::Mirror{})})};
  // Mirror has no fields, so it prints as a bare name with no braces.
  EXPECT_EQ(text(echo), "Echo { hit: " + kNoHit + ", then: Fuse { fuse_ms: 5, then: Mirror } }");
  // An empty options list prints as [] rather than being left out.
  EXPECT_EQ(text(SpellShape(shape::Variant{})), "Variant { options: [] }");
  // A default-built PulsingAreaEffect has zero times and no child.
  shape::PulsingAreaEffect pulse;
  EXPECT_EQ(text(SpellShape(pulse)),
            "PulsingAreaEffect { hit: " + kNoHit + ", life_ms: 0, hit_speed_ms: 0, child: None }");
  // Once child is set it prints as Some(Mirror), and only the tail of the text is checked.
  pulse.child = SpellShape(shape::Mirror{});
  EXPECT_TRUE(ends(text(SpellShape(pulse)), ", child: Some(Mirror) }"));
  // A default Projectile prints waves as 1, not 0.
  EXPECT_EQ(text(SpellShape(shape::Projectile{})),
            "Projectile { speed: 0, hit: None, waves: 1, wave_interval_ms: 0, spawn: None }");
  StrikeDef strike;
  // Strikes is tuple-form: it prints its record in parentheses, Strikes(StrikeDef { ... }),
  // instead of the braces the struct-form shapes use.
  EXPECT_EQ(text(SpellShape(shape::Strikes{strike})),
            "Strikes(StrikeDef { hit: " + kNoHit +
                ", life_ms: 0, gaps_ms: [], speed: 0, pick: HighestHp, delivery: None, selector: None })");
  CaptureRollDef roll;
  // Only the opening is checked, so later CaptureRollDef fields may change without touching this
  // test.
  EXPECT_TRUE(starts(text(SpellShape(shape::CaptureRoll{roll})), "CaptureRoll(CaptureRollDef { flight_speed: 0, "));
  // Field-less placements print as bare names, while TroopTerritory prints its one flag in braces.
  EXPECT_EQ(text(Placement(PlacementAnywhereButWater{})), "AnywhereButWater");
  EXPECT_EQ(text(Placement(PlacementTroopTerritory{true})), "TroopTerritory { on_buildings: true }");
}

// Each component record is printed once, with the values it was built from shown in the expected
// text.
TEST(FingerprintRecords, ComponentExamples) {
  struct Case {
    std::string printed;
    std::string expected;
  };
  // Three buffs, so the text shows how list elements are separated inside a nested record.
  KillHealDef heal{11, {30, 60}, {BuffApply{1, 100}, BuffApply{2, 200}, BuffApply{3, 300}}};
  // Every printed string is made while the array is built, before any comparison runs.
  const Case cases[] = {
      {text(BuffApply{3, 2500}), "BuffApply { buff: 3, time_ms: 2500 }"},
      {text(ScheduledSpawn{500, 12, std::nullopt, SpawnOffsetRelative{0, -1800}, SpawnVia::OwnSpawn}),
       "ScheduledSpawn { delay_ms: 500, unit: 12, deploy_time_ms: None, offset: Relative { x: 0, y: -1800 }, "
       "via: OwnSpawn }"},
      {text(SpawnOffset(SpawnOffsetMirroredToWall{600, 0})), "MirroredToWall { dx: 600, dy: 0 }"},
      {text(SpawnDef{65535, 1, std::nullopt, 4}),
       "SpawnDef { unit: 65535, count: 1, deploy_time_ms: None, level_index: Some(4) }"},
      {text(CardGlobals{}),
       "CardGlobals { mirror_level_offset: None, clone_numbers: [None, None, None], clone_flags: [None, None, None, "
       "None, None, None, None, None] }"},
      {text(heal),
       "KillHealDef { level: 11, below: [30, 60], buffs: [BuffApply { buff: 1, time_ms: 100 }, BuffApply { buff: 2, "
       "time_ms: 200 }, BuffApply { buff: 3, time_ms: 300 }] }"},
      {text(ShotSpawnDef{FormUnit{40}, 1000}), "ShotSpawnDef { unit: FormUnit { unit: 40 }, deploy_ms: 1000 }"},
      {text(HitRageDef{4000000000u, BuffApply{}}),
       "HitRageDef { hits: 4000000000, apply: BuffApply { buff: 0, time_ms: 0 } }"},
      {text(IdleBuffDef{std::nullopt, 1500, 500}), "IdleBuffDef { own: None, idle_ms: 1500, area_every_ms: 500 }"},
      {text(ManaDef{std::pair{1, 2}, 0, 0}),
       "ManaDef { collect: Some((1, 2)), on_death: 0, on_death_for_opponent: 0 }"},
      {text(RampDef{}), "RampDef { grace_ms: 1, levels: [] }"},
      {text(RampLevel{2, std::nullopt, BuffApply{}}),
       "RampLevel { at: 2, until: None, buff: BuffApply { buff: 0, time_ms: 0 } }"},
      {text(AttackSelectDef{900, true, 50}),
       "AttackSelectDef { melee_range: 900, ground_only: true, melee_damage: 50 }"},
      {text(std::optional<DeathSpawnDef>{DeathSpawnDef{41, 3, std::nullopt, 1000}}),
       "Some(DeathSpawnDef { unit: 41, count: 3, radius: None, deploy_time_ms: Some(1000) })"},
      {text(std::optional<UppercutDef>{UppercutDef{3, 1200, 100, 1500}}),
       "Some(UppercutDef { every: 3, push: 1200, root_delay_ms: 100, root_ms: 1500 })"},
      {text(StagesDef{{120, 240, 360, 480}, {75, 50, 25}, 3, 2000}),
       "StagesDef { damages: [120, 240, 360, 480], below: [75, 50, 25], cap: 3, decay_ms: 2000 }"},
      {text(GhostDef{}.pair), "[PairUnit { unit: 65535 }, PairUnit { unit: 65535 }]"},
      {text(BarrelDef{50, FormUnit{7}, 0, -900, 0, 900}),
       "BarrelDef { at_hp_pct: 50, extra: FormUnit { unit: 7 }, extra_offset_x: 0, extra_offset_y: -900, "
       "death_offset_x: 0, death_offset_y: 900 }"},
      {text(RamDef{RamPushDef{1, 2, 3, 4, 5}}),
       "RamDef { push: RamPushDef { delay_ms: 1, radius: 2, offset: 3, strength: 4, damage: 5 } }"},
      {text(BounceDef{255, -1}), "BounceDef { count: 255, range: -1 }"},
      {text(DuplicationDef{2, 3, true}), "DuplicationDef { group_max: 2, hits_per_copy: 3, alive_required: true }"},
  };
  // One loop compares all the table entries, so a failure reports the pair that differs.
  for (const Case& c : cases) EXPECT_EQ(c.printed, c.expected);

  SpellHit knocked;
  // A negative distance prints with its sign inside Some(KnockbackDef { ... }).
  knocked.knockback = KnockbackDef{-300, true};
  EXPECT_TRUE(has(text(knocked), ", knockback: Some(KnockbackDef { distance: -300, all: true }), buff: None, "));
  // The last value, 255, comes out as end: Some(255), so that field is optional and prints its
  // value wrapped.
  EXPECT_TRUE(ends(text(AttachedArea{SpellHit{}, true, 1, 0, 0, false, false, 255}), ", end: Some(255) }"));
  CardGlobals globals;
  // Only the first of the eight optional flags is set; the other seven stay None.
  globals.clone_flags[0] = true;
  EXPECT_TRUE(ends(text(globals), "clone_flags: [Some(true), None, None, None, None, None, None, None] }"));
  DrillDef drill;
  // The nested braces give one entry per inner value, and the check shows those inner values in
  // brackets: [[1, -1], [0, 2]].
  drill.waves = {{{1, -1}, {0, 2}}};
  EXPECT_TRUE(starts(text(drill), "DrillDef { thresholds: [0, 0], waves: [[1, -1], [0, 2]], hide_ms: 0, "));
  // A default ComboDef prints an eight-entry order array of zeros before its stages.
  EXPECT_TRUE(starts(text(ComboDef{}), "ComboDef { order: [0, 0, 0, 0, 0, 0, 0, 0], len: 0, stages: [ComboStage { "));
  EXPECT_TRUE(
      ends(text(SpawnerDef{}), ", source: Columns, to_location: None, emit_deploy_ms: None, below_hp_pct: None }"));
  SpawnerDef spawner;
  spawner.source = SpawnSource::ActionInterval;
  // A pair prints in parentheses, so the optional location reads Some((2, -3)).
  spawner.to_location = std::pair{2, -3};
  EXPECT_TRUE(has(text(spawner), ", source: ActionInterval, to_location: Some((2, -3)), "));
  EnchantDef enchant;
  // The string in a multiplier entry is quoted, and the three-value entries of per_attacker print
  // in parentheses.
  enchant.multipliers = {{"abc", 150}};
  enchant.per_attacker = {{3, -1, 2}};
  EXPECT_TRUE(ends(text(enchant), ", multipliers: [(\"abc\", 150)], per_attacker: [(3, -1, 2)], excluded_units: [], "
                                  "excluded: [] }"));
  // A default ParryDef prints four zero delays and a default stun buff.
  EXPECT_TRUE(ends(text(ParryDef{}), ", stun: BuffApply { buff: 0, time_ms: 0 }, delays_ms: [0, 0, 0, 0], "
                                     "group_len: 0, stun_at: 0, reflect_at: 0 }"));
  // The shot is a whole SpellDef nested in the barrage, checked at both ends of the text.
  EXPECT_TRUE(starts(text(BarrageDef{}), "BarrageDef { bombs: [], shot: SpellDef { shape: "));
  EXPECT_TRUE(ends(text(BarrageDef{}), ", placement: Anywhere }, crown_damage: 0 }"));
}

// The freeze shot and the area are plain fields, so they print directly rather than wrapped in
// Some(...).
TEST(FingerprintRecords, FreezeVolleyPrintsItsShotAndAreaBare) {
  const std::string t = text(FreezeVolleyDef{});
  EXPECT_TRUE(starts(t, "FreezeVolleyDef { every: 0, freeze: CustomShotDef { speed: 0, "));
  // crown_pct: 100 } closes the shot's default hit, which comes just before the buff and area
  // fields.
  EXPECT_TRUE(has(t, ", crown_pct: 100 }, buff: None, area: AttachedArea { hit: SpellHit { "));
}

// Only duplication is set, so every other optional part of the evolution prints None.
TEST(FingerprintRecords, EvolutionWithOnlyDuplication) {
  EvoDef evo;
  evo.base = 4;
  evo.cycles = 2;
  evo.duplication = DuplicationDef{5, 1, false};
  // debug_text is used here rather than text; both print the record in the same form.
  const std::string t = debug_text(evo);
  EXPECT_TRUE(starts(t, "EvoDef { base: 4, cycles: 2, barrage: None, duplication: Some(DuplicationDef { group_max: 5, "
                        "hits_per_copy: 1, alive_required: false }), snipe: None, "));
  // Each search starts one character past the last match, so every occurrence is counted once.
  std::size_t nones = 0;
  for (std::size_t at = t.find(": None"); at != std::string::npos; at = t.find(": None", at + 1)) ++nones;
  // 34 is the number of None fields in this text; adding or removing an optional field of EvoDef
  // changes it.
  EXPECT_EQ(nones, 34u);
  EXPECT_TRUE(has(t, ", soul_drain: None, death_on_kill_only: false, cage: None, "));
  EXPECT_TRUE(ends(t, ", uppercut: None, kill_heal: None, charge_after_shield: false, cloned_as: None }"));
}

// Effects print as struct-form (Name { ... }) or tuple-form (Name(Record { ... })) depending on
// the variant.
TEST(FingerprintRecords, AbilityEffects) {
  struct Case {
    AbilityEffect effect;
    std::string expected;
  };
  // The two steps mix a struct-form action (SetShield) and a tuple-form one (OwnBuff) inside a
  // single list.
  effect::ActionGroup group;
  group.steps = {AbilityStep{300, step::SetShield{500, 100}}, AbilityStep{0, step::OwnBuff{BuffApply{1, 2}}}};
  TauntDef taunt;
  // DashChain's sixth value prints as immune_ms: Some(100), so that field is optional. The 65535
  // ids in the FlagSpawns and Dismount defaults print as plain numbers.
  const Case cases[] = {
      {effect::LaneSwitch{12, 90}, "LaneSwitch(LaneSwitchDef { bomb: 12, speed: 90 })"},
      {effect::WarpBack{BuffApply{3, 1500}, 400, 2000, 2, 8000},
       "WarpBack(WarpBackDef { buff: BuffApply { buff: 3, time_ms: 1500 }, warp_delay_ms: 400, warp_y: 2000, "
       "charges: 2, cooldown_ms: 8000 })"},
      {effect::SelfBuff{BuffApply{7, 5000}}, "SelfBuff { buff: BuffApply { buff: 7, time_ms: 5000 } }"},
      {group,
       "ActionGroup { steps: [AbilityStep { delay_ms: 300, action: SetShield { shield: 500, pct: 100 } }, "
       "AbilityStep { delay_ms: 0, action: OwnBuff(BuffApply { buff: 1, time_ms: 2 }) }] }"},
      {effect::ActionGroup{}, "ActionGroup { steps: [] }"},
      {effect::ActionGroup{{AbilityStep{0, step::Taunt{taunt}}}},
       "ActionGroup { steps: [AbilityStep { delay_ms: 0, action: Taunt(TauntDef { radius: 0, life_ms: 0, hits_air: "
       "false, hits_ground: false, troop_ms: 0, tower_ms: 0, stop_unit: None }) }] }"},
      {effect::ActionGroup{{AbilityStep{0, step::FormWhileBuff{4, true}}}},
       "ActionGroup { steps: [AbilityStep { delay_ms: 0, action: FormWhileBuff { buff: 4, finish_override: true } "
       "}] }"},
      {effect::DashChain{1, 2, 3, 4, 5, 100, 100},
       "DashChain { radius: 1, count: 2, speed: 3, damage: 4, second_range: 5, immune_ms: Some(100), "
       "pending_speed_pct: 100 }"},
      {effect::SpawnAhead{9, -1, 2, false},
       "SpawnAhead { unit: 9, relative_x: -1, relative_y: 2, validate_as_building: false }"},
      {effect::FlagSpawns{},
       "FlagSpawns(FlagSpawnsDef { flag: 65535, hide: BuffApply { buff: 0, time_ms: 0 }, window_ms: 0, fade_ms: 0, "
       "kill_ms: 0, group: [], spawns: [] })"},
      {effect::LevelUp{{1, 2}, 30, QuestDef{1, 2, 3, 4}},
       "LevelUp { levels: [1, 2], heal_missing_pct: 30, quest: QuestDef { start_delay_ms: 1, interval_ms: 2, "
       "per_hit_ms: 3, max_resets: 4 } }"},
      {effect::Dismount{},
       "Dismount(DismountDef { walker: 65535, mount: 65535, no_collide_ms: 0, hop_y: 0, hop_ms: 0, hops: 0, "
       "mount_hold_ms: 0, blow_ms: 0 })"},
  };
  // The expected texts are compared whole against each effect.
  for (const Case& c : cases) EXPECT_EQ(text(c.effect), c.expected);
  // Every tuple-form effect names itself around its record.
  const std::pair<AbilityEffect, std::string> wrapped[] = {
      {effect::Warp{}, "Warp(WarpDef { "},           {effect::Slap{}, "Slap(SlapDef { "},
      {effect::DecoyWarp{}, "DecoyWarp(DecoyWarpDef { "}, {effect::Siege{}, "Siege(SiegeDef { "},
      {effect::SoulSummon{}, "SoulSummon(SoulSummonDef { "}, {effect::Guard{}, "Guard(GuardDef { "},
      {effect::Tether{}, "Tether(TetherDef { "},     {effect::ReRoll{}, "ReRoll(ReRollDef { "},
      {effect::TombMonster{}, "TombMonster(TombMonsterDef { "},
  };
  // Only the head and the closing " })" are checked, so the default fields of each record may
  // change freely.
  for (const auto& [e, head] : wrapped) {
    EXPECT_TRUE(starts(text(e), head));
    EXPECT_TRUE(ends(text(e), " })"));
  }
  // A slap prints its landing spell whole, and a power shot both arrows whole.
  EXPECT_TRUE(has(text(AbilityEffect(effect::Slap{})), ", landing: SpellDef { shape: Projectile { "));
  // A default PowerArrow starts at speed 1, damage 1 and crown_pct 100. The middle and side arrows
  // each print their RangeShotDef whole.
  const std::string power = text(PowerShotDef{});
  EXPECT_TRUE(starts(power, "PowerShotDef { middle: PowerArrow { speed: 1, damage: 1, crown_pct: 100, shot: "
                            "RangeShotDef { range: 0, "));
  EXPECT_TRUE(has(power, ", random_delay_ms: 0 } }, side: PowerArrow { "));
  EXPECT_TRUE(ends(power, ", random_delay_ms: 0 } }, count: 0, distance: 0 }"));
  // Only the effect is set; the remaining fields print their defaults before it.
  AbilityDef ability;
  ability.effect = effect::SelfBuff{};
  EXPECT_EQ(debug_text(ability),
            "AbilityDef { cost: 0, cast_ms: 0, trigger_ms: 0, keep_target: false, effect: SelfBuff { buff: BuffApply "
            "{ buff: 0, time_ms: 0 } } }");
}

// A card's string fields print quoted and escaped, and its optional blocks print as None until
// set.
TEST(FingerprintRecords, CardDefBlocks) {
  CardDef card;
  // The quote inside the name comes out as \" in the printed text, while unit_name prints
  // unchanged.
  card.name = "Kn\"ight";
  card.unit_name = "Knight";
  card.kind = CardKind::Building;
  card.rarity = "Common";
  std::string t = debug_text(card);
  EXPECT_TRUE(starts(t, "CardDef { name: \"Kn\\\"ight\", unit_name: \"Knight\", kind: Building, elixir: 0, "
                        "rarity: \"Common\", "));
  EXPECT_TRUE(has(t, ", level_table: None, "));
  EXPECT_TRUE(has(t, ", ignore_buffs: [], "));
  EXPECT_TRUE(has(t, ", summon_members: None, "));
  EXPECT_TRUE(has(t, ", level_base: None, formation: FormationDef { summon_radius: 0, "));
  EXPECT_TRUE(has(t, ", projectile: None, "));
  EXPECT_TRUE(ends(t, ", chain_hit: None, ramp: None, avoidance_as_obstacle: false }"));
  // Once set, these optional vectors print as Some([...]); an empty vector gives Some([]), which
  // is distinct from None.
  card.level_table = std::vector<std::int32_t>{100, 110};
  card.summon_members = std::vector<SummonMemberDef>{};
  card.kind = CardKind::Spell;
  t = debug_text(card);
  EXPECT_TRUE(has(t, ", level_table: Some([100, 110]), "));
  EXPECT_TRUE(has(t, ", summon_members: Some([]), "));
  EXPECT_TRUE(has(t, ", kind: Spell, "));
  // A CardKind printed on its own gives just its name.
  EXPECT_EQ(text(CardKind(CardKind::Troop)), "Troop");
}

// Plain unit uses print a bare name, and indexed ones print their number in parentheses.
TEST(FingerprintRecords, UnitUses) {
  struct Case {
    UnitUse use;
    const char* expected;
  };
  // of builds a plain use and indexed one with a number; 65535 still prints as a plain number.
  const Case cases[] = {
      {UnitUse::of(UnitUse::Spell), "Spell"},
      {UnitUse::of(UnitUse::DeathProjectileRelease), "DeathProjectileRelease"},
      {UnitUse::indexed(UnitUse::SummonMember, 2), "SummonMember(2)"},
      {UnitUse::indexed(UnitUse::BuffDeathSpawn, 65535), "BuffDeathSpawn(65535)"},
      {UnitUse::of(UnitUse::Transform), "Transform"},
      {UnitUse::of(UnitUse::DeploySpawnArea), "DeploySpawnArea"},
      {UnitUse::indexed(UnitUse::DeploySpawn, 0), "DeploySpawn(0)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(c.use), c.expected);
    // variant_name must equal the printed text up to the first '('. For a plain name, find returns
    // npos and substr keeps the whole string.
    EXPECT_EQ(std::string(c.use.variant_name()), std::string(c.expected).substr(0, std::string(c.expected).find('(')));
  }
}

// A refusal prints as a bare kind, a kind with numbered fields, or a kind with quoted, escaped
// strings.
TEST(FingerprintRecords, DeployRefusals) {
  struct Case {
    DeployError error;
    const char* expected;
  };
  // 4294967295 prints unsigned, the backslash in X\y is doubled, the apostrophe in it's is left as
  // it is, -1 keeps its sign and a newline prints as \n.
  const Case cases[] = {
      {DeployError::of(DeployErrorKind::GameOver), "GameOver"},
      {DeployError::too_early(4294967295u, 7), "TooEarly { tick: 4294967295, until: 7 }"},
      {DeployError::unknown_card("X\\y"), "UnknownCard(\"X\\\\y\")"},
      {DeployError::unsupported_card("A\"b", "it's"), "UnsupportedCard(\"A\\\"b\", \"it's\")"},
      {DeployError::not_enough_elixir(2000, 3000), "NotEnoughElixir { have: 2000, need: 3000 }"},
      {DeployError::not_enough_elixir(-1, 0), "NotEnoughElixir { have: -1, need: 0 }"},
      {DeployError::invalid_level("lvl\n"), "InvalidLevel(\"lvl\\n\")"},
      {DeployError::of(DeployErrorKind::Water), "Water"},
      {DeployError::of(DeployErrorKind::CardPending), "CardPending"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_text(c.error), c.expected);
  // The 19 kind names in the order of DeployErrorKind's values 0 to 18; the loop bound below must
  // match this count.
  const char* units[] = {"GameOver",       "TooEarly",        "UnknownCard", "UnsupportedCard", "NotInHand",
                         "BadSlot",        "EmptySlot",       "NotEnoughElixir", "OutOfArena",  "Water",
                         "NoDeploy",       "OutOfTerritory",  "Occupied",    "InvalidLevel",    "NothingToMirror",
                         "NoHero",         "AbilityNotReady", "AbilitySpent", "CardPending"};
  // Each kind is made through of from its number, and only the name prefix is checked because some
  // kinds print fields after it.
  for (std::uint8_t k = 0; k < 19; ++k)
    EXPECT_TRUE(starts(debug_text(DeployError::of(static_cast<DeployErrorKind>(k))), units[k]));
}

// The variants of the enums the card text prints by name, in declaration order; the five
// indexed unit uses print their number.
TEST(FingerprintRecords, EnumVariantsByName) {
  // The 25 kinds in declaration order. Every use below is built with the number 3, which the
  // indexed kinds print and the plain ones leave out.
  const char* uses[] = {"Spell",           "Spawner",         "DeathSpawn",       "DeathAreaEffect",
                        "SecondSummon",    "DeathProjectile", "DeathProjectileRelease", "DeployAreaEffect",
                        "SpawnAreaEffect", "IdleArea",        "SpellSummon",      "ProjectileArea",
                        "LifeState",       "Morph",           "Attach",           "GuardUnit",
                        "LaneSwitchBomb",  "SoulUnit",        "SummonMember(3)",  "VariantForm(3)",
                        "BuffDeathSpawn(3)", "Transform",     "Scheduled(3)",     "DeploySpawnArea",
                        "DeploySpawn(3)"};
  // int(k) makes the failure message show the index as a number instead of a uint8_t character.
  for (std::uint8_t k = 0; k < 25; ++k)
    EXPECT_EQ(text(UnitUse{static_cast<UnitUse::Kind>(k), 3}), uses[k]) << int(k);
  // The largest 16-bit index, 65535, still prints as a plain number.
  EXPECT_EQ(text(UnitUse::indexed(UnitUse::BuffDeathSpawn, 65535)), "BuffDeathSpawn(65535)");
  EXPECT_EQ(text(UnitUse::of(UnitUse::Morph)), "Morph");

  // All variants of each enum are joined with spaces, so one comparison covers the whole enum and
  // its order.
  const std::pair<std::string, std::string> names[] = {
      {text(StrikePick::HighestHp) + " " + text(StrikePick::AreaCentre) + " " + text(StrikePick::RankedCatches) +
           " " + text(StrikePick::CountTiers),
       "HighestHp AreaCentre RankedCatches CountTiers"},
      {text(SpawnVia::Action) + " " + text(SpawnVia::OwnSpawn) + " " + text(SpawnVia::DeployArea),
       "Action OwnSpawn DeployArea"},
      {text(SpawnSource::Columns) + " " + text(SpawnSource::ActionInterval), "Columns ActionInterval"},
      {text(CardKind(CardKind::Troop)) + " " + text(CardKind(CardKind::Building)) + " " + text(CardKind(CardKind::Spell)),
       "Troop Building Spell"},
  };
  // Each joined string is compared with its expected list of names.
  for (const auto& [got, want] : names) EXPECT_EQ(got, want);
}

}  // namespace fingerprint_records_test
}  // namespace kobrant
