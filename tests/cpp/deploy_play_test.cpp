/*
 * Checks what an accepted play does to the battle state. deploy_slot pays, cycles the hand,
 * records the play and queues the formation's members; under a command delay it instead parks a
 * command that tick_once runs at its due tick. tick_once turns queued spawns into entities, and
 * deploy_countdown counts their deploy time down, with holds for stun, tunnelling and mounted
 * riders. formation_members gives the seats a play queues, and formation_preview gives the same
 * seats by card name without a hand. Each test builds its own state with battle, so no state
 * carries between them.
 */
#include <gtest/gtest.h>

#include "deploy_support.hpp"

namespace kobrant {
namespace deploy_play_test {

using namespace deploy_test;

TEST(DeployPlay, PayCycleRecordAndQueue) {
  auto st = battle({"Knight", "Archer", "Giant", "Minions"});
  const Fixture& f = fixture();
  PlayerState& p = st->players[0];
  p.queue = {f.row("Cannon"), f.row("Valkyrie")};
  // A zero refill lets the queue's front fill the played slot at once; the play then restarts the
  // wait at the first refill time plus one tick.
  p.refill_ms = 0;
  const std::int64_t mana = p.mana;
  const auto at = st->deploy_slot(Team::Blue, 0, {120000, 200000});
  ASSERT_TRUE(at);
  // The tap (120000, 200000) is snapped to the tile centre (117000, 207000), and that point is
  // what deploy_slot returns.
  EXPECT_EQ(*at, (Vec2{117000, 207000}));
  EXPECT_EQ(p.mana, mana - elixir(*st, 3));
  // The queue's front takes the played slot at once, the played card goes to the back.
  EXPECT_EQ(p.hand[0], f.row("Cannon"));
  EXPECT_EQ(p.queue, (std::vector<std::uint16_t>{f.row("Valkyrie"), f.row("Knight")}));
  EXPECT_EQ(p.refill_ms, st->calib.hand_refill_ms[0] + st->calib.tick_ms);
  EXPECT_EQ(p.last_played, f.row("Knight"));
  ASSERT_EQ(st->spawn_queue.size(), 1u);
  const PendingSpawn& e = st->spawn_queue[0];
  EXPECT_EQ(e.card, f.row("Knight"));
  EXPECT_EQ(e.source, f.row("Knight"));
  EXPECT_EQ(e.level, 11);
  // A lone Blue member stands 18 millitiles toward -x of the snapped point: 117000 - 18 = 116982.
  EXPECT_EQ(e.pos, (Vec2{116982, 207000}));
  // A second play within the refill time leaves its slot empty.
  ASSERT_TRUE(st->deploy_slot(Team::Blue, 1, {120000, 200000}));
  EXPECT_EQ(p.hand[1], kEmptyHandSlot);
  EXPECT_EQ(st->spawn_queue.size(), 3u);  // two archers
  // The Spawn phase creates the units; the Move phase counts their deploy time down.
  st->tick_once();
  EXPECT_TRUE(st->spawn_queue.empty());
  // The spawn phase has turned the one Knight and the two Archers into entities, so nine slots are
  // in use.
  EXPECT_EQ(st->ents.slot_count(), 9u);
  // Slot 6 has already lost one tick from a 1000 ms deploy time within the same tick_once.
  EXPECT_EQ(st->ents.deploy_ms[6], 1000 - st->calib.tick_ms);
}

// A delayed play of a card the hand holds twice (a loaded save may) empties the lower slot.
TEST(DeployPlay, ADelayedPlayTakesTheLowestSlotHoldingItsCard) {
  auto st = battle({"Knight", "Archer", "Giant", "Minions"});
  const Fixture& f = fixture();
  PlayerState& p = st->players[0];
  p.hand[2] = f.row("Knight");
  p.refill_ms = 500;  // no refill on the tick of the play
  st->commands.push_back(
      PendingCommand{Team::Blue, st->tick, st->tick, 3, DeployCommand{f.row("Knight"), {120000, 200000}}});
  st->tick_once();
  ASSERT_EQ(st->run_log.size(), 1u);
  EXPECT_TRUE(st->run_log[0].ok);
  // Slot 0 is emptied and, with the refill wait still running, not refilled; slot 2 keeps its
  // Knight.
  EXPECT_EQ(p.hand[0], kEmptyHandSlot);
  EXPECT_EQ(p.hand[2], f.row("Knight"));
}

TEST(DeployPlay, MirrorVariantAndEvolutionRecords) {
  auto st = battle({"TestMirror", "TestVariant", "Knight"});
  const Fixture& f = fixture();
  PlayerState& p = st->players[0];
  p.last_played = f.row("Giant");
  const std::int64_t mana = p.mana;
  ASSERT_TRUE(st->deploy_slot(Team::Blue, 0, {120000, 200000}));
  // The Mirror pays the copied Giant's cost plus one, 6 elixir, and plays it one level up, at 12.
  EXPECT_EQ(p.mana, mana - elixir(*st, 6));
  EXPECT_EQ(p.last_played, f.row("Giant"));  // a Mirror leaves it
  ASSERT_EQ(st->spawn_queue.size(), 1u);
  EXPECT_EQ(st->spawn_queue[0].card, f.row("Giant"));
  EXPECT_EQ(st->spawn_queue[0].level, 12);
  // A variant records the form its elixir chose (4 elixir left: the 3000 option).
  ASSERT_TRUE(st->deploy_slot(Team::Blue, 1, {120000, 200000}));
  // Ten elixir less 6 leaves 4, below the 6000 option, so the last option, Knight, is played.
  EXPECT_EQ(p.last_played, f.row("Knight"));
  // An evolution counter at 255 stays there.
  p.evo = {EvoCounter{f.row("Knight"), f.row("Knight"), 254, 255}};
  // Ten elixir covers both Knight plays below.
  p.mana = elixir(*st, 10);
  ASSERT_TRUE(st->deploy_slot(Team::Blue, 2, {120000, 200000}));
  // 254 plays rise to 255, and a further play leaves 255 rather than wrapping the counter.
  EXPECT_EQ(p.evo[0].plays, 255);
  // The played slot has been cycled, so the Knight is put back to be played again.
  p.hand[2] = f.row("Knight");
  ASSERT_TRUE(st->deploy_slot(Team::Blue, 2, {120000, 200000}));
  EXPECT_EQ(p.evo[0].plays, 255);
}

TEST(DeployPlay, CommandDelayParksThePlay) {
  auto st = battle({"Knight", "Knight", "Archer", "Giant"});
  const Fixture& f = fixture();
  st->command_delay_ticks[0] = 21;
  st->tick = 300;
  // A copy of the player lets the test show that the parked play changes nothing before its due
  // tick.
  const PlayerState before = st->players[0];
  const auto at = st->deploy_slot(Team::Blue, 0, {120000, 200000});
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, (Vec2{120000, 200000}));  // the raw tap
  ASSERT_EQ(st->commands.size(), 1u);
  // Due tick 300 + 21 = 321; the stored point is the raw tap, not the snapped one.
  EXPECT_EQ(st->commands[0],
            (PendingCommand{Team::Blue, 300, 321, 3, DeployCommand{f.row("Knight"), Vec2{120000, 200000}}}));
  EXPECT_EQ(st->players[0], before);
  EXPECT_TRUE(st->spawn_queue.empty());
  EXPECT_EQ(st->pending_of_team(Team::Blue).size(), 1u);
  EXPECT_TRUE(st->pending_of_team(Team::Red).empty());
  // Both Knight slots report 18 while the command waits, the duplicate in slot 1 too.
  EXPECT_EQ(st->check_deploy(0, 0, 120000, 200000), 18);
  EXPECT_EQ(st->check_deploy(0, 1, 120000, 200000), 18);
  // No tick before 321 runs the command, so the log stays empty.
  while (st->tick < 321) {
    st->tick_once();
    EXPECT_TRUE(st->run_log.empty());
  }
  st->tick_once();  // tick 321 runs it at its head
  ASSERT_EQ(st->run_log.size(), 1u);
  EXPECT_TRUE(st->run_log[0].ok);
  // The logged point is the snapped one, so snapping happens only when the command runs.
  EXPECT_EQ(st->run_log[0].a, 117000);
  EXPECT_EQ(st->run_log[0].b, 207000);
  EXPECT_TRUE(st->commands.empty());
  EXPECT_EQ(st->players[0].last_played, f.row("Knight"));
  // With the command gone, the second Knight slot is playable again.
  EXPECT_EQ(st->check_deploy(0, 1, 120000, 200000), 0);

}

TEST(DeployPlay, NotInHandIsLogged) {
  auto st = battle({"Knight", "Archer"});
  st->command_delay_ticks[0] = 2;
  ASSERT_TRUE(st->deploy_slot(Team::Blue, 0, {120000, 200000}));
  // The hand loses its Knight after the command is parked, so the run finds no Knight to play.
  set_hand(*st, Team::Blue, {"Archer"});
  const std::int64_t mana = st->players[0].mana;
  for (int i = 0; i < 3; ++i) st->tick_once();  // due on tick 102
  ASSERT_EQ(st->run_log.size(), 1u);
  EXPECT_FALSE(st->run_log[0].ok);
  // Reason 12 is the NotInHand code, and a failed run queues nothing.
  EXPECT_EQ(st->run_log[0].reason, 12);
  EXPECT_TRUE(st->spawn_queue.empty());
  // Greater or equal, since the failed run charged nothing.
  EXPECT_GE(st->players[0].mana, mana);  // nothing paid
}

TEST(DeployPlay, SinglesStandOffsetForTheirSide) {
  auto st = battle({"Knight"});
  const CardRow knight = fixture().row("Knight");
  const auto blue = st->formation_members(Team::Blue, knight, 11, {99000, 45000});
  ASSERT_EQ(blue.size(), 1u);
  // Blue's single stands 18 toward -x: 99000 - 18 = 98982.
  EXPECT_EQ(blue[0].pos, (Vec2{98982, 45000}));
  EXPECT_FALSE(blue[0].summon_x);
  const auto red = st->formation_members(Team::Red, knight, 11, {225000, 531000});
  ASSERT_EQ(red.size(), 1u);
  // Red's single stands 18 toward -y instead: 531000 - 18 = 530982.
  EXPECT_EQ(red[0].pos, (Vec2{225000, 530982}));
  const auto archers = st->formation_members(Team::Blue, fixture().row("Archer"), 11, {117000, 207000});
  ASSERT_EQ(archers.size(), 2u);
  for (const PendingSpawn& e : archers) {
    EXPECT_EQ(e.source, fixture().row("Archer"));
    // Each member of a multi-member formation carries the play's x as summon_x; the lone Knight
    // carries none.
    EXPECT_EQ(e.summon_x, 117000);
  }
  EXPECT_NE(archers[0].pos, archers[1].pos);
}

TEST(DeployPlay, DeployCountdown) {
  auto st = battle({"Knight"});
  auto id = st->spawn_now(Team::Blue, fixture().row("Knight"), 11, 100000, 150000, EntityKind::Troop, false);
  ASSERT_TRUE(id);
  const std::uint32_t s = id->index;
  // With stun_pauses_deploy set, the stun holds the timer at 30.
  st->ents.deploy_ms[s] = 30;
  st->ents.stun_ms[s] = 100;
  st->calib.stun_pauses_deploy = true;
  st->deploy_countdown();
  EXPECT_EQ(st->ents.deploy_ms[s], 30);
  st->calib.stun_pauses_deploy = false;
  st->deploy_countdown();
  // Unpaused, the 30 ms left run out within the one countdown.
  EXPECT_EQ(st->ents.deploy_ms[s], 0);
  st->ents.deploy_ms[s] = 500;
  st->ents.tunnel_dest[s] = Vec2{1, 1};
  st->deploy_countdown();
  // A set tunnel_dest holds the deploy timer.
  EXPECT_EQ(st->ents.deploy_ms[s], 500);
  st->ents.tunnel_dest[s].reset();
  const std::int32_t t = st->calib.tick_ms;

  // The stagger wait counts off with the deploy time.
  st->ents.stagger_ms[s] = 100;
  st->deploy_countdown();
  EXPECT_EQ(st->ents.deploy_ms[s], 500 - t);
  EXPECT_EQ(st->ents.stagger_ms[s], 100 - t);

  // A rider on a live mount keeps its mount's timer, not its own.
  auto mount = st->spawn_now(Team::Blue, fixture().row("Knight"), 11, 120000, 150000, EntityKind::Troop, false);
  ASSERT_TRUE(mount);
  st->ents.deploy_ms[mount->index] = 300;
  st->ents.attached_to[s] = *mount;
  // Under MirrorMount the rider takes its mount's counted-down timer, 300 - t, and its own stagger
  // is left alone.
  st->calib.rider_deploy = RiderDeploy::MirrorMount;
  const std::int32_t stagger = st->ents.stagger_ms[s];
  st->deploy_countdown();
  EXPECT_EQ(st->ents.deploy_ms[s], 300 - t);
  EXPECT_EQ(st->ents.stagger_ms[s], stagger);
  st->ents.attached_to[s].reset();

  // A building that hides while idle goes down when its timer reaches 0 exactly.
  std::optional<std::uint16_t> hider;
  // The first card row that has a hide_up_time_ms and is a Building is taken as the hider.
  for (std::uint16_t row = 0; row < fixture().db->cards.size() && !hider; ++row)
    if (st->card_of(row).hide_up_time_ms && fixture().db->card(row).kind == CardKind::Building) hider = row;
  ASSERT_TRUE(hider);
  auto b = st->spawn_now(Team::Blue, *hider, 11, 100000, 200000, EntityKind::Building, false);
  ASSERT_TRUE(b);
  st->calib.hide_starts_hidden = true;
  // A timer of exactly one tick reaches 0 in this countdown, which moves Rising to Hidden under
  // hide_starts_hidden.
  st->ents.deploy_ms[b->index] = t;
  st->ents.hide[b->index] = HideState::Rising;
  st->deploy_countdown();
  EXPECT_EQ(st->ents.deploy_ms[b->index], 0);
  EXPECT_EQ(st->ents.hide[b->index], HideState::Hidden);
}

TEST(DeployPlay, ATunnellerWithoutSpeedComesUpOnItsPointAtOnce) {
  auto st = battle({"TestDigger"});
  EXPECT_EQ(st->check_deploy(0, 0, 120000, 200000), 0);
  const auto r = st->deploy_slot(Team::Blue, 0, {120000, 200000});
  ASSERT_TRUE(r);
  ASSERT_EQ(st->spawn_queue.size(), 1u);
  // With no speed to tunnel with, it is queued on the returned point itself.
  EXPECT_EQ(st->spawn_queue[0].pos, *r);
  st->tick_once();
  const std::uint32_t s = static_cast<std::uint32_t>(st->ents.slot_count() - 1);
  EXPECT_EQ(st->ents.card[s], fixture().row("TestDigger"));
  EXPECT_EQ(st->ents.pos[s], *r);
  // No tunnel destination is left, and its deploy timer has already run for one tick.
  EXPECT_FALSE(st->ents.tunnel_dest[s]);
  EXPECT_EQ(st->ents.deploy_ms[s], st->card_of(st->ents.card[s]).deploy_time_ms - st->calib.tick_ms);

  // Under the ordinary ground point it is bound for its first formation member's seat instead.
  auto other = battle({"TestDigger"});
  other->calib.spawn_pathfind_destination = SpawnPathfindDestination::OrdinaryGroundDeployPoint;
  const auto seat = other->formation_members(Team::Blue, fixture().row("TestDigger"), 11, *r);
  ASSERT_FALSE(seat.empty());
  // The seat must differ from the play point, or the check below could not tell the two laws
  // apart.
  ASSERT_NE(seat.front().pos, *r);
  ASSERT_TRUE(other->deploy_slot(Team::Blue, 0, {120000, 200000}));
  ASSERT_EQ(other->spawn_queue.size(), 1u);
  EXPECT_EQ(other->spawn_queue[0].pos, seat.front().pos);
}

}  // namespace
}  // namespace kobrant

#include "deploy/deploy_preview.hpp"

namespace kobrant {
namespace deploy_play_test {

using namespace deploy_test;

TEST(DeployPlay, FormationPreview) {
  auto st = battle({"Knight"});
  const auto knight = formation_preview(*st, Team::Blue, "Knight", {99000, 45000});
  ASSERT_TRUE(knight);
  // The preview holds the same seat formation_members gives, 98982, with the Knight's 1000 ms
  // deploy time.
  EXPECT_EQ(*knight, (std::vector<PreviewMember>{{"Knight", 98982, 45000, 1000}}));
  struct Case {
    const char* name;
    const char* text;
  };
  // Cards whose played form is chosen at play, and unknown names, are refused with the error texts
  // shown.
  for (const Case& c :
       {Case{"TestMirror", "UnsupportedCard(\"TestMirror\", \"a Mirror replays its side's last play; play it from a "
                           "hand, or place the copied card by name\")"},
        Case{"TestVariant", "UnsupportedCard(\"TestVariant\", \"its form is chosen by the elixir at play; place a form "
                            "by name (Giant, Knight)\")"},
        Case{"Nobody", "UnknownCard(\"Nobody\")"}}) {
    const auto r = formation_preview(*st, Team::Blue, c.name, {99000, 45000});
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(debug_text(r.error()), c.text);
  }
  // A summoning spell is previewed as the formation of its unit.
  const auto summoned = formation_preview(*st, Team::Blue, "TestSummon", {99000, 45000});
  const auto archers = formation_preview(*st, Team::Blue, "Archer", {99000, 45000});
  ASSERT_TRUE(summoned && archers);
  // The summoning spell's preview equals the Archer preview, member for member.
  EXPECT_EQ(*summoned, *archers);
  EXPECT_EQ(summoned->at(0).name, "Archer");
  // Members that wait their turn carry their own deploy time.
  const auto staggered = formation_preview(*st, Team::Blue, "TestStagger", {99000, 150000});
  ASSERT_TRUE(staggered);
  ASSERT_EQ(staggered->size(), 3u);
  // Each staggered member adds 100 ms to the 1000 ms base.
  EXPECT_EQ(staggered->at(0).deploy_ms, 1000);
  EXPECT_EQ(staggered->at(1).deploy_ms, 1100);
  EXPECT_EQ(staggered->at(2).deploy_ms, 1200);
  // The level comes from the first deck position naming the card.
  st->deck_levels[0] = std::vector<std::int32_t>(st->decks[0].size(), 11);
  // Position 0 is the Knight given to battle, so its level of 99 is the one the preview reads and
  // refuses.
  st->deck_levels[0][0] = 99;
  const auto bad = formation_preview(*st, Team::Blue, "Knight", {99000, 45000});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, DeployErrorKind::InvalidLevel);
}

}  // namespace
}  // namespace kobrant
