// Whole fights replayed tick by tick under several calibrations, each pinned by a digest of what
// targeting and combat write: a faster scan or pass that changes any pick, swing or shot shows
// here even where no rule-level test looks.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "fixed/fnv.hpp"

namespace kobrant {
namespace combat_replay_test {

using combat_test::board;
using combat_test::card;
using combat_test::feed_id;
using combat_test::feed_point;
using combat_test::feed_slots;

void feed_tick(Fnv64& f, const BattleState& st) {
  const Entities& e = st.ents;
  feed_slots(f, e, [&](std::uint32_t s) {
    f.i32(e.shield[s]);
    feed_id(f, e.target[s]);
    feed_id(f, e.fired_at[s]);
    feed_id(f, e.chase_dropped[s]);
    feed_id(f, e.chase_inside[s]);
    feed_point(f, e.chase_last_pos[s]);
    f.byte(static_cast<std::uint8_t>(e.attack_phase[s]));
    f.i32(e.attack_ms[s]);
    f.i32(e.attack_load_ms[s]);
    f.i32(e.retarget_wait[s]);
    f.byte(static_cast<std::uint8_t>((e.target_locked[s] ? 1 : 0) | (e.target_doomed[s] ? 2 : 0) |
                                     (e.launched_beyond[s] ? 4 : 0) | (e.chase_lane_walk[s] ? 8 : 0)));
    f.byte(static_cast<std::uint8_t>(e.hide[s]));
    f.i32(e.hide_ms[s]);
    });
  f.u32(static_cast<std::uint32_t>(st.projectiles.size()));
  for (const Projectile& p : st.projectiles) {
    feed_point(f, p.pos);
    feed_point(f, p.frac);
    f.u32(p.target.index);
    f.u32(p.target.generation);
    f.i32(p.damage);
  }
  f.byte(static_cast<std::uint8_t>(decided(st.outcome) ? 1 : 0));
}

// Ground, air, splash, buildings that hide and buildings only some can reach, in rows that
// interleave the two sides so that every unit sees several enemies.
const char* const kFighters[] = {"Knight", "Musketeer", "Valkyrie", "Archer",   "MiniPekka",
                                 "MegaMinion", "Tesla",  "Bats",    "BombTower", "Giant"};

struct Case {
  const char* name;
  bool sturdy;  // nobody falls
  combat_test::CalibEdit calib;
  std::uint64_t digest;
  int per_side = 20;
  int ticks = 400;
};

std::uint64_t replay(const Case& c) {
  const int cols = c.per_side > 20 ? 10 : 5;
  auto b = board(
      [&](CardDb& db) {
        if (!c.sturdy) return;
        for (const char* n : kFighters) card(db, n).hitpoints = 100000000;
      },
      c.calib);
  for (int i = 0; i < c.per_side; ++i) {
    const std::int32_t x = (cols == 5 ? 100000 : 30000) + 27000 * (i % cols);
    const std::int32_t y = 180000 + 22000 * (i / cols);
    const char* name = kFighters[i % 10];
    b.put(Team::Blue, name, {x, y});
    b.put(Team::Red, name, {x + 9000, y + 11000});
  }
  Fnv64 f;
  for (int t = 0; t < c.ticks; ++t) {
    b.st->tick_once();
    feed_tick(f, *b.st);
  }
  return f.value();
}

TEST(CombatReplay, FightsKeepTheirDigests) {
  const Case cases[] = {
      {"shipped, sturdy", true, {}, 0x9731371fe800cc2f},
      {"shipped, falling", false, {}, 0xaa368acf50003f0f},
      // Moving before the attacks changes the fight; the sequential strike pass ends each tick alike.
      {"legacy order", false, [](Calib& c) { c.tick_order = TickOrder::LegacyMoveBeforeAttack; },
       0x69c37947d181258c},
      {"sequential strikes", false, [](Calib& c) { c.tick_order = TickOrder::ClientSequentialStrike; },
       0xaa368acf50003f0f},
      {"rank minus radius, low x", false,
       [](Calib& c) {
         c.target_rank_distance = TargetRankDistance::CentreMinusTargetRadius;
         c.equal_distance_tie = EqualDistanceTie::OwnFrameLowX;
       },
       0x2230c3e3a402ac2a},
      {"later created", false, [](Calib& c) { c.equal_distance_tie = EqualDistanceTie::Client15535LaterCreated; },
       0x76f8da6195a370ff},
      {"growing away", false,
       [](Calib& c) {
         c.chase_drop_walking_away = ChaseDropWalkingAway::Client15535GrowingAway;
         c.chase_rescan_pass_over = ChaseRescanPassOver::Client15535RecedingOrBehind;
       },
       0x69423ed34982a810},
      {"walking away, sight plus radii", false,
       [](Calib& c) {
         c.chase_drop_walking_away = ChaseDropWalkingAway::ClientWalkingAway;
         c.chase_drop_range = ChaseDropRange::SightPlusRadii;
       },
       0xc9a7381f5725e3fa},
      {"sight scan reach, doomed kept", false,
       [](Calib& c) {
         c.scan_reach = ScanReach::SightExtraMaxRadius;
         c.doomed_target_drop = DoomedTargetDrop::Keep;
         c.doomed_lane_tower = DoomedLaneTower::Standing;
       },
       0x16bdeb518488cb8a},
      {"every shot dooms", false, [](Calib& c) { c.doomed_set_shots = DoomedSetShots::EveryShot; },
       0xaa368acf50003f0f},
      {"windup cycle, no wait", false,
       [](Calib& c) {
         c.attack_cycle = AttackCycle::WindupLoadTime;
         c.variable_damage = VariableDamage::NotModelled;
         c.load_first_hit = LoadFirstHit::None;
         c.attack_pushback = AttackPushback::None;
         c.post_kill_wait = PostKillWait::None;
       },
       0xd404ef104eb05f92},
      // Enough units that a scan asks the bucket grid instead of walking the slots.
      {"crowded", false, {}, 0xf4e321a29a1c232b, 100, 150},
  };
  for (const Case& c : cases) {
    const std::uint64_t got = replay(c);
    EXPECT_EQ(got, c.digest) << c.name << ": 0x" << std::hex << got;
  }
}

// The status clocks under load: every unit carries the table's first four buffs (the damaging
// ones pulse), with buildings' lifetimes running down and units falling; and the towers alone,
// idle to the end of regular time. Pinned like the fights above, plus hitpoints and buff slots.
std::uint64_t status_replay(bool with_units, int ticks) {
  auto b = board();
  const auto& buffs = b.db->buffs;
  for (int i = 0; with_units && i < 20; ++i) {
    const std::int32_t x = 100000 + 27000 * (i % 5);
    const std::int32_t y = 180000 + 22000 * (i / 5);
    const char* name = kFighters[i % 10];
    for (const EntityId id : {b.put(Team::Blue, name, {x, y}), b.put(Team::Red, name, {x + 9000, y + 11000})}) {
      for (std::uint16_t k = 0; k < 4 && k < buffs.size(); ++k) {
        BuffHit h;
        h.target = id;
        h.buff = k;
        h.time_ms = 2000 + 1500 * k + 100 * i;
        h.pulse_amount = buffs[k].damage_per_second > 0 ? 29 : 0;
        h.first_pulse_ms = static_cast<std::int32_t>(k * 100 + i * 50 % 1000);
        b.st->apply_buff(id.index, h);
      }
    }
  }
  Fnv64 f;
  for (int t = 0; t < ticks; ++t) {
    b.st->tick_once();
    feed_tick(f, *b.st);
    const Entities& e = b.st->ents;
    for (std::uint32_t s = 0; s < e.slot_count(); ++s) {
      if (!e.alive[s]) continue;
      f.i32(e.max_hp[s]);
      f.i32(e.stun_ms[s]);
      for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
        const BuffSlot& slot = e.buff(s, k);
        f.u32(slot.id);
        f.i32(slot.ms);
        f.i32(slot.pulse_ms);
      }
    }
    f.byte(static_cast<std::uint8_t>((b.st->king_active[0] ? 1 : 0) | (b.st->king_active[1] ? 2 : 0)));
  }
  return f.value();
}

TEST(CombatReplay, StatusClocksKeepTheirDigests) {
  EXPECT_EQ(status_replay(true, 400), 0x809351919773d938ull) << "buffed fight: 0x" << std::hex << status_replay(true, 400);
  EXPECT_EQ(status_replay(false, 3600), 0x440b1ea56edd49c5ull) << "idle towers: 0x" << std::hex << status_replay(false, 3600);
}

}  // namespace combat_replay_test
}  // namespace kobrant
