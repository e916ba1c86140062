// The sight scan against its law written out plainly: of every enemy within the query radius that
// the candidate tests admit, the smallest key wins, and of equal keys the lowest slot. Crowds
// with ties in distance, both walks of the board, and the arms the scan reads.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "target/targeting.hpp"

namespace kobrant {
namespace target_scan_law_test {

using combat_test::board;
using combat_test::card;

// Reference answer that walks every slot rather than the grid. It keeps live enemies with hp of at
// least 1 whose squared centre distance is at most r*r and that scan_admits passes, and returns
// the one with the smallest TargetKey, or nullopt if none qualifies. Slots are visited in
// ascending order and only a strictly smaller key replaces the best, so a tie keeps the lower
// slot.
std::optional<EntityId> plain_scan(const TargetCtx& ctx, std::uint32_t s, std::optional<EntityId> dropped,
                                   bool after_drop) {
  const Calib& calib = ctx.calib;
  const CardDef& def = ctx.def(s);
  const std::int64_t r = scan_radius(ctx, s);
  // Deprioritizing needs both a calibration that reads the buff and a card that names one.
  const bool deprioritizes =
      calib.deprioritized_target_buff != DeprioritizedTargetBuff::NotRead && def.deprioritize_buff.has_value();
  std::optional<std::uint32_t> best;
  TargetKey best_key;
  for (std::uint32_t c = 0; c < ctx.slots; ++c) {
    if (!ctx.alive[c] || ctx.team[c] == ctx.team[s] || ctx.hp[c] < 1) continue;
    if (dist2(ctx.pos[c], ctx.pos[s]) > r * r || !scan_admits(ctx, s, c, dropped, after_drop)) continue;
    TargetKey key = target_key(ctx, s, c);
    // A candidate is marked deprioritized when any of its buff slots holds the card's buff value
    // plus one.
    if (deprioritizes)
      for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
        if (ctx.ents.buff(c, k).id == *def.deprioritize_buff + 1) key.deprioritized = true;
    // The first admitted candidate is always taken; each later one only when its key is strictly
    // smaller.
    if (!best || key < best_key) {
      best = c;
      best_key = key;
    }
  }
  if (!best) return std::nullopt;
  return ctx.ents.id_of(*best);
}

// Each field is one calibration choice the scan reads, and each row of the table below builds its
// own board.
struct Arms {
  TargetRankDistance rank;
  bool add_radii;
  AttackRangeRule rule;
  ScanReach scan_reach;
  bool towers_farther;
  ChaseDropWalkingAway walking_away;
  bool short_sight;  // sights cut, towers gone: the query spans fewer cells than the slots, so the grid answers
};

// For every live slot of each board, scan_with must return the same unit as plain_scan, with the
// same dropped target and after_drop flag.
TEST(TargetScanLaw, CrowdsMatchThePlainScan) {
  const Arms arms[] = {
      {TargetRankDistance::Client16402Centre, true, AttackRangeRule::RangePlusBothRadii, ScanReach::SightExtraMaxRadius, false,
       ChaseDropWalkingAway::AnyTarget, false},
      {TargetRankDistance::Client16402Centre, true, AttackRangeRule::RangePlusBothRadii, ScanReach::SightExtraMaxRadius, false,
       ChaseDropWalkingAway::AnyTarget, true},
      {TargetRankDistance::Client16402Centre, false, AttackRangeRule::RangePlusTargetRadius,
       ScanReach::Client15535PlusOwnRadius, true, ChaseDropWalkingAway::ClientWalkingAway, false},
      {TargetRankDistance::Client16402Centre, true, AttackRangeRule::RangePlusTargetRadius, ScanReach::SightExtraMaxRadius, true,
       ChaseDropWalkingAway::Client15535GrowingAway, true},
      {TargetRankDistance::CentreMinusTargetRadius, true, AttackRangeRule::RangePlusBothRadii, ScanReach::SightExtraMaxRadius, false,
       ChaseDropWalkingAway::AnyTarget, false},
      {TargetRankDistance::CentreMinusTargetRadius, false, AttackRangeRule::RangePlusBothRadii,
       ScanReach::Client15535PlusOwnRadius, true, ChaseDropWalkingAway::Client15535GrowingAway, true},
  };
  const char* const names[] = {"Knight", "Archer", "Giant", "Minions", "Musketeer", "BabyDragon", "Cannon", "Mortar"};
  std::uint64_t seed = 7;
  // This is a fixed-seed 64-bit linear congruential step, so every run places the same crowd. The
  // high bits are reduced modulo the span, giving a value from lo to hi inclusive.
  const auto next = [&](std::int32_t lo, std::int32_t hi) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  std::int32_t found = 0;
  std::int32_t empty = 0;
  for (const Arms& a : arms) {
    auto b = board(
        [&](CardDb& db) {
          if (!a.short_sight) return;
          // The sight range depends on the first letter's code modulo 4: 20000, 29000, 38000 or
          // 47000.
          for (const char* n : names) card(db, n).sight_range = 20000 + 9000 * (n[0] % 4);
        },
        [&](Calib& c) {
          c.target_rank_distance = a.rank;
          c.add_character_range_to_radius = a.add_radii;
          c.attack_range_rule = a.rule;
          c.scan_reach = a.scan_reach;
          c.chase_drop_walking_away = a.walking_away;
          // Zero extra sight to crown towers and only 9000 to buildings keep the query radius
          // small.
          if (a.short_sight) {
            c.extra_sight_range_to_crown_towers = 0;
            c.extra_sight_range_to_building = 9000;
          }
        });
    if (a.short_sight) b.clear_towers();
    b.st->tower_sight_reading =
        a.towers_farther ? TowerSightReading::TowersSeeUnitsFarther : TowerSightReading::UnitsSeeTowersFarther;
    // Points on a coarse lattice, so that many candidates stand at equal distances.
    for (int i = 0; i < 90; ++i) {
      const Team team = next(0, 1) == 0 ? Team::Blue : Team::Red;
      // The lattice is 17 by 23 points, 9000 apart, with x from 60000 to 204000 and y from 200000
      // to 398000.
      const EntityId u = b.put(team, names[next(0, 7)], {60000 + 9000 * next(0, 16), 200000 + 9000 * next(0, 22)});
      // About one unit in ten stays alive with 0 hp, which both scans must skip.
      if (next(0, 9) == 0) b.st->ents.hp[u.index] = 0;
      if (next(0, 5) == 0) b.st->ents.facing[u.index] = Vec2{next(-1000, 1000), next(-1000, 1000)};
      const Vec2 at = b.st->ents.pos[u.index];
      // A last chase point up to 9000 off on each axis drives the walking-away drop rules.
      b.st->ents.chase_last_pos[u.index] = Vec2{at.x + next(-9000, 9000), at.y + next(-9000, 9000)};
    }
    b.st->rebuild_grid();
    const TargetCtx ctx = TargetCtx::of(*b.st, *b.db);
    std::vector<std::uint32_t> list;
    for (std::uint32_t s = 0; s < ctx.slots; ++s) {
      if (!ctx.alive[s]) continue;
      // About a third of the scans pass a dropped id. Taking modulo slots keeps the index inside
      // the board.
      const std::optional<EntityId> dropped =
          next(0, 2) == 0 ? std::optional<EntityId>(ctx.ents.id_of(static_cast<std::uint32_t>(next(0, 95) % ctx.slots)))
                          : std::nullopt;
      const bool after_drop = next(0, 1) == 1;
      const auto want = plain_scan(ctx, s, dropped, after_drop);
      EXPECT_EQ(scan_with(ctx, s, list, dropped, after_drop), want) << static_cast<int>(a.rank) << " slot " << s;
      (want ? found : empty) += 1;
    }
  }
  // Both answers come up often.
  EXPECT_GT(found, 200);
  // Both bounds ensure that the arms exercise a found target and an empty answer alike.
  EXPECT_GT(empty, 15);
}

}  // namespace target_scan_law_test
}  // namespace kobrant
