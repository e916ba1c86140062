// The late steps of Resolve and Reap: idle buffs coming back and pulsing their area, and the
// pushes of a dying troop's death blow.
#include <gtest/gtest.h>

#include <variant>

#include "card_table_support.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace resolve_idle_death_push_test {

using combat_test::Board;

constexpr Vec2 kHome{160000, 200000};

// A Knight that idles into a buff after 1000 ms and pulses a Zap every `area_every_ms` while idle.
Board idle_board(std::int32_t area_every_ms, IdleBuff arm) {
  Board b = combat_test::board(
      [&](CardDb& db) {
        CardDef c = card_table_support::copy_named(db, "Knight", "TestIdler");
        c.idle_buff = IdleBuffDef{std::nullopt, 1000, area_every_ms};
        c.idle_area = combat_test::card(db, "Zap").spell;
        card_table_support::push(db, std::move(c));
      },
      [&](Calib& k) { k.idle_buff = arm; });
  b.clear_towers();
  return b;
}

TEST(IdleBuffPass, WhenTheBuffComesBack) {
  // The buff is on at this tick when idle_back is at or before it. A hit puts it off for
  // 1 + ceil(1000 / 50) ticks; so does a swing begun while it was off; idling keeps it.
  struct Case {
    AttackPhase phase;
    bool on;
    bool moved;
  };
  const Case cases[] = {
      {AttackPhase::Cooldown, true, true},  {AttackPhase::Cooldown, false, true},
      {AttackPhase::Windup, true, false},   {AttackPhase::Windup, false, true},
      {AttackPhase::Idle, true, false},     {AttackPhase::Idle, false, false},
  };
  for (const IdleBuff arm : {IdleBuff::OffAfterHitWhileAttacking, IdleBuff::NotRead}) {
    for (const Case& c : cases) {
      Board b = idle_board(0, arm);
      auto& ents = b.st->ents;
      const EntityId u = b.put(Team::Blue, "TestIdler", kHome);
      const std::uint32_t t = b.st->tick;
      const std::uint32_t before = c.on ? t : t + 5;
      ents.idle_back[u.index] = before;
      ents.attack_phase[u.index] = c.phase;
      b.st->idle_buff_pass();
      const bool moved = c.moved && arm == IdleBuff::OffAfterHitWhileAttacking;
      EXPECT_EQ(ents.idle_back[u.index], moved ? t + 21 : before)
          << static_cast<int>(arm) << " " << static_cast<int>(c.phase) << " " << c.on;
    }
  }
}

TEST(IdleBuffPass, TheAreaPulsesAtItsPeriodWhileTheBuffIsOn) {
  // 500 ms at 50 ms a tick: every 10th tick from idle_back, counted for the next tick.
  struct Case {
    IdleBuff arm;
    std::int32_t back_from_next;  // idle_back = tick + 1 - this
    bool deploying;
    std::size_t spells;
  };
  const Case cases[] = {
      {IdleBuff::OffAfterHitWhileAttacking, 0, false, 1},
      {IdleBuff::OffAfterHitWhileAttacking, 10, false, 1},
      {IdleBuff::OffAfterHitWhileAttacking, 5, false, 0},
      {IdleBuff::OffAfterHitWhileAttacking, -1, false, 0},  // still off on the next tick
      {IdleBuff::OffAfterHitWhileAttacking, 10, true, 0},
      {IdleBuff::NotRead, 10, false, 0},
  };
  for (const Case& c : cases) {
    Board b = idle_board(500, c.arm);
    auto& ents = b.st->ents;
    const EntityId u = b.put(Team::Blue, "TestIdler", kHome);
    b.st->tick = 100;
    ents.idle_back[u.index] = static_cast<std::uint32_t>(static_cast<std::int64_t>(b.st->tick) + 1 - c.back_from_next);
    if (c.deploying) ents.deploy_ms[u.index] = 100;
    b.st->spells.clear();
    b.st->idle_buff_pass();
    ASSERT_EQ(b.st->spells.size(), c.spells) << c.back_from_next;
    if (c.spells == 0) continue;
    EXPECT_EQ(b.st->spells[0].team, Team::Blue);
    EXPECT_EQ(b.st->spells[0].card, ents.card[u.index]);
  }
}

// A Knight whose death blow (100 damage within 3 tiles) pushes what it hits.
Board push_board(TroopDeathPushback arm) {
  Board b = combat_test::board(
      [&](CardDb& db) {
        CardDef c = card_table_support::copy_named(db, "Knight", "TestBlaster");
        c.death_damage = 100;
        c.death_damage_radius = 3 * 18000;
        c.death_pushback = 1800;
        card_table_support::push(db, std::move(c));
      },
      [&](Calib& k) { k.troop_death_pushback = arm; });
  b.clear_towers();
  return b;
}

EntityId knocked(const Knock& k) {
  return std::visit([](const auto& v) { return v.id; }, k);
}

TEST(DeathPushes, EachTroopTheBlowHitsIsPushedUnderTheLadderArm) {
  for (const TroopDeathPushback arm : {TroopDeathPushback::NotRead, TroopDeathPushback::Client15535Ladder}) {
    for (const bool struck : {false, true}) {
      Board b = push_board(arm);
      const EntityId dying = b.put(Team::Blue, "TestBlaster", kHome);
      const EntityId near = b.put(Team::Red, "Knight", Vec2{kHome.x + 9000, kHome.y});
      const EntityId tower = b.put(Team::Red, "Cannon", Vec2{kHome.x, kHome.y + 27000});
      b.put(Team::Red, "Knight", Vec2{kHome.x + 90000, kHome.y});  // out of the blow
      ASSERT_EQ(b.st->ents.death_damage[dying.index] > 0, true);
      if (struck) b.st->scratch.pass_struck.push_back(dying);
      b.st->land_death_blow(dying);
      const auto& knocks = b.st->scratch.death_pushes.knocks;
      if (arm == TroopDeathPushback::NotRead) {
        EXPECT_TRUE(knocks.empty());
        continue;
      }
      // The building takes the blow but is not pushed.
      ASSERT_EQ(knocks.size(), 1u);
      EXPECT_EQ(knocked(knocks[0]), near);
      if (const auto* p = std::get_if<KnockPush>(&knocks[0])) {
        EXPECT_EQ(p->now, struck);
      }
      (void)tower;
    }
  }
}

TEST(DeathPushes, TheWavesPushesLandInTheReap) {
  Board b = push_board(TroopDeathPushback::Client15535Ladder);
  auto& ents = b.st->ents;
  const EntityId dying = b.put(Team::Blue, "TestBlaster", kHome);
  const EntityId near = b.put(Team::Red, "Knight", Vec2{kHome.x + 9000, kHome.y});
  const Vec2 was = ents.pos[near.index];
  // A stun an earlier phase buffered stays the battle's own and lands at the Reap's end.
  const EntityId far = b.put(Team::Red, "Knight", Vec2{kHome.x + 90000, kHome.y});
  b.st->effects.stuns.push_back({far, 500});
  ents.hp[dying.index] = 0;
  b.st->death_queue = {dying};
  b.st->phase_reap();
  EXPECT_FALSE(ents.is_live(dying));
  EXPECT_TRUE(b.st->scratch.death_pushes.empty());
  EXPECT_TRUE(ents.push_active[near.index] || ents.pos[near.index] != was || ents.knock_ms[near.index] > 0);
  EXPECT_EQ(ents.stun_ms[far.index], 500);
  EXPECT_FALSE(ents.push_active[far.index]);
}

}  // namespace resolve_idle_death_push_test
}  // namespace kobrant
