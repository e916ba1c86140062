// Enchanters: their clocks and looks in the Spawn phase, the launch of their bolts in the
// Projectile phase, a whole enchant from the look to the friend carrying it, and battles with
// enchanters, idle-buffed units and troops whose death blow pushes, saved and loaded at random
// ticks: the loaded battle runs on with the same hashes as the one that went on.
#include <gtest/gtest.h>

#include <random>

#include "card_table_support.hpp"
#include "combat/enchant_launch.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace enchant_test {

using combat_test::Board;

constexpr Vec2 kHome{160000, 200000};

EnchantDef enchant_block() {
  EnchantDef e;
  e.first_ms = 1000;
  e.cooldown_ms = 5000;
  e.max_targets = 3;
  e.pick_radius = 7000 * 18;
  e.buff_radius = 9000 * 18;
  e.buff_delay_ms = 300;
  e.bolt_speed = 500;
  e.period = 3;
  e.added = 100;
  e.finish_ms = 5000;
  return e;
}

// The embedded table with an enchanter (a Knight with the block above, edited by the test) and
// an enchanter's excluded friend.
// Without `clear`, the crown towers keep the low slots and new units take slots in creation order.
Board enchant_board(const std::function<void(EnchantDef&)>& edit = {}, const combat_test::CalibEdit& calib = {},
                    bool clear = true) {
  Board b = combat_test::board(
      [&](CardDb& db) {
        CardDef c = card_table_support::copy_named(db, "Knight", "TestEnchanter");
        c.enchant = enchant_block();
        const CardRow excluded = card_table_support::push(db, card_table_support::copy_named(db, "Knight", "TestShunned"));
        c.enchant->excluded = {excluded};
        if (edit) edit(*c.enchant);
        card_table_support::push(db, std::move(c));
      },
      calib);
  if (clear) b.clear_towers();
  return b;
}

Vec2 at(std::int32_t dx_native, std::int32_t dy_native = 0) {
  return Vec2{kHome.x + dx_native * 18, kHome.y + dy_native * 18};
}

// A look due now: the enchanter's look clock has run out.
void due_look(Board& b, EntityId e) {
  b.st->ents.enchant_state[e.index] = 1;
  b.st->ents.enchant_ms[e.index] = 0;
}

TEST(EnchantLaunch, CooldownAfterTheLaunchByArm) {
  // buff delay 300 ms at 50 ms a tick, cooldown 5000: counted from the pick, the seven ticks the
  // bolts waited (ceil(300 / 50) + 1) are already spent.
  struct Case {
    EnchantCooldownOrigin origin;
    EnchantLaunchDelay delay;
    std::int32_t ms;
  };
  const Case cases[] = {
      {EnchantCooldownOrigin::FromLaunch, EnchantLaunchDelay::BuffDelayCeilPlusOne, 5000},
      {EnchantCooldownOrigin::FromPick, EnchantLaunchDelay::BuffDelayCeilPlusOne, 4650},
      {EnchantCooldownOrigin::FromPick, EnchantLaunchDelay::BuffDelayCeil, 4700},
      {EnchantCooldownOrigin::FromPick, EnchantLaunchDelay::AtPick, 5000},
      {EnchantCooldownOrigin::FromLaunch, EnchantLaunchDelay::AtPick, 5000},
  };
  for (const Case& c : cases) {
    Board b = enchant_board({}, [&](Calib& k) {
      k.enchant_cooldown_origin = c.origin;
      k.enchant_launch_delay = c.delay;
    });
    ASSERT_EQ(b.st->calib.tick_ms, 50);
    const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
    const EntityId f = b.put(Team::Blue, "Knight", at(1000));
    auto& ents = b.st->ents;
    ents.enchant_state[e.index] = 3;
    ents.enchant_ms[e.index] = 0;
    ents.enchant_picks[e.index] = {f};
    b.st->launch_due_enchants();
    EXPECT_EQ(ents.enchant_state[e.index], 1);
    EXPECT_EQ(ents.enchant_ms[e.index], c.ms) << static_cast<int>(c.origin) << " " << static_cast<int>(c.delay);
    EXPECT_TRUE(ents.enchant_picks[e.index].empty());
    ASSERT_EQ(b.st->projectiles.size(), 1u);
    const Projectile& p = b.st->projectiles[0];
    EXPECT_EQ(p.pos, ents.pos[e.index]);
    EXPECT_EQ(p.target, f);
    EXPECT_EQ(p.aim, ents.pos[f.index]);
    EXPECT_EQ(p.speed, 500 * b.st->calib.projectile_speed_to_subtiles_per_tick);
    EXPECT_EQ(p.damage, 0);
    EXPECT_EQ(p.crown_pct, 100);
    EXPECT_TRUE(p.fresh && p.hits_air && p.hits_ground);
    EXPECT_EQ(p.firer, e);
    EXPECT_EQ(p.firer_card, ents.card[e.index]);
    ASSERT_TRUE(p.enchant);
    EXPECT_EQ(*p.enchant, (EnchantPayload{e, ents.card[e.index], 11}));
  }
}

TEST(EnchantLaunch, BlueEnchantersLaunchBeforeRed) {
  Board b = enchant_board({}, {}, false);
  auto& ents = b.st->ents;
  // The Red enchanter takes the lower slot and is made first.
  const EntityId red = b.put(Team::Red, "TestEnchanter", at(0, 3000));
  const EntityId red_friend = b.put(Team::Red, "Knight", at(500, 3000));
  const EntityId blue = b.put(Team::Blue, "TestEnchanter", kHome);
  const EntityId blue_friend = b.put(Team::Blue, "Knight", at(500));
  ASSERT_LT(red.index, blue.index);
  for (const auto& [e, f] : {std::pair{red, red_friend}, std::pair{blue, blue_friend}}) {
    ents.enchant_state[e.index] = 3;
    ents.enchant_ms[e.index] = -50;
    ents.enchant_picks[e.index] = {f};
  }
  b.st->launch_due_enchants();
  ASSERT_EQ(b.st->projectiles.size(), 2u);
  EXPECT_EQ(b.st->projectiles[0].target, blue_friend);
  EXPECT_EQ(b.st->projectiles[1].target, red_friend);
}

TEST(EnchantLaunch, PicksThatFellGetNoBoltYetTheCooldownRuns) {
  Board b = enchant_board();
  auto& ents = b.st->ents;
  const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
  const EntityId gone = b.put(Team::Blue, "Knight", at(500));
  const EntityId spent = b.put(Team::Blue, "Knight", at(-500));
  const EntityId waiting = b.put(Team::Blue, "Knight", at(0, 500));
  ents.remove(gone);
  ents.hp[spent.index] = 0;
  ents.enchant_state[e.index] = 3;
  ents.enchant_picks[e.index] = {gone, spent, waiting};
  // Still counting down: nothing leaves.
  ents.enchant_ms[e.index] = 1;
  b.st->launch_due_enchants();
  EXPECT_TRUE(b.st->projectiles.empty());
  EXPECT_EQ(ents.enchant_state[e.index], 3);
  ents.enchant_ms[e.index] = 0;
  ents.remove(waiting);
  b.st->launch_due_enchants();
  EXPECT_TRUE(b.st->projectiles.empty());
  EXPECT_EQ(ents.enchant_state[e.index], 1);
  EXPECT_EQ(ents.enchant_ms[e.index], 5000);
}

TEST(EnchantLaunch, DueEnchantersWalkOnFromWhereTheyStopped) {
  Board b = enchant_board({}, {}, false);
  auto& ents = b.st->ents;
  const EntityId first = b.put(Team::Blue, "TestEnchanter", kHome);
  const EntityId plain = b.put(Team::Blue, "Knight", at(500));
  const EntityId waiting = b.put(Team::Red, "TestEnchanter", at(0, 3000));
  const EntityId second = b.put(Team::Red, "TestEnchanter", at(500, 3000));
  for (const EntityId id : {first, plain, waiting, second}) ents.enchant_state[id.index] = 3;
  ents.enchant_ms[waiting.index] = 50;  // its delay is not over
  DueEnchanters walk{ents, *b.db, 0, static_cast<std::uint32_t>(ents.slot_count())};
  EXPECT_EQ(walk(), first.index);
  EXPECT_EQ(walk(), second.index);  // a card without the block is never due, whatever its state
  EXPECT_EQ(walk(), std::nullopt);
  EXPECT_EQ(walk(), std::nullopt);
  DueEnchanters within{ents, *b.db, 0, second.index};
  EXPECT_EQ(within(), first.index);
  EXPECT_EQ(within(), std::nullopt);
}

TEST(EnchantPass, ClocksBeforeTheLook) {
  // (collect origin, deploying, stunned, stun arm) -> state and clock after one pass from state 0
  // and from state 1 with 100 ms left.
  struct Case {
    EnchantCollectDelayOrigin origin;
    bool deploying;
    bool stunned;
    EnchantStunAtPick stun_arm;
    std::uint8_t from_zero_state;
    std::int32_t from_one_ms;
  };
  using O = EnchantCollectDelayOrigin;
  using S = EnchantStunAtPick;
  const Case cases[] = {
      {O::FromCreation, false, false, S::PickWaitsForStunEnd, 1, 50},
      {O::FromCreation, true, false, S::PickWaitsForStunEnd, 1, 50},
      {O::AtDeployEnd, true, false, S::PickWaitsForStunEnd, 0, 50},
      {O::AtDeployEnd, false, false, S::PickWaitsForStunEnd, 1, 50},
      {O::FromCreation, false, true, S::PickWaitsForStunEnd, 1, 50},
      {O::FromCreation, false, true, S::TimerPauses, 1, 100},
      {O::FromCreation, false, true, S::Ignored, 1, 50},
  };
  for (const Case& c : cases) {
    Board b = enchant_board({}, [&](Calib& k) {
      k.enchant_collect_delay_origin = c.origin;
      k.enchant_stun_at_pick = c.stun_arm;
    });
    auto& ents = b.st->ents;
    const EntityId fresh = b.put(Team::Blue, "TestEnchanter", kHome);
    const EntityId counting = b.put(Team::Blue, "TestEnchanter", at(0, -3000));
    for (const EntityId id : {fresh, counting}) {
      if (c.deploying) ents.deploy_ms[id.index] = 500;
      if (c.stunned) ents.stun_ms[id.index] = 500;
    }
    ents.enchant_state[counting.index] = 1;
    ents.enchant_ms[counting.index] = 100;
    b.st->enchant_pass();
    EXPECT_EQ(ents.enchant_state[fresh.index], c.from_zero_state);
    EXPECT_EQ(ents.enchant_ms[fresh.index], c.from_zero_state == 1 ? 1000 : 0);
    EXPECT_EQ(ents.enchant_state[counting.index], 1);
    EXPECT_EQ(ents.enchant_ms[counting.index], c.from_one_ms);
  }
}

TEST(EnchantPass, ALookClockLooksInThePassItRunsOutAndStartsTheLaunchDelay) {
  // buff delay 300 at 50 ms a tick: 7, 6 or 0 ticks to the launch.
  const std::pair<EnchantLaunchDelay, std::int32_t> cases[] = {
      {EnchantLaunchDelay::BuffDelayCeilPlusOne, 350},
      {EnchantLaunchDelay::BuffDelayCeil, 300},
      {EnchantLaunchDelay::AtPick, 0},
  };
  for (const auto& [arm, ms] : cases) {
    Board b = enchant_board({}, [&](Calib& k) { k.enchant_launch_delay = arm; });
    auto& ents = b.st->ents;
    const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
    const EntityId f = b.put(Team::Blue, "Knight", at(1000));
    ents.enchant_state[e.index] = 1;
    ents.enchant_ms[e.index] = 100;
    b.st->enchant_pass();
    EXPECT_EQ(ents.enchant_state[e.index], 1);
    EXPECT_EQ(ents.enchant_ms[e.index], 50);
    b.st->enchant_pass();  // the clock runs out, and the look follows at once
    EXPECT_EQ(ents.enchant_state[e.index], 3);
    EXPECT_EQ(ents.enchant_ms[e.index], ms);
    EXPECT_EQ(ents.enchant_picks[e.index], std::vector<EntityId>{f});
    // The launch clock runs down to the launch; a run-out clock waits for the launch.
    for (int i = 0; i < 10; ++i) b.st->enchant_pass();
    EXPECT_EQ(ents.enchant_state[e.index], 3);
    EXPECT_EQ(ents.enchant_ms[e.index], 0);
  }
}

TEST(EnchantPass, TheFirstLookComesTheActionDelayAfterTheTickTheEnchanterIsMade) {
  // Made on tick 90, 50 ms a tick; a delay that is not a whole number of ticks looks in the
  // tick its clock passes 0.
  const std::pair<std::int32_t, std::uint32_t> cases[] = {{500, 100}, {520, 101}, {50, 91}};
  for (const auto& [first_ms, look] : cases) {
    Board b = enchant_board([&](EnchantDef& d) { d.first_ms = first_ms; });
    BattleState& st = *b.st;
    st.tick = 90;
    const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
    b.put(Team::Blue, "Knight", at(1000));
    std::optional<std::uint32_t> looked;
    while (!looked && st.tick < 120) {
      const std::uint32_t now = st.tick;
      st.tick_once();
      if (st.ents.enchant_state[e.index] == 3) looked = now;
    }
    EXPECT_EQ(looked, look) << first_ms;
  }
}

TEST(EnchantPass, PickReachByArm) {
  // pick radius 7000 native units plus the arm's extra: a friend exactly at the reach is taken,
  // one a unit farther is not.
  const std::pair<EnchantPickReach, std::int32_t> cases[] = {
      {EnchantPickReach::Centre7550, 7550},
      {EnchantPickReach::Centre7000, 7000},
      {EnchantPickReach::Centre7750, 7750},
  };
  for (const auto& [arm, reach] : cases) {
    Board b = enchant_board({}, [&](Calib& k) { k.enchant_pick_reach = arm; });
    const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
    const EntityId in = b.put(Team::Blue, "Knight", at(0, reach));
    b.put(Team::Blue, "Knight", at(-reach - 1));
    due_look(b, e);
    b.st->enchant_pass();
    EXPECT_EQ(b.st->ents.enchant_picks[e.index], std::vector<EntityId>{in}) << reach;
  }
}

TEST(EnchantPass, PickOrderByArm) {
  for (const auto arm : {EnchantPickOrder::NearestThenTeamSeq, EnchantPickOrder::Creation}) {
    Board b = enchant_board([](EnchantDef& d) { d.max_targets = 2; }, [&](Calib& k) { k.enchant_pick_order = arm; });
    const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
    const EntityId far = b.put(Team::Blue, "Knight", at(3000));
    const EntityId tie = b.put(Team::Blue, "Knight", at(-1000));
    const EntityId near = b.put(Team::Blue, "Knight", at(1000));
    due_look(b, e);
    b.st->enchant_pass();
    const std::vector<EntityId> want =
        arm == EnchantPickOrder::Creation ? std::vector{far, tie} : std::vector{tie, near};
    EXPECT_EQ(b.st->ents.enchant_picks[e.index], want);
  }
}

TEST(EnchantPass, OnlyPlainFriendsArePicked) {
  Board b = enchant_board([](EnchantDef& d) { d.max_targets = 9; });
  auto& ents = b.st->ents;
  const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
  const EntityId plain = b.put(Team::Blue, "Knight", at(100));
  b.put(Team::Red, "Knight", at(200));                // an enemy
  b.put(Team::Blue, "Cannon", at(0, 1500));           // a building
  b.put(Team::Blue, "TestShunned", at(300));          // an excluded card
  const EntityId other = b.put(Team::Blue, "TestEnchanter", at(-3000));
  const EntityId held = b.put(Team::Blue, "Knight", at(400));
  ents.enchant[held.index] = EnchantSlot{other, ents.card[other.index], 11, 0, -1};
  const EntityId down = b.put(Team::Blue, "Knight", at(500));
  ents.hp[down.index] = 0;
  const EntityId under = b.put(Team::Blue, "Knight", at(600));
  ents.tunnel_dest[under.index] = kHome;
  const EntityId rider = b.put(Team::Blue, "Knight", at(700));
  ents.attached_to[rider.index] = plain;
  // A rider whose mount is gone is plain again.
  const EntityId loose = b.put(Team::Blue, "Knight", at(800));
  ents.attached_to[loose.index] = EntityId{9999, 0};
  due_look(b, e);
  b.st->enchant_pass();
  EXPECT_EQ(ents.enchant_picks[e.index], (std::vector<EntityId>{plain, loose, other}));
}

TEST(EnchantPass, SlotsAndEmptyLooksByArm) {
  // Three places; one friend already holds this enchanter's enchant and one bolt of it is in
  // flight: holding at once leaves one place for the two friends waiting.
  for (const auto arm : {EnchantSlots::HeldAtOnce, EnchantSlots::FreshPick}) {
    Board b = enchant_board({}, [&](Calib& k) { k.enchant_slots = arm; });
    auto& ents = b.st->ents;
    const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
    const EntityId holder = b.put(Team::Blue, "Knight", at(100));
    ents.enchant[holder.index] = EnchantSlot{e, ents.card[e.index], 11, 0, -1};
    const EntityId a = b.put(Team::Blue, "Knight", at(200));
    const EntityId c = b.put(Team::Blue, "Knight", at(300));
    Projectile bolt;
    bolt.enchant = EnchantPayload{e, ents.card[e.index], 11};
    b.st->projectiles.push_back(bolt);
    due_look(b, e);
    b.st->enchant_pass();
    const std::vector<EntityId> want =
        arm == EnchantSlots::HeldAtOnce ? std::vector<EntityId>{a} : std::vector<EntityId>{a, c};
    EXPECT_EQ(ents.enchant_picks[e.index], want);
  }
  // Nobody in reach: look again next tick, or wait a whole cooldown.
  for (const auto arm : {EnchantEmptyPick::RetryEachTick, EnchantEmptyPick::RestartCooldown}) {
    Board b = enchant_board({}, [&](Calib& k) { k.enchant_empty_pick = arm; });
    const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
    due_look(b, e);
    b.st->enchant_pass();
    const bool retry = arm == EnchantEmptyPick::RetryEachTick;
    EXPECT_EQ(b.st->ents.enchant_state[e.index], retry ? 2 : 1);
    EXPECT_EQ(b.st->ents.enchant_ms[e.index], retry ? 0 : 5000);
  }
}

TEST(EnchantPass, AStunnedLookWaitsUnlessIgnored) {
  const std::pair<EnchantStunAtPick, bool> cases[] = {
      {EnchantStunAtPick::PickWaitsForStunEnd, false},
      {EnchantStunAtPick::TimerPauses, false},
      {EnchantStunAtPick::Ignored, true},
  };
  for (const auto& [arm, picks] : cases) {
    Board b = enchant_board({}, [&](Calib& k) { k.enchant_stun_at_pick = arm; });
    const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
    b.put(Team::Blue, "Knight", at(100));
    b.st->ents.stun_ms[e.index] = 500;
    due_look(b, e);
    b.st->enchant_pass();
    EXPECT_EQ(b.st->ents.enchant_state[e.index], picks ? 3 : 2);
    EXPECT_EQ(b.st->ents.enchant_picks[e.index].size(), picks ? 1u : 0u);
  }
}

TEST(EnchantWhole, AFriendCarriesTheEnchantAfterTheBoltLands) {
  Board b = enchant_board();
  auto& ents = b.st->ents;
  const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
  const EntityId f = b.put(Team::Blue, "Knight", at(2000));
  std::optional<std::uint32_t> picked, launched, carried;
  for (int i = 0; i < 200 && !carried; ++i) {
    b.st->tick_once();
    if (!picked && ents.enchant_state[e.index] == 3) picked = b.st->tick;
    if (!launched && !b.st->projectiles.empty()) launched = b.st->tick;
    if (ents.enchant[f.index]) carried = b.st->tick;
  }
  ASSERT_TRUE(picked && launched && carried) << picked.value_or(0) << " " << launched.value_or(0) << " "
                                             << carried.value_or(0) << " " << int{ents.enchant_state[e.index]};
  EXPECT_EQ(*launched - *picked, 7u);
  EXPECT_GT(*carried, *launched);
  EXPECT_EQ(ents.enchant[f.index]->source, e);
  EXPECT_EQ(ents.enchant_state[e.index], 1);
}

// A friend holds one enchant at a time: a bolt of another enchanter landing on it is lost.
TEST(EnchantWhole, ASecondEnchantOnAnEnchantedFriendIsIgnored) {
  Board b = enchant_board();
  auto& ents = b.st->ents;
  const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
  const EntityId other = b.put(Team::Blue, "TestEnchanter", at(-300));
  const EntityId held = b.put(Team::Blue, "Knight", at(100));
  const EntityId plain = b.put(Team::Blue, "Knight", at(200));
  ents.enchant[held.index] = EnchantSlot{other, ents.card[other.index], 11, 0, -1};
  for (const EntityId f : {held, plain})
    b.st->effects.enchants.emplace_back(f, EnchantPayload{e, ents.card[e.index], 11});
  b.st->apply_effects();
  ASSERT_TRUE(ents.enchant[held.index] && ents.enchant[plain.index]);
  EXPECT_EQ(ents.enchant[held.index]->source, other);
  EXPECT_EQ(ents.enchant[plain.index]->source, e);
}

TEST(EnchantWhole, TheDrainGrantsAnEnchantWithinTheBuffRadiusOnce) {
  // The block's buff radius is 9000 native: a friend exactly there is enchanted, one further not;
  // an enchanted friend keeps its first; a gone source leaves a finish time of the block's 5000.
  Board b = enchant_board();
  auto& ents = b.st->ents;
  const EntityId e = b.put(Team::Blue, "TestEnchanter", kHome);
  const EntityId edge = b.put(Team::Blue, "Knight", at(9000));
  const EntityId past = b.put(Team::Blue, "Knight", at(0, 9001));
  const EntityId other = b.put(Team::Blue, "TestEnchanter", at(-2000));
  const CardRow row = ents.card[e.index];
  const EnchantPayload from_e{e, row, 11};
  b.st->effects.enchants = {{edge, from_e}, {past, from_e}, {edge, EnchantPayload{other, row, 9}}};
  b.st->apply_effects();
  EXPECT_EQ(ents.enchant[edge.index], (EnchantSlot{e, row, 11, 0, -1}));
  EXPECT_FALSE(ents.enchant[past.index]);
  ents.remove(e);
  b.st->effects.enchants = {{past, from_e}};
  b.st->apply_effects();
  EXPECT_EQ(ents.enchant[past.index], (EnchantSlot{e, row, 11, 0, 5000}));
}

// A Musketeer that enchants, an Archer with an idle buff pulsing a Zap, a Knight whose death blow
// pushes.
Board mixed_board(EnchantCooldownOrigin origin) {
  return combat_test::board(
      [](CardDb& db) {
        CardDef e = card_table_support::copy_named(db, "Musketeer", "TestEnchanter");
        e.enchant = enchant_block();
        e.enchant->first_ms = 500;
        e.enchant->cooldown_ms = 2000;
        e.enchant->max_targets = 2;
        e.enchant->period = 2;
        e.enchant->added_crown = 40;
        e.enchant->finish_ms = 1500;
        card_table_support::push(db, std::move(e));
        CardDef idler = card_table_support::copy_named(db, "Archer", "TestIdler");
        idler.idle_buff = IdleBuffDef{std::nullopt, 700, 400};
        idler.idle_area = combat_test::card(db, "Zap").spell;
        card_table_support::push(db, std::move(idler));
        CardDef blaster = card_table_support::copy_named(db, "Knight", "TestBlaster");
        blaster.death_damage = 60;
        blaster.death_damage_radius = 2 * 18000;
        blaster.death_pushback = 1800;
        card_table_support::push(db, std::move(blaster));
      },
      [&](Calib& c) {
        c.troop_death_pushback = TroopDeathPushback::Client15535Ladder;
        c.enchant_cooldown_origin = origin;
      });
}

void saved_and_loaded(unsigned seed, EnchantCooldownOrigin origin) {
  Board b = mixed_board(origin);
  BattleState& a = *b.st;
  for (const Team side : {Team::Blue, Team::Red}) {
    const std::int32_t y = side == Team::Blue ? 230000 : 350000;
    b.put(side, "TestEnchanter", {100000, y});
    b.put(side, "Knight", {110000, y});
    b.put(side, "TestBlaster", {90000, y});
    b.put(side, "TestBlaster", {120000, y});
    b.put(side, "TestIdler", {220000, y});
  }
  std::mt19937 rnd(seed);
  const std::uint32_t end = a.tick + 500;
  const std::uint32_t save_at = a.tick + 20 + static_cast<std::uint32_t>(rnd() % 400);
  // Whether a friend carried an enchant, and a troop that pushes on its death fell.
  bool enchanted = false;
  bool blasted = false;
  const std::uint16_t blaster = b.row("TestBlaster");
  const auto note = [&](const BattleState& st) {
    std::size_t standing = 0;
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
      if (!st.ents.alive[s]) continue;
      enchanted = enchanted || st.ents.enchant[s];
      if (st.ents.card[s] == blaster) ++standing;
    }
    blasted = blasted || standing < 4;
  };
  while (a.tick < save_at) {
    a.tick_once();
    note(a);
  }
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  while (a.tick < end) {
    a.tick_once();
    c.tick_once();
    note(a);
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << a.tick;
  }
  EXPECT_TRUE(enchanted && blasted) << "seed " << seed;
}

TEST(EnchantSnapshot, LoadedAtRandomTicksRunsOnAlike) {
  for (const unsigned seed : {3u, 17u, 29u, 41u})
    for (const auto origin : {EnchantCooldownOrigin::FromLaunch, EnchantCooldownOrigin::FromPick})
      saved_and_loaded(seed, origin);
}

}  // namespace enchant_test
}  // namespace kobrant
