// The state hash's byte stream, held byte for byte against its documented layout: the whole
// stream of a bare battle, then each group's forms on small states.
#include <gtest/gtest.h>

#include "fixed/fnv.hpp"
#include "snapshot_hash_support.hpp"

namespace kobrant {
namespace snapshot_hash_stream_test {

using namespace snapshot_hash_support;

// The stream of a bare state: header, two empty players, the empty table, empty lists.
std::string bare_stream(const BattleState& st, bool format3) {
  // Bytes gathers the stream in feed order, each call appending its value's bytes. The order of
  // these calls is itself the layout being checked, so moving a field in the hash breaks the match
  // even when every value is right.
  Bytes b;
  // The stream of a bare state starts with a zero word and two zero bytes.
  b.u32(0).b(0).b(0);
  for (int i = 0; i < 6; ++i) b.b(0);  // towers down
  // Each of the six tower entries is a presence byte, followed by the id only when it is set.
  // HeaderForms shows that setting towers[1][2] turns the last of these 00 bytes into 01 followed
  // by the id.
  for (int i = 0; i < 6; ++i) b.b(0);  // no tower
  // These are the two king wake times, each written as 0xFFFFFFFF while absent. In HeaderForms, a
  // value of 5 for the second one takes the place of the second 0xFFFFFFFF. A value of -1 leaves
  // the stream exactly as it is when the time is absent.
  b.u32(0xFFFFFFFF).b(0).u32(0xFFFFFFFF).b(0);
  // The word just before the generator text is the outcome. HeaderForms sets it to 1 for a draw, 2
  // when blue wins and 3 when red wins.
  b.b(0).u32(0);
  // The generator is written as its JSON text, without a length prefix, so the text of a different
  // state or increment changes the stream's length.
  b.raw("{\"state\":0,\"inc\":1}");
  // The calibration models are read from st instead of being written as literals, so the expected
  // stream follows whatever bare_state chose. Each model goes in as its enumerator's value.
  b.u32(static_cast<std::uint32_t>(st.calib.path_model)).u32(static_cast<std::uint32_t>(st.calib.push_model));
  b.u32(static_cast<std::uint32_t>(st.calib.footprint_model)).u32(0);
  // Each player row begins with eight zero bytes and two zero words. PlayerRows shows hand cards,
  // a refill time and the mirror's last play being inserted around these bytes.
  for (int p = 0; p < 2; ++p) b.u64(0).u32(0).u32(0);
  b.u32(0).u32(0).u32(0);  // free, team counters
  // Format 3 skips this word. It is the only difference between the two bare streams, and the
  // inequality check at the end of the next test rests on it.
  if (!format3) b.u32(0);  // creation counter
  b.u32(0);                // slots
  b.u32(0);                // projectiles
  if (!format3) b.u32(0).u32(0).u32(0);  // spells, knocks, stuns
  b.u32(0).u32(0).u32(0);                // spawn queue, hits, death queue
  // The Bytes value turns into the std::string the caller compares.
  return b;
}

// For each layout, the tape must match the hand-built stream byte for byte. The hash must also
// equal FNV-1a over that tape, which ties state_hash to the bytes checked here.
TEST(SnapshotHashStream, BareStateFeedsTheDocumentedStreamInBothLayouts) {
  const BattleState st = bare_state();
  for (bool f3 : {false, true}) {
    const std::string tape = state_hash_stream(st, f3);
    // Both sides are compared as hex, so a failure prints the two streams in a readable form that
    // shows where they part.
    EXPECT_EQ(hex(tape), hex(bare_stream(st, f3))) << "format3 " << f3;
    EXPECT_EQ(fnv1a64(tape), st.state_hash(f3));
  }
  // Equal states, equal hashes; the two layouts differ by the creation counter alone.
  EXPECT_EQ(bare_state().state_hash(false), st.state_hash(false));
  // The bare streams differ by one word, so their hashes are expected to differ as well.
  EXPECT_NE(st.state_hash(false), st.state_hash(true));
}

// Each case edits one header field on a fresh bare state and checks the format-20 stream against
// the bare one, with old_bytes swapped for new_bytes.
TEST(SnapshotHashStream, HeaderForms) {
  const BattleState base = bare_state();
  // The reference is computed once and reused. Each case starts from a new bare_state, and the
  // previous test showed that equal bare states give equal streams.
  const std::string before = state_hash_stream(base, false);
  struct Case {
    const char* what;
    // A function pointer is enough here, because captureless lambdas convert to it.
    void (*change)(BattleState&);
    std::string old_bytes;
    std::string new_bytes;
  };
  // The outcome pairs carry the following "{" along with the zero word, so the match lands on the
  // outcome and not on some earlier zero word. The -1 case has empty old and new bytes, which
  // means the stream must come out unchanged.
  const Case cases[] = {
      {"draw", [](BattleState& s) { s.outcome = Outcome::Draw; }, Bytes().u32(0).raw("{"), Bytes().u32(1).raw("{")},
      {"blue wins", [](BattleState& s) { s.outcome = Outcome::BlueWins; }, Bytes().u32(0).raw("{"),
       Bytes().u32(2).raw("{")},
      {"red wins", [](BattleState& s) { s.outcome = Outcome::RedWins; }, Bytes().u32(0).raw("{"),
       Bytes().u32(3).raw("{")},
      {"generator (1, 3)", [](BattleState& s) { s.rng = Rng{1, 3}; }, "{\"state\":0,\"inc\":1}",
       "{\"state\":1,\"inc\":3}"},
      {"king wake 5", [](BattleState& s) { s.king_wake_ms[1] = 5; }, Bytes().b(0).u32(0xFFFFFFFF).b(0).b(0),
       Bytes().b(0).u32(5).b(0).b(0)},
      {"king wake -1 feeds as absent", [](BattleState& s) { s.king_wake_ms[0] = -1; }, "", ""},
      {"a tower", [](BattleState& s) { s.towers[1][2] = EntityId{4, 1}; },
       Bytes().b(0).b(0).u32(0xFFFFFFFF), Bytes().b(0).b(1).id({4, 1}).u32(0xFFFFFFFF)},
  };
  // Each case builds its own state, so one case's change never carries into the next.
  for (const Case& c : cases) {
    BattleState st = bare_state();
    c.change(st);
    const std::string after = state_hash_stream(st, false);
    EXPECT_TRUE(is_replacement(before, after, c.old_bytes, c.new_bytes)) << c.what << ": " << hex(after);
  }
  // The generator text is 19 bytes, written without a length.
  EXPECT_EQ(std::string("{\"state\":1,\"inc\":3}").size(), 19u);
}

// Player fields are either inserted into or swapped into the bare format-20 stream, one block at a
// time.
TEST(SnapshotHashStream, PlayerRows) {
  const std::string before = state_hash_stream(bare_state(), false);
  {
    BattleState st = bare_state();
    // With a two-entry hand, the zero count becomes 2, followed by the four bytes of each entry.
    st.players[0].hand = {kPlain, kEmptyHandSlot};
    EXPECT_TRUE(is_replacement(before, state_hash_stream(st, false), Bytes().u32(0).u32(0),
                               Bytes().u32(2).u32(0).raw(std::string("\xFF\xFF\0\0", 4)).u32(0)));
  }
  {
    BattleState st = bare_state();
    st.players[1].refill_ms = -5;
    // A negative refill time is fed under its own tag, followed by eight bytes. Those eight bytes
    // are -5 as a little-endian two's-complement 64-bit value, which is why the first byte is FB
    // and the rest are FF.
    const std::string put = Bytes().raw("LLFR").raw(std::string("\xFB\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    EXPECT_TRUE(is_insertion(before, state_hash_stream(st, false), put));
  }
  {
    // last_played is fed only beside a mirror card, and only in format 20.
    BattleState st = bare_state();
    st.players[0].last_played = kLoaded;
    // With no mirror card in the queue, last_played adds nothing, even though it is set.
    EXPECT_EQ(state_hash_stream(st, false), before);
    // With the mirror queued, the stream now carries last_played. It is fed as a count of 1 and
    // the card, in the place where the count of 0 was, before the next player's eight zero bytes.
    st.players[0].queue = {kMirror};
    BattleState no_last = st;
    no_last.players[0].last_played.reset();
    const std::string with = state_hash_stream(st, false);
    const std::string without = state_hash_stream(no_last, false);
    EXPECT_TRUE(is_replacement(without, with, Bytes().u32(0).u64(0), Bytes().u32(1).u32(kLoaded).u64(0)));
    // Format 3 ignores last_played even next to the mirror, so the streams with and without it are
    // identical.
    EXPECT_EQ(state_hash_stream(st, true), state_hash_stream(no_last, true));
  }
  {
    BattleState st = bare_state();
    st.players[0].evo = {EvoCounter{2, 3, 4, 9}};
    st.players[0].heroes = {kLoaded};
    st.players[0].champions = {kPlain};
    // In format 20, the evolution counter goes in as its four words, and heroes and champions each
    // go in under a tag with a count and their cards.
    const std::string put = Bytes()
                                .u32(1).u32(2).u32(3).u32(4)
                                .raw("OREH").u32(1).u32(kLoaded)
                                .raw("MAHC").u32(1).u32(kPlain);
    EXPECT_TRUE(is_insertion(before, state_hash_stream(st, false), put));
    // Format 3 drops the evolution counter but keeps the tagged hero and champion lists.
    const std::string put3 = Bytes().raw("OREH").u32(1).u32(kLoaded).raw("MAHC").u32(1).u32(kPlain);
    EXPECT_TRUE(is_insertion(state_hash_stream(bare_state(), true), state_hash_stream(st, true), put3));
  }
}

// A card id the database does not know makes state_hash throw InternalError, both for a queue
// entry and for a unit's card. A buff id of 50 only has to pass without throwing.
TEST(SnapshotHashStream, CardRowsOutsideTheDatabaseAreInternalFailures) {
  BattleState st = bare_state();
  st.players[0].queue = {77};
  EXPECT_THROW(st.state_hash(false), InternalError);
  BattleState unit = bare_state();
  add_unit(unit, kPlain);
  unit.ents.card[0] = 4;
  EXPECT_THROW(unit.state_hash(false), InternalError);
  // A buff row beyond the table is bounded by the hash itself.
  BattleState buff = bare_state();
  add_unit(buff, kPlain);
  buff.ents.buff(0, 0).id = 50;
  EXPECT_NO_THROW(buff.state_hash(false));
}

TEST(SnapshotHashStream, DeadSlotFeedsItsGenerationAndZero) {
  BattleState st = bare_state();
  const EntityId id = add_unit(st, kPlain);
  // Removing the unit and then setting the generation to 9 gives a dead slot with a known
  // generation to look for.
  st.ents.remove(id);
  st.ents.generation[0] = 9;
  const std::string tape = state_hash_stream(st, false);
  // The slot's part of the table ends with the generation 9 and then a 00 byte. No further rows
  // follow it for a dead slot.
  const std::string table = Bytes().u32(1).u32(0).u32(1).u32(0).u32(1).u32(1).u32(9).b(0);
  EXPECT_NE(tape.find(table), std::string::npos) << hex(tape);
  // Alive again, the slot's rows follow.
  st.ents.alive[0] = true;
  // Marking the slot alive again brings its rows back, which adds more than a hundred bytes.
  EXPECT_GT(state_hash_stream(st, false).size(), tape.size() + 100);
}

// Every case below adds one field's bytes to a single-unit base stream. Each field is fed only
// when set or when its column is present.
TEST(SnapshotHashStream, SlotRows) {
  BattleState base = bare_state();
  add_unit(base, kPlain);
  base.calib.death_slide_aim = DeathSlideAim::CurrentRay;
  const std::string before = state_hash_stream(base, false);
  struct Case {
    const char* what;
    void (*change)(Entities&);
    std::string put;
  };
  // Some rows start with a presence byte, as special_on does with 00 or 01 and an id. Others
  // appear only as a tag with their values. The one-millisecond grounded case shows that the
  // smallest positive value is still fed.
  const Case cases[] = {
      {"special_ms without special_on", [](Entities& e) { e.special_ms[0] = 7; }, Bytes().b(0).i32(7)},
      {"special_on", [](Entities& e) { e.special_on[0] = EntityId{3, 2}; }, Bytes().b(1).id({3, 2}).i32(0)},
      {"hooked", [](Entities& e) { e.hooked_by[0] = EntityId{5, 0}; }, Bytes().id({5, 0})},
      {"drag idle", [](Entities& e) { e.drag_idle[0] = true; }, "ELDI"},
      {"tunnel", [](Entities& e) { e.tunnel_dest[0] = Vec2{1, 2}; }, Bytes().raw("LNUT").point({1, 2})},
      {"grounded", [](Entities& e) { e.grounded_ms[0] = 3; }, Bytes().raw("DNRG").i32(3)},
      {"grounded for one more millisecond", [](Entities& e) { e.grounded_ms[0] = 1; }, Bytes().raw("DNRG").i32(1)},
      {"cloned", [](Entities& e) { e.cloned[0] = true; }, Bytes().u32(0xC1)},
      {"combo", [](Entities& e) { e.combo_ix[0] = 2; }, Bytes().raw("BMOC").u32(2)},
      {"enchanted", [](Entities& e) { e.enchant[0] = EnchantSlot{EntityId{1, 1}, 2, 3, 4, -5}; },
       Bytes().raw("HCNE").id({1, 1}).u32(2).i32(3).u32(4).i32(-5)},
      {"mounted", [](Entities& e) {
         e.attached_to[0] = EntityId{6, 0};
         e.attach_offset[0] = Vec2{-1, 1};
       },
       Bytes().id({6, 0}).point({-1, 1})},
      {"death slide", [](Entities& e) {
         e.death_slide_radius[0] = 10;
         e.death_slide_centre[0] = Vec2{4, 5};
         e.death_slide_until[0] = 8;
       },
       Bytes().point({4, 5}).i32(10).u32(8)},
      {"reach hidden buff", [](Entities& e) { e.buff(0, 3).reach_hidden = true; }, "DIHR"},
      {"buff crown amount", [](Entities& e) { e.buff(0, 1).crown_amount = 6; }, Bytes().i32(6)},
      {"buff source point", [](Entities& e) { e.buff(0, 2).source = Vec2{7, -7}; }, Bytes().point({7, -7})},
  };
  for (const Case& c : cases) {
    BattleState st = base;
    c.change(st.ents);
    EXPECT_TRUE(is_insertion(before, state_hash_stream(st, false), c.put)) << c.what;
    // Every one of these rows is format 20's alone.
    EXPECT_EQ(state_hash_stream(st, true), state_hash_stream(base, true)) << c.what;
  }
  // A buff without a death spawn feeds no source level, whatever the slot holds.
  BattleState plain_buff = base;
  plain_buff.ents.buff(0, 0).id = 1;
  BattleState leveled = plain_buff;
  // Setting a source level on a buff with id 1 changes nothing in the stream. The level is fed
  // only when the buff is the death-spawn buff, as LiveSlotRowsInTableOrder shows.
  leveled.ents.buff(0, 0).src_level = 5;
  EXPECT_EQ(state_hash_stream(leveled, false), state_hash_stream(plain_buff, false));
  // A column that does not reach the slot feeds nothing for it.
  BattleState short_cols = base;
  // Clearing these three columns leaves them shorter than the slot index, and the stream must then
  // equal the base. This also shows that the base values of these columns were feeding nothing.
  short_cols.ents.tunnel_dest.clear();
  short_cols.ents.grounded_ms.clear();
  short_cols.ents.cloned.clear();
  EXPECT_EQ(state_hash_stream(short_cols, false), before);
  // The route goal and the lifetime entries are fed in both layouts.
  BattleState life = base;
  life.lifetime_ms = {42};
  // Without a lifetime entry, the slot feeds 0xFFFFFFFF in that place, and 42 takes exactly those
  // four bytes.
  EXPECT_TRUE(is_replacement(state_hash_stream(base, true), state_hash_stream(life, true), Bytes().u32(0xFFFFFFFF),
                             Bytes().i32(42)));
}

// Every column gets its own number, so each field's bytes can be told apart. The expected slot is
// built as head, format-20 block and tail, and then searched for in each layout's stream.
TEST(SnapshotHashStream, LiveSlotRowsInTableOrder) {
  BattleState st = bare_state();
  add_unit(st, kLoaded);
  Entities& e = st.ents;
  e.team[0] = Team::Red;
  e.kind[0] = EntityKind::Building;
  e.level[0] = 3;
  e.team_seq[0] = 4;
  e.spawn_tick[0] = 5;
  e.pos[0] = {6, 7};
  e.hp[0] = 8;
  e.max_hp[0] = 9;
  e.shield[0] = 10;
  e.damage[0] = 11;
  e.death_damage[0] = 12;
  e.radius[0] = 13;
  e.mass[0] = 14;
  e.speed[0] = 15;
  e.flying[0] = true;
  e.target[0] = EntityId{16, 17};
  e.target_locked[0] = true;
  e.attack_phase[0] = AttackPhase::Cooldown;
  e.attack_ms[0] = 18;
  e.deploy_ms[0] = 19;
  e.stun_ms[0] = 20;
  // The first value, kDeathSpawnBuff + 1, is a death-spawn buff, so the slot feeds its source
  // level among the buff's words.
  e.buff(0, 0) = BuffSlot{kDeathSpawnBuff + 1, 21, 22, 23, Vec2{24, 25}, 26, 27, true};
  e.stomp_clock[0] = 28;
  e.retarget_on_resume[0] = true;
  e.retarget_wait[0] = 29;
  e.target_doomed[0] = true;
  e.launched_beyond[0] = true;
  e.life_state[0] = 30;
  e.life_ms[0] = 31;
  e.life_target[0] = EntityId{32, 33};
  e.life_n[0] = 34;
  e.reveal_from[0] = 35;
  e.mana_ms[0] = 36;
  e.attached_to[0] = EntityId{37, 38};
  e.attach_offset[0] = {39, 40};
  e.attack_seq[0] = 41;
  e.enchant_state[0] = 42;
  e.enchant_ms[0] = 43;
  e.enchant_picks[0] = {EntityId{44, 45}};
  e.enchant[0] = EnchantSlot{EntityId{46, 47}, 48, 49, 50, 51};
  e.parry_ms[0] = 52;
  e.idle_back[0] = 53;
  e.chase_dropped[0] = EntityId{54, 55};
  e.chase_last_pos[0] = {56, 57};
  e.chase_lane_walk[0] = true;
  e.load_hold[0] = 58;
  e.landed_at[0] = 59;
  e.combo_ix[0] = 60;
  e.spawn_lane[0] = 61;
  e.lane_window_end[0] = 62;
  e.fired_at[0] = EntityId{63, 64};
  e.stagger_ms[0] = 65;
  e.death_slide_centre[0] = {66, 67};
  e.death_slide_radius[0] = 68;
  e.death_slide_until[0] = 69;
  e.death_slide_end[0] = {70, 71};
  e.kamikaze_from[0] = 72;
  e.acquirable_from[0] = 73;
  // As with AttackPhase::Cooldown and HideState::Rising, this enumerator is fed as the word 2, as
  // the expected bytes below show.
  e.dash_state[0] = DashState::Dashing;
  e.dash_mark[0] = 74;
  e.dash_goal[0] = {75, 76};
  e.dash_target[0] = EntityId{77, 78};
  e.dash_blocked[0] = true;
  e.dash_immune_until[0] = 79;
  e.special_on[0] = EntityId{80, 81};
  e.special_ms[0] = 82;
  e.hooked_by[0] = EntityId{83, 84};
  e.drag_idle[0] = true;
  e.tunnel_dest[0] = Vec2{85, 86};
  e.grounded_ms[0] = 87;
  e.cloned[0] = true;
  e.knock_rem[0] = {88, 89};
  e.knock_ms[0] = 90;
  e.seg_dir[0] = {91, 92};
  e.move_ticks[0] = 93;
  e.hide[0] = HideState::Rising;
  e.hide_ms[0] = 94;
  e.spawn_ms[0] = 95;
  e.spawn_wave_left[0] = 96;
  e.spawned_by[0] = EntityId{97, 98};
  e.charge_progress[0] = 99;
  e.charged[0] = true;
  e.facing[0] = {100, 101};
  e.avoid_offset[0] = 102;
  e.push_target[0] = {103, 104};
  e.push_speed[0] = 105;
  e.push_active[0] = true;
  e.jumping[0] = true;
  e.creation_seq[0] = 106;
  e.attack_load_ms[0] = 107;
  e.move_frac[0] = {108, 109};
  e.route[0] = {Vec2{110, 111}};
  e.route_goal[0] = Vec2{112, 113};
  e.last_plan_tick[0] = 114;
  st.lifetime_ms = {115};
  st.lifetime_acc = {116};
  // Never fed.
  e.source[0] = 200;
  e.push_applied[0] = {1, 1};
  e.push_neighbours[0] = 5;
  // Many format-20 rows are fed only under particular calibration values, as
  // CalibrationConditionsOfTheSlot shows. The support helper sets those values before the expected
  // bytes are built.
  slot_conditions_on(st.calib);

  Bytes head;
  head.u32(1).u32(1).u32(kLoaded).i32(3).u32(4).u32(5).point({6, 7});
  // Absent flags and targets would feed shorter forms. Here every flag is 01 and the target has
  // its presence byte followed by its eight-byte id.
  head.i32(8).i32(9).i32(10).i32(11).i32(12).i32(13).i32(14).i32(15).b(1).b(1).id({16, 17}).b(1).u32(2);
  head.i32(18).i32(19).i32(20);
  Bytes tail;
  // The tail holds the movement fraction, the route as a count and its points, a presence byte
  // with the route goal, the last plan tick and the lifetime entry. Both layouts feed all of it.
  tail.point({108, 109}).u32(1).point({110, 111}).b(1).point({112, 113}).u32(114).i32(115);
  Bytes f20;
  // The reach-hidden flag of buff slot 0 adds its tag after that slot's words.
  f20.u32(kDeathSpawnBuff + 1).i32(21).i32(22).i32(23).point({24, 25}).i32(26).i32(27).raw("DIHR");
  // The other three buff slots are empty, and each is still fed as four zero words.
  for (int k = 1; k < 4; ++k) f20.u32(0).i32(0).i32(0).i32(0);
  f20.i32(28).b(1).i32(29).b(1).b(1);
  f20.u32(30).i32(31).b(1).id({32, 33}).u32(34);
  f20.u32(35).i32(36).id({37, 38}).point({39, 40}).u32(41);
  // The enchant picks go in as a count followed by each id.
  f20.u32(42).i32(43).u32(1).id({44, 45});
  f20.raw("HCNE").id({46, 47}).u32(48).i32(49).u32(50).i32(51);
  f20.i32(52).u32(53);
  f20.b(1).id({54, 55}).b(0);
  f20.point({56, 57}).b(1);
  f20.u32(58).u32(59).raw("BMOC").u32(60).u32(61).u32(62);
  f20.b(1).id({63, 64}).i32(65);
  f20.point({66, 67}).i32(68).u32(69).point({70, 71});
  f20.u32(72).u32(73);
  f20.u32(2).u32(74).point({75, 76}).b(1).id({77, 78}).b(1).u32(79);
  f20.b(1).id({80, 81}).i32(82).id({83, 84}).raw("ELDI");
  // The cloned flag is fed as the single word 0xC1. This matches its row in SlotRows.
  f20.raw("LNUT").point({85, 86}).raw("DNRG").i32(87).u32(0xC1);
  f20.point({88, 89}).i32(90).point({91, 92}).u32(93);
  f20.u32(2).i32(94).i32(95).i32(96).b(1).id({97, 98});
  f20.i32(99).b(1).point({100, 101}).i32(102);
  f20.point({103, 104}).i32(105).b(1).b(1).u32(106).i32(107);

  // In format 20, the slot is followed by the lifetime accumulator 116. Format 3 feeds no such
  // word.
  const std::string slot20 = Bytes().u32(1).u32(0).b(1).raw(head.s).raw(f20.s).raw(tail.s).i32(116);
  // In format 3, the whole format-20 block gives way to a single zero word between the head and
  // the tail.
  const std::string slot3 = Bytes().u32(1).u32(0).b(1).raw(head.s).u32(0).raw(tail.s);
  const std::string s20 = state_hash_stream(st, false);
  const std::string s3 = state_hash_stream(st, true);
  // The slot's rows sit inside the full stream, so the test looks for them as a substring and not
  // as an equal string.
  EXPECT_NE(s20.find(slot20), std::string::npos) << hex(s20);
  EXPECT_NE(s3.find(slot3), std::string::npos) << hex(s3);

  // The card's own blocks bring their rows in: the same slot on the plain card feeds fewer.
  BattleState plain = st;
  plain.ents.card[0] = kPlain;
  // On the plain card, the loaded card's own blocks disappear: 21 + 4 + 4 + 4 + 20 + 4 + 4 + 4 =
  // 65 bytes fewer.
  EXPECT_EQ(s20.size() - state_hash_stream(plain, false).size(), 21u + 4 + 4 + 4 + 20 + 4 + 4 + 4);
  // An evolution that snipes brings in the attack sequence alone of them.
  plain.ents.card[0] = kSniper;
  // On the sniper card, the four-byte attack sequence stays, so the gap shrinks by four to 61
  // bytes.
  EXPECT_EQ(s20.size() - state_hash_stream(plain, false).size(), 21u + 4 + 4 + 20 + 4 + 4 + 4);
  // An absent life target feeds 00 and eight zero bytes.
  BattleState untargeted = st;
  untargeted.ents.life_target[0].reset();
  // Both forms take nine bytes, a presence byte and an eight-byte id or eight zero bytes, so the
  // stream keeps its length while the bytes change.
  EXPECT_TRUE(is_replacement(s20, state_hash_stream(untargeted, false), Bytes().b(1).id({32, 33}),
                             Bytes().b(0).u64(0)));
  // acquirable_from is fed only while it is ahead of the tick.
  BattleState later = st;
  // At tick 73, acquirable_from (73) is no longer ahead of the tick, so its four bytes drop out.
  later.tick = 73;
  EXPECT_EQ(state_hash_stream(later, false).size(), s20.size() - 4);
}

// The base has every switch at a value that feeds none of these rows. Each case turns one rule on
// and checks how many bytes it adds in format 20, and checks that format 3 stays unchanged.
TEST(SnapshotHashStream, CalibrationConditionsOfTheSlot) {
  BattleState base = bare_state();
  add_unit(base, kPlain);
  base.calib.post_kill_wait = PostKillWait::None;
  base.calib.preserve_target_scope = PreserveTargetScope::AllAttackers;
  base.calib.chase_drop_range = ChaseDropRange::SightPlusRadii;
  base.calib.chase_drop_walking_away = ChaseDropWalkingAway::AnyTarget;
  base.calib.load_timer_target_loss = LoadTimerTargetLoss::RunsOn;
  base.calib.jump_landing_scope = JumpLandingScope::MovePass;
  base.calib.first_tower_pick = FirstTowerPick::CurrentX;
  base.calib.doomed_target_drop = DoomedTargetDrop::Keep;
  base.calib.formation_stagger_wait = FormationStaggerWait::Deploying;
  base.calib.dash_attack = DashAttack::None;
  const std::string before = state_hash_stream(base, false);
  struct Case {
    const char* what;
    void (*change)(Calib&);
    std::size_t bytes;
  };
  // The counts are the widths of the newly fed fields. For the dash, these are the state, the
  // mark, an eight-byte goal, two single bytes and the immune time, which gives 4 + 4 + 8 + 1 + 1
  // + 4 = 22. The spawn lane brings two words, making 8.
  const Case cases[] = {
      {"retarget wait", [](Calib& c) { c.post_kill_wait = PostKillWait::MeasuredList; }, 4},
      {"retarget wait and doomed", [](Calib& c) { c.post_kill_wait = PostKillWait::AttackFinish; }, 5},
      {"launched beyond", [](Calib& c) { c.preserve_target_scope = PreserveTargetScope::ProjectileAttackersOnly; }, 1},
      {"chase drop", [](Calib& c) { c.chase_drop_range = ChaseDropRange::ClientSightMinus1000; }, 2},
      {"chase last point and lane walk", [](Calib& c) {
         c.chase_drop_walking_away = ChaseDropWalkingAway::Client15535GrowingAway;
         c.chase_rescan_pass_over = ChaseRescanPassOver::Client15535RecedingLaneWalk;
       }, 9},
      {"chase last point", [](Calib& c) {
         c.chase_drop_walking_away = ChaseDropWalkingAway::Client15535GrowingAway;
         c.chase_rescan_pass_over = ChaseRescanPassOver::DropTick;
       }, 8},
      {"load hold", [](Calib& c) { c.load_timer_target_loss = LoadTimerTargetLoss::Client15535StandsAfterWalkLoss; }, 4},
      {"landed at", [](Calib& c) { c.jump_landing_scope = JumpLandingScope::Client15535WholeTick; }, 4},
      {"spawn lane", [](Calib& c) { c.first_tower_pick = FirstTowerPick::ClientSpawnLane; }, 8},
      {"fired at", [](Calib& c) { c.doomed_target_drop = DoomedTargetDrop::ProjectileAttackers; }, 1},
      {"stagger", [](Calib& c) { c.formation_stagger_wait = FormationStaggerWait::Client16402; }, 4},
      {"dash", [](Calib& c) { c.dash_attack = DashAttack::ClientDash; }, 4 + 4 + 8 + 1 + 1 + 4},
  };
  for (const Case& c : cases) {
    BattleState st = base;
    c.change(st.calib);
    EXPECT_EQ(state_hash_stream(st, false).size(), before.size() + c.bytes) << c.what;
    EXPECT_EQ(state_hash_stream(st, true), state_hash_stream(base, true)) << c.what;
  }
}

TEST(SnapshotHashStream, ProjectileParts) {
  BattleState base = bare_state();
  // A default projectile gives the reference in both layouts. Each block then adds one part and
  // expects an insertion.
  base.projectiles.push_back(Projectile{});
  const std::string before20 = state_hash_stream(base, false);
  const std::string before3 = state_hash_stream(base, true);
  {
    // Only straight and stop_on_hit: after `fresh`, the tags and the fields, in both layouts.
    BattleState st = base;
    Straight s;
    s.origin = Vec2{1, 2};
    s.reach = 3;
    s.hit = {EntityId{4, 0}};
    s.stop_on_hit = true;
    st.projectiles[0].straight = s;
    // The straight part is its tag and fields, then the hit list as a count and its ids.
    // stop_on_hit adds a trailing tag.
    const std::string put = Bytes()
                                .raw("TRTS").point({1, 2}).i32(3).i32(0).b(0).b(0).i32(0).i32(0).i32(0).i32(0)
                                .u32(1).id({4, 0}).raw("POTS");
    EXPECT_TRUE(is_insertion(before20, state_hash_stream(st, false), put));
    EXPECT_TRUE(is_insertion(before3, state_hash_stream(st, true), put));
  }
  {
    // A thrown part names its thrower behind its tag, in both layouts.
    BattleState st = base;
    Straight s;
    s.thrower = EntityId{5, 1};
    st.projectiles[0].straight = s;
    // With no hits, the count is 0. The thrower then follows under its own tag.
    const std::string put = Bytes()
                                .raw("TRTS").point({0, 0}).i32(0).i32(0).b(0).b(0).i32(0).i32(0).i32(0).i32(0)
                                .u32(0).raw("WRHT").id({5, 1});
    EXPECT_TRUE(is_insertion(before20, state_hash_stream(st, false), put));
    EXPECT_TRUE(is_insertion(before3, state_hash_stream(st, true), put));
  }
  {
    // `deflected` changes the format-20 hash only.
    BattleState st = base;
    st.projectiles[0].deflected = true;
    // deflected adds a tag in format 20 only.
    EXPECT_TRUE(is_insertion(before20, state_hash_stream(st, false), "DLFD"));
    EXPECT_EQ(state_hash_stream(st, true), before3);
  }
  {
    BattleState st = base;
    Projectile& p = st.projectiles[0];
    p.hook = EntityId{1, 2};
    p.release = std::pair<std::uint16_t, std::int32_t>{5, 6};
    p.buff = BuffApply{kDeathSpawnBuff, 100};
    p.buff_first = true;
    p.src_level = 7;
    p.enchant = EnchantPayload{EntityId{8, 0}, 9, 10};
    p.bonus_crown = 11;
    p.fixed = true;
    p.trail = SpearTrail{12, 13, 14, 15};
    p.bounce = BounceHop{16, 17, Vec2{18, 19}, {}};
    p.chain = ChainHop{20, 21, {EntityId{22, 0}}, 23, EvoHop{24, 25}};
    p.carrier = Carrier{Vec2{26, 27}, 28, 29, 30, 31};
    p.pulse = 99;            // not fed
    p.firer_card = 1;        // not fed
    p.firer = EntityId{};    // not fed
    // In format 20, every part is fed in this order, many of them behind tags. The buff's own
    // bytes are 01 followed by the source level.
    const std::string put = Bytes()
                                .id({1, 2})
                                .u32(5).i32(6)
                                .b(1).i32(7)
                                .raw("TBNE").id({8, 0}).u32(9).i32(10)
                                .raw("SNOB").i32(0).i32(11)
                                .raw("DXIF")
                                .raw("1LRT").u32(12).i32(13).u32(14).u32(15)
                                .raw("NUOB").u32(16).i32(17).point({18, 19}).u32(0)
                                .raw("1NHC").u32(20).u32(23).i32(21).u32(1).id({22, 0})
                                .raw("HCVE").u32(24).u32(25)
                                .raw("RRAC").point({26, 27}).u32(28).i32(29).i32(30).i32(31);
    EXPECT_TRUE(is_insertion(before20, state_hash_stream(st, false), put)) << hex(state_hash_stream(st, false));
    // Of all these parts, format 3 feeds only the carrier.
    const std::string put3 = Bytes().raw("RRAC").point({26, 27}).u32(28).i32(29).i32(30).i32(31);
    EXPECT_TRUE(is_insertion(before3, state_hash_stream(st, true), put3));
    // A buff without a death spawn, or a row past the table, brings nothing.
    p.buff = BuffApply{0, 100};
    const std::string plain_buff = state_hash_stream(st, false);
    p.buff = BuffApply{700, 100};
    // Buff id 0 and buff id 700 give the same stream. That stream is five bytes shorter than with
    // the death-spawn buff, because the 01 and the four-byte level 7 are gone.
    EXPECT_EQ(state_hash_stream(st, false), plain_buff);
    EXPECT_EQ(plain_buff.size(), before20.size() + put.size() - 5);
  }
}

// Each spell motion is fed as its own code, followed by its fields, after the spell's team, card,
// level, damage and pulse. The capture roll uses code 9, which breaks the otherwise running order.
TEST(SnapshotHashStream, SpellMotionsFeedTheirOwnCodes) {
  BattleState base = bare_state();
  struct Case {
    const char* what;
    SpellMotion motion;
    std::string fed;
  };
  const Case cases[] = {
      {"flight", FlightMotion{{1, 2}, {3, 4}, {5, 6}, 7}, Bytes().u32(0).point({1, 2}).point({3, 4}).point({5, 6}).i32(7)},
      {"airborne", AirborneMotion{{1, 2}, {3, 4}, {5, 6}, {7, 8}, 9},
       Bytes().u32(1).point({1, 2}).point({3, 4}).point({5, 6}).point({7, 8}).i32(9)},
      {"rolling", RollingMotion{{1, 2}, 3, 4, {EntityId{5, 6}}}, Bytes().u32(2).point({1, 2}).i32(3).i32(4).u32(1).id({5, 6})},
      {"capture roll", CaptureRollMotion{{1, 2}, 3, 4, {Captive{{5, 6}, 7, true}}},
       Bytes().u32(9).point({1, 2}).i32(3).u32(4).u32(1).id({5, 6}).i32(7).b(1)},
      {"area", AreaMotion{{1, 2}}, Bytes().u32(3).point({1, 2})},
      {"pulsing", PulsingMotion{Pulse{{1, 2}, 3, 4}}, Bytes().u32(4).point({1, 2}).i32(3).i32(4)},
      {"fuse", FuseMotion{{1, 2}, 3}, Bytes().u32(5).point({1, 2}).i32(3)},
      {"strikes", StrikesMotion{{1, 2}, 3, 4, 5, {EntityId{6, 7}}},
       Bytes().u32(6).point({1, 2}).i32(3).i32(4).u32(5).u32(1).id({6, 7})},
      {"scheduled", ScheduledMotion{{1, 2}, 3, 4}, Bytes().u32(7).point({1, 2}).u32(3).u32(4)},
      {"attached", AttachedMotion{{1, 2}, {3, 4}, 5, 6, 7}, Bytes().u32(8).id({1, 2}).point({3, 4}).u32(5).i32(6).i32(7)},
  };
  for (const Case& c : cases) {
    BattleState st = base;
    Spell sp;
    sp.team = Team::Red;
    sp.card = kMirror;
    sp.level = 11;
    sp.damage = 12;
    sp.pulse = 13;
    sp.flown = 500;  // never fed
    sp.motion = c.motion;
    st.spells.push_back(sp);
    const std::string head = Bytes().u32(1).u32(kMirror).i32(11).i32(12).i32(13);
    // The spell list's zero count becomes 1 followed by the spell. The word after it stays zero.
    EXPECT_TRUE(is_replacement(state_hash_stream(base, false), state_hash_stream(st, false), Bytes().u32(0).u32(0),
                               Bytes().u32(1).raw(head).raw(c.fed).u32(0)))
        << c.what;
    EXPECT_EQ(state_hash_stream(st, true), state_hash_stream(base, true)) << c.what;
    st.spells[0].depth = 2;
    // A depth of 2 adds its word between the spell's head and the motion. The default depth feeds
    // no word.
    EXPECT_TRUE(is_replacement(state_hash_stream(base, false), state_hash_stream(st, false), Bytes().u32(0).u32(0),
                               Bytes().u32(1).raw(head).u32(2).raw(c.fed).u32(0)))
        << c.what << " at depth 2";
  }
}

// Each block starts from a bare state and checks where the effect lists, spawn queue entries, hits
// and deaths go in the stream.
TEST(SnapshotHashStream, EffectsSpawnsHitsAndDeaths) {
  const BattleState base = bare_state();
  const std::string before = state_hash_stream(base, false);
  {
    BattleState st = bare_state();
    st.effects.knocks.push_back(KnockDisplacement{EntityId{1, 2}, Vec2{3, 4}});
    st.effects.knocks.push_back(KnockPush{EntityId{5, 6}, Vec2{7, 8}, 9, Team::Red, true});
    st.effects.stuns.push_back({EntityId{1, 0}, 30});
    // The buff list is filled only to show that it adds nothing.
    st.effects.buffs.push_back(BuffHit{});  // never fed
    st.effects.hooks.push_back({EntityId{1, 1}, EntityId{2, 2}, Vec2{3, 3}});
    st.effects.enchants.push_back({EntityId{4, 4}, EnchantPayload{EntityId{5, 5}, 6, 7}});
    st.effects.grounds.push_back({EntityId{8, 8}, 9});
    // The bare stream has no words for hooks, enchants or grounds. These lists therefore feed
    // nothing while empty, and feed their counts and rows only once they hold an entry.
    const std::string fed = Bytes()
                                .u32(2).i32(0).u32(0).id({1, 2}).point({3, 4}).i32(9).u32(1 + 1 + 2).id({5, 6}).point({7, 8})
                                .u32(1).id({1, 0}).u32(30)
                                .u32(1).id({1, 1}).id({2, 2}).point({3, 3})
                                .raw("FANE").u32(1).id({4, 4}).id({5, 5}).u32(6).i32(7)
                                .raw("BNRG").u32(1).id({8, 8}).u32(9);
    EXPECT_TRUE(is_replacement(before, state_hash_stream(st, false), Bytes().u32(0).u32(0).u32(0).u32(0).u32(0),
                               Bytes().u32(0).raw(fed).u32(0).u32(0)));
    // None of the effect lists reach the format-3 stream.
    EXPECT_EQ(state_hash_stream(st, true), state_hash_stream(base, true));
  }
  {
    BattleState st = bare_state();
    PendingSpawn p;
    p.team = Team::Red;
    p.card = kPlain;
    p.level = 3;
    p.pos = Vec2{4, 5};
    p.source = 7;          // never fed
    p.morph_birth = true;  // never fed
    p.cloned = true;
    p.action_made = true;
    st.spawn_queue.push_back(p);
    st.calib.formation_stagger_wait = FormationStaggerWait::Deploying;
    st.calib.spawned_unit_acquire_delay = SpawnedUnitAcquireDelay::None;
    st.calib.spawned_first_step = SpawnedFirstStep::None;
    st.calib.death_spawn_layout = DeathSpawnLayout::FacingRing;
    st.calib.first_tower_pick = FirstTowerPick::CurrentX;
    const std::string head = Bytes().u32(1).u32(kPlain).i32(3).point({4, 5});
    // In format 3, a pending spawn is just its head: count, card, level and point. The spawn
    // queue's zero count becomes 1 followed by that head.
    EXPECT_TRUE(is_replacement(state_hash_stream(bare_state(), true), state_hash_stream(st, true),
                               Bytes().u32(0).u32(0).u32(0), Bytes().u32(1).raw(head).u32(0).u32(0)));
    const std::string f20 = state_hash_stream(st, false);
    // Under these calibration values, format 20 adds 0xFFFFFFFF, a 00 byte and the words 0xC1 and
    // 0xAC after the head.
    EXPECT_NE(f20.find(head + Bytes().u32(0xFFFFFFFF).b(0).u32(0xC1).u32(0xAC).s), std::string::npos) << hex(f20);
    st.calib.first_tower_pick = FirstTowerPick::ClientSpawnLane;
    st.calib.death_spawn_layout = DeathSpawnLayout::FacingRingRounded;
    st.spawn_queue[0].summon_x = -2;
    const std::string more = state_hash_stream(st, false);
    // With the client spawn lane and the rounded ring, the summon x is fed as 01 followed by -2.
    EXPECT_NE(more.find(Bytes().b(0).b(1).i32(-2).u32(0xC1).s), std::string::npos) << hex(more);
    st.spawn_queue[0].summon_x.reset();
    // Once the summon x is reset, its presence byte becomes 00 and a zero word takes the value's
    // place.
    EXPECT_NE(state_hash_stream(st, false).find(Bytes().b(0).b(0).u32(0).u32(0xC1).s), std::string::npos);
  }
  {
    BattleState st = bare_state();
    st.dmg.hits.push_back(Hit{EntityId{1, 2}, 3, true, true});
    st.death_queue = {EntityId{4, 5}, EntityId{6, 7}};
    // The hit goes in as its id and amount only, and its two flags add no bytes. The death queue
    // is fed as its count 2, without the ids it holds.
    EXPECT_TRUE(is_replacement(before, state_hash_stream(st, false), Bytes().u32(0).u32(0),
                               Bytes().u32(1).id({1, 2}).i32(3).u32(2)));
  }
}

}  // namespace snapshot_hash_stream_test
}  // namespace kobrant
