// The run groups of the state hash: each behind its tag after the death queue's count, only when
// it holds something, in the hash's own order.
#include <gtest/gtest.h>

#include "snapshot_hash_support.hpp"

namespace kobrant {
namespace snapshot_hash_runs_test {

using namespace snapshot_hash_support;

// What the run groups add to the bare state's stream, in both layouts.
std::string runs_of(const BattleState& st, bool format3 = false) {
  // The groups are fed after every other value, so the bare state's stream is a prefix of st's
  // stream. What remains after it is just the bytes of the groups.
  const std::string bare = state_hash_stream(bare_state(), format3);
  const std::string all = state_hash_stream(st, format3);
  EXPECT_EQ(all.compare(0, bare.size(), bare), 0) << "the groups come after everything else";
  return all.substr(bare.size());
}

TEST(SnapshotHashRuns, HeroUnits) {
  BattleState st = bare_state();
  st.hero_units.push_back(HeroUnit{EntityId{3, 4}, true, false, 0, 0, false});
  const std::string plain = runs_of(st);
  // The 18 bytes are the tag (4), the count (4), the 8-byte id and one byte for each of the two
  // flags.
  EXPECT_EQ(hex(plain), hex(Bytes().raw("GRHC").u32(1).id({3, 4}).b(1).b(0)));
  EXPECT_EQ(plain.size(), 18u);
  // At zero these three fields added nothing. Once set, recharge_at and uses each add their own
  // tag and their value, and superseded adds only its tag.
  st.hero_units[0].recharge_at = 7;
  st.hero_units[0].uses = 2;
  st.hero_units[0].superseded = true;
  EXPECT_EQ(hex(runs_of(st)),
            hex(Bytes().raw("GRHC").u32(1).id({3, 4}).b(1).b(0).raw("GHCR").u32(7).raw("SESU").u32(2).raw("RPUS")));
  // The hero group is fed the same way in both layouts.
  EXPECT_EQ(runs_of(st, true), runs_of(st, false));
}

TEST(SnapshotHashRuns, CommandsFeedTheirOwnKindCodes) {
  BattleState st = bare_state();
  // Each command feeds its team (Red gives 1, Blue gives 0), its three numbers, then a kind code:
  // 1 for a deploy, followed by the card and point, or 2 for an ability. The ability values
  // 4294967296 and 4294967297 feed as 0 and 1, their low 32 bits.
  st.commands.push_back(PendingCommand{Team::Red, 1, 2, 3, DeployCommand{5, Vec2{6, 7}}});
  st.commands.push_back(PendingCommand{Team::Blue, 8, 9, 10, AbilityCommand{4294967296ull}});
  st.commands.push_back(PendingCommand{Team::Blue, 8, 9, 10, AbilityCommand{4294967297ull}});
  EXPECT_EQ(hex(runs_of(st)), hex(Bytes()
                                      .raw("QDMC").u32(3)
                                      .u32(1).u32(1).u32(2).i32(3).u32(1).u32(5).point({6, 7})
                                      .u32(0).u32(8).u32(9).i32(10).u32(2).u32(0)
                                      .u32(0).u32(8).u32(9).i32(10).u32(2).u32(1)));
}

TEST(SnapshotHashRuns, PairsAndTriples) {
  BattleState st = bare_state();
  st.deflects.push_back({EntityId{1, 2}, 3});
  st.ladder_asks.push_back(LadderAsk{EntityId{4, 5}, true, EntityId{6, 7}});
  st.ladder_asks.push_back(LadderAsk{EntityId{8, 9}, false, std::nullopt});
  // client_rng is fed under its own tag after the deflect and ladder groups.
  st.client_rng = 11;
  EXPECT_EQ(hex(runs_of(st)), hex(Bytes()
                                      .raw("CLFD").u32(1).id({1, 2}).u32(3)
                                      .raw("RDAL").u32(2).id({4, 5}).u32(1).id({6, 7}).u32(1)
                                      .id({8, 9}).u32(0).u32(0)
                                      .raw("1SRX").u32(11)));
}

TEST(SnapshotHashRuns, FallsAndThePlusOneForm) {
  BattleState st = bare_state();
  // An optional uint32 in this form feeds 0 when it is absent and the value plus one otherwise:
  // nullopt gives 0, 0 gives 1, and 41 gives 0x2A.
  st.falls.push_back(FallRun{EntityId{1, 0}, 2, std::nullopt});
  st.falls.push_back(FallRun{EntityId{1, 0}, 2, 0u});
  st.falls.push_back(FallRun{EntityId{1, 0}, 2, 41u});
  EXPECT_EQ(hex(runs_of(st)), hex(Bytes()
                                      .raw("LLAF").u32(3)
                                      .id({1, 0}).u32(2).u32(0)
                                      .id({1, 0}).u32(2).u32(1)
                                      .id({1, 0}).u32(2).u32(0x2A)));
  // 4294967295 has no plus-one form, in any of the six fields that use it.
  const auto huge = std::optional<std::uint32_t>{0xFFFFFFFFu};
  std::vector<BattleState> bad(6, bare_state());
  bad[0].falls.push_back(FallRun{EntityId{}, 0, huge});
  bad[1].warps.strikes.push_back(StrikeRun{EntityId{}, 0, huge});
  bad[2].warps.guards.push_back(GuardRun{});
  bad[2].warps.guards[0].arrived = huge;
  bad[3].warps.flags.push_back(FlagRun{EntityId{}, 0, 0, huge});
  bad[4].warps.tombs.push_back(TombRun{});
  bad[4].warps.tombs[0].pressed = huge;
  bad[5].warps.tombs.push_back(TombRun{});
  bad[5].warps.tombs[0].tomb_gone = huge;
  // Each of the six states holds 0xFFFFFFFF in one plus-one field, and hashing each one throws
  // InternalError.
  for (const BattleState& b : bad) EXPECT_THROW(b.state_hash(false), InternalError);
  // 0xFFFFFFFE plus one still fits in 32 bits, so this value hashes without an error.
  bad[0].falls[0].land_at = 0xFFFFFFFEu;
  EXPECT_NO_THROW(bad[0].state_hash(false));
}

TEST(SnapshotHashRuns, WarpBoard) {
  BattleState st = bare_state();
  // Any warp list adds the PRAW header with its two words before its own group. An absent reroll
  // point feeds 0, and a present one feeds 1 and then the point.
  st.warps.rerolls.push_back(RerollRun{EntityId{1, 2}, 3, 4, 5, std::nullopt});
  st.warps.rerolls.push_back(RerollRun{EntityId{1, 2}, 3, 4, 5, Vec2{6, 7}});
  EXPECT_EQ(hex(runs_of(st)), hex(Bytes()
                                      .raw("PRAW").u32(0).u32(0)
                                      .raw("LRER").u32(2)
                                      .id({1, 2}).u32(3).i32(4).u32(5).u32(0)
                                      .id({1, 2}).u32(3).i32(4).u32(5).u32(1).point({6, 7})));
  // A soul run's order feeds its length and then each character as a u32, so 'a', 'b', 'c' give
  // 0x61, 0x62, 0x63. The other fields feed their zeros.
  BattleState souls = bare_state();
  SoulRun run;
  run.id = EntityId{1, 1};
  run.order = {'a', 'b', 'c'};
  souls.warps.soul_runs.push_back(run);
  EXPECT_EQ(hex(runs_of(souls)), hex(Bytes()
                                         .raw("PRAW").u32(0).u32(0).raw("LUOS").u32(0).u32(1)
                                         .id({1, 1}).u32(0).u32(0).i32(0).u32(0).point({0, 0}).i32(0).i32(0)
                                         .u32(3).u32(0x61).u32(0x62).u32(0x63)));
  // The magic list has no tag and adds nothing while empty.
  BattleState magic = bare_state();
  // The magic count follows the warp header directly, with no tag. Red feeds 1.
  magic.warps.magic.push_back(MagicRun{EntityId{2, 0}, Team::Red, 3, 4});
  EXPECT_EQ(hex(runs_of(magic)), hex(Bytes().raw("PRAW").u32(0).u32(0).u32(1).id({2, 0}).u32(1).u32(3).u32(4)));
}

TEST(SnapshotHashRuns, EvolutionBoard) {
  BattleState st = bare_state();
  // A non-empty attack_areas list is enough to emit the board header. Format 3 leaves out the
  // whole board, so its hash stays the bare state's hash.
  st.evo.attack_areas.push_back(EntityId{1, 1});  // never fed, but the board is no longer empty
  EXPECT_EQ(hex(runs_of(st)), hex(Bytes().raw("1OVE").u32(0).u32(0).u32(0).u32(0)));
  EXPECT_EQ(runs_of(st, true), "");
  EXPECT_NE(st.state_hash(false), bare_state().state_hash(false));
  EXPECT_EQ(st.state_hash(true), bare_state().state_hash(true));

  BattleState winds = bare_state();
  // An absent value in the last field feeds 0x80000000, and -1 feeds as itself.
  winds.evo.winds.push_back(WindState{EntityId{2, 0}, Team::Red, 3, Vec2{4, 5}, 6, 7, std::nullopt});
  winds.evo.winds.push_back(WindState{EntityId{2, 0}, Team::Red, 3, Vec2{4, 5}, 6, 7, -1});
  EXPECT_EQ(hex(runs_of(winds)), hex(Bytes()
                                         .raw("1OVE").u32(0).u32(0).u32(0).u32(0)
                                         .raw("DNIW").u32(2)
                                         .id({2, 0}).u32(1).u32(3).point({4, 5}).i32(6).i32(7).u32(0x80000000)
                                         .id({2, 0}).u32(1).u32(3).point({4, 5}).i32(6).i32(7).i32(-1)));

  BattleState next = bare_state();
  // next_group alone emits the header, which carries the value in its third word.
  next.evo.next_group = 1;
  EXPECT_EQ(hex(runs_of(next)), hex(Bytes().raw("1OVE").u32(0).u32(0).u32(1).u32(0)));
}

TEST(SnapshotHashRuns, ScheduledActions) {
  BattleState st = bare_state();
  // The scheduled list has no tag before its count of 4. Each action feeds its time, then a kind
  // tag, then its fields. The ability action's last flag adds the bare tag TIAW. Format 3 feeds
  // none of this.
  st.scheduled.push_back(Scheduled{1, TransformAction{EntityId{2, 3}, 4, true}});
  st.scheduled.push_back(Scheduled{5, DamageAction{EntityId{6, 7}, 8, 9}});
  st.scheduled.push_back(Scheduled{10, BuffAction{EntityId{11, 12}, 13, 14}});
  st.scheduled.push_back(Scheduled{15, AbilityAction{EntityId{16, 17}, Team::Red, 18, true, true}});
  EXPECT_EQ(hex(runs_of(st)), hex(Bytes()
                                      .u32(4)
                                      .i32(1).raw("SNRT").id({2, 3}).u32(4).b(1)
                                      .i32(5).raw("EGMD").id({6, 7}).i32(8).i32(9)
                                      .i32(10).raw("FFUB").id({11, 12}).u32(13).i32(14)
                                      .i32(15).raw("TLBA").id({16, 17}).u32(1).i32(18).b(1).raw("TIAW")));
  EXPECT_EQ(runs_of(st, true), "");
}

// One element in every group: the tags come in the hash's order, whatever the saved order.
TEST(SnapshotHashRuns, GroupOrder) {
  BattleState st = bare_state();
  st.hero_units.push_back(HeroUnit{});
  st.commands.push_back(PendingCommand{});
  st.deflects.push_back({});
  st.ladder_asks.push_back({});
  st.chains.push_back(ChainRun{});
  st.chains[0].aim = Vec2{};
  st.throws.push_back(ThrowRun{});
  st.slaps.runs.push_back(SlapRun{});
  st.warps.runs.push_back(WarpRun{});
  st.warps.tethers.push_back(TetherRun{});
  st.warps.ramps.push_back(RampRun{});
  st.warps.guards.push_back(GuardRun{});
  st.warps.flag_plays.push_back({});
  st.warps.sieges.push_back(SiegeRun{});
  st.warps.tombs.push_back(TombRun{});
  st.warps.souls.push_back(SoulKing{});
  st.warps.lanes.push_back(LaneRun{});
  st.warps.dismounts.push_back(DismountRun{});
  st.client_rng = 1;
  st.taunts.taunted.push_back(Taunted{});
  st.falls.push_back(FallRun{});
  st.quests.push_back(QuestRun{});
  st.lifts.push_back(LiftRun{});
  st.spins.push_back(SpinRun{});
  EvoBoard& b = st.evo;
  b.spears.push_back({});
  b.first_hits.push_back({});
  b.rings.push_back(RingRun{});
  b.cages.push_back(CageRun{});
  b.freed.push_back({});
  b.poisons.push_back(PoisonRun{});
  b.furnaces.push_back(FurnaceRun{});
  b.snipe_last.push_back({});
  b.rage_ghosts.push_back(RageGhostRun{});
  b.drills.push_back(DrillRun{});
  b.nets.push_back(NetRun{});
  b.volleys.push_back({});
  b.spawn_gates.push_back({});
  b.witch_waves.push_back({});
  b.souls.push_back({});
  b.uppercuts.push_back(UppercutRun{});
  b.barrel_drops.push_back({});
  b.armies.push_back(ArmyMember{});
  b.winds.push_back(WindState{});
  b.stages.push_back({});
  b.rages.push_back({});
  st.scheduled.push_back(Scheduled{0, AbilityAction{}});
  const std::string runs = runs_of(st);
  // LUOS appears twice, once for the warp souls and once for the board souls, so each search must
  // start past the previous match for both to be found.
  const char* order[] = {"GRHC", "QDMC", "CLFD", "RDAL", "SNHC", "1MIA", "WRHT", "PALS", "PRAW", "HTET", "PMAR",
                         "RAUG", "GALF", "EGES", "BMOT", "LUOS", "ENAL", "TNMD", "1SRX", "NUAT", "LLAF", "SEUQ",
                         "TFIL", "NIPS", "1OVE", "1RPS", "SOHG", "GNIR", "EGAC", "EERF", "SIOP", "NRUF", "TLNS",
                         "TSHG", "LLRD", "STEN", "YLOV", "ETAG", "CTIW", "LUOS", "TCPU", "RRAB", "YMRA", "DNIW",
                         "1GTS", "1MAR", "TLBA"};
  std::size_t at = 0;
  // Each tag is searched from just past the last match, so a tag that is missing or out of order
  // fails its ASSERT.
  for (const char* tag : order) {
    const std::size_t found = runs.find(tag, at);
    ASSERT_NE(found, std::string::npos) << tag;
    at = found + 4;
  }
  // Format 3 leaves out the board and the scheduled actions and nothing else of these groups.
  const std::string runs3 = runs_of(st, true);
  // In format 3 the stream stops where the board's 1OVE tag starts in the plain layout.
  EXPECT_EQ(runs3, runs.substr(0, runs.find("1OVE")));
}

}  // namespace snapshot_hash_runs_test
}  // namespace kobrant
