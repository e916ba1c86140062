// Crowds fighting in place, replayed tick by tick and pinned by a digest of what the move pass
// writes. Most of their units stand out their attacks, which the pass takes as a short turn of
// their own; the cases put stuns, knocks, dashes, leaps, deaths and held units among them, whose
// turns must stay whole. A unit let through the short turn that should not be shows here.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "fixed/fnv.hpp"
#include "move_digest.hpp"

namespace kobrant {
namespace move_stand_test {

using combat_test::board;
using combat_test::card;
using combat_test::feed_point;
using combat_test::feed_slots;

// The move tests' digest, with what a dash, a leap and the path steps leave.
void feed_tick(Fnv64& f, const BattleState& st) {
  move_digest::feed_tick(f, st);
  const Entities& e = st.ents;
  feed_slots(f, e, [&](std::uint32_t s) {
    f.byte(static_cast<std::uint8_t>(e.dash_state[s]));
    f.byte(e.jumping[s] ? 1 : 0);
  });
  for (const Vec2 p : st.scratch.path_steps) feed_point(f, p);
}

struct Case {
  const char* name;
  const char* blue;  // the card of the Blue block; Red's block is Knights and Valkyries
  combat_test::CalibEdit calib;
  std::uint64_t digest;
  bool sturdy = true;
  int knock_every = 0;  // a stun, or a knock that starts a ladder, on a unit every so many ticks
};

struct Seen {
  std::uint64_t digest = 0;
  int plain_busy = 0;  // unit ticks busy with none of the cases' mechanics on them
  int held_busy = 0;   // unit ticks busy while stunned or on a ladder
};

Seen replay(const Case& c) {
  auto b = board(
      [&](CardDb& db) {
        if (!c.sturdy) return;
        for (const char* n : {"Knight", "Valkyrie", c.blue}) card(db, n).hitpoints = 100000000;
      },
      c.calib);
  BattleState& st = *b.st;
  std::vector<EntityId> units;
  // Two blocks of ten face to face in the middle of the left lane, close enough to fight at once.
  for (int i = 0; i < 10; ++i) {
    const std::int32_t x = 40000 + 5000 * (i % 5), y = 250000 + 5000 * (i / 5);
    units.push_back(b.put(Team::Blue, c.blue, {x, y}));
    units.push_back(b.put(Team::Red, i % 2 == 0 ? "Knight" : "Valkyrie", {x + 1500, y + 14000}));
  }
  Fnv64 f;
  Seen seen;
  for (int t = 0; t < 300; ++t) {
    if (c.knock_every > 0 && t % c.knock_every == 0) {
      const EntityId id = units[static_cast<std::size_t>(t / c.knock_every) % units.size()];
      if (st.ents.is_live(id)) {
        const Vec2 at{st.ents.pos[id.index].x / 18, st.ents.pos[id.index].y / 18};
        if ((t / c.knock_every) % 2 == 0) {
          st.effects.stuns.push_back({id, 400});
        } else {
          st.effects.knocks.push_back(KnockPush{id, Vec2{at.x + 200, at.y - 600}, 900, Team::Red, t % 4 == 0});
        }
      }
    }
    st.tick_once();
    feed_tick(f, st);
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
      if (!st.ents.alive[s] || st.ents.kind[s] != EntityKind::Troop) continue;
      if (st.ents.attack_phase[s] == AttackPhase::Idle) continue;
      const bool held = st.ents.stun_ms[s] > 0 || st.ents.push_active[s];
      (held ? seen.held_busy : seen.plain_busy) += 1;
    }
  }
  seen.digest = f.value();
  return seen;
}

TEST(MoveStand, CrowdsFightingInPlaceKeepTheirDigests) {
  const Case cases[] = {
      {"knights", "Knight", {}, 0xbbb5b6b5d9e7fdaa},
      {"knights, stunned and knocked", "Knight", {}, 0x901bed1236390640, true, 3},
      {"dashers", "Bandit", {}, 0x3639f1cd19908d5f, true, 5},
      {"leapers that dash", "MegaKnight", {}, 0x2129250a13929ac8, true, 5},
      {"held units walk at speed 0, facing their waypoints", "Knight",
       [](Calib& c) {
         c.held_unit_contact = HeldUnitContact::Client16402SpeedZeroUpdate;
         c.attacking_unit_movement = AttackingUnitMovement::SeparationOnly;
         c.held_facing = HeldFacing::Client15535TowardWaypoint;
       },
       0x79d6988e6b290c70, true, 2},
      {"frozen attackers, held out", "Valkyrie",
       [](Calib& c) {
         c.held_unit_contact = HeldUnitContact::OutOfThePass;
         c.attacking_unit_movement = AttackingUnitMovement::Frozen;
       },
       0x4a3c2b128e3bae4e, true, 3},
      {"dying in turn, the doomed standing", "Knight",
       [](Calib& c) {
         c.tick_order = TickOrder::ClientSequentialStrike;
         c.dying_unit_visibility = DyingUnitVisibility::ClientDoomedStatic;
       },
       0x445c2344dd79c82e, false, 4},
      {"dying before their victims' turns", "Valkyrie",
       [](Calib& c) { c.dying_unit_visibility = DyingUnitVisibility::CreationOrderBeforeVictim; },
       0x4cb88d00b8baa693, false},
  };
  for (const Case& c : cases) {
    const Seen got = replay(c);
    EXPECT_EQ(got.digest, c.digest) << c.name << ": 0x" << std::hex << got.digest;
    EXPECT_GT(got.plain_busy, 300) << c.name;
    if (c.knock_every > 0) {
      EXPECT_GT(got.held_busy, 0) << c.name;
    }
  }
}

}  // namespace move_stand_test
}  // namespace kobrant
