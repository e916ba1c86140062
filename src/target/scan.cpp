// The sight scan: one grid query, candidates in slot order, the cheap filters before the reach
// tests, and the key only for the candidates that passed everything.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "card/card_db.hpp"
#include "target/targeting.hpp"

namespace kobrant {

TargetKey target_key(const TargetCtx& ctx, std::uint32_t s, std::uint32_t c) {
  if (s >= ctx.slots || c >= ctx.slots) column_index_failure(std::max(s, c), ctx.slots);
  const Vec2 sp = ctx.pos[s];
  const Vec2 cp = ctx.pos[c];
  const std::int64_t d2 = dist2(sp, cp);
  TargetKey k;
  if (ctx.calib.target_rank_distance == TargetRankDistance::Client16402Centre) {
    k.rank = d2;
  } else {
    k.rank = isqrt(d2);
    if (ctx.calib.add_character_range_to_radius) k.rank = checked_sub(k.rank, std::int64_t{ctx.radius[c]});
  }
  Vec2 own = cp;
  if (ctx.team[s] == Team::Red)
    own = Vec2{checked_sub(ctx.arena.width, cp.x), checked_sub(ctx.arena.height, cp.y)};
  switch (ctx.calib.equal_distance_tie) {
    case EqualDistanceTie::OwnFrameLowX:
      k.x = own.x;
      k.y = own.y;
      k.tail = ctx.ents.team_seq[c];
      break;
    case EqualDistanceTie::OwnFrameHighX:
      k.x = checked_neg(own.x);
      k.y = own.y;
      k.tail = ctx.ents.team_seq[c];
      break;
    case EqualDistanceTie::Client15535LaterCreated: {
      std::uint32_t rank = ctx.ents.team_seq[c];
      if (ctx.kind[c] == EntityKind::PrincessTower) rank = std::abs(cp.x) < ctx.arena.width / 2 ? 1 : 2;
      k.tail = ~rank;
      break;
    }
  }
  return k;
}

bool walks_away(const TargetCtx& ctx, std::uint32_t s, std::uint32_t c) {
  const Entities& e = ctx.ents;
  const Vec2 sp = e.pos[s];
  const Vec2 cp = e.pos[c];
  const std::int64_t ax = std::int64_t{cp.x} - sp.x;
  const std::int64_t ay = std::int64_t{cp.y} - sp.y;
  switch (ctx.calib.chase_drop_walking_away) {
    case ChaseDropWalkingAway::AnyTarget:
      return true;
    case ChaseDropWalkingAway::ClientWalkingAway:
      return walking_now(e, c) &&
             checked_add(checked_mul(std::int64_t{e.facing[c].x}, ax), checked_mul(std::int64_t{e.facing[c].y}, ay)) > 0;
    case ChaseDropWalkingAway::Client15535GrowingAway: {
      const bool walked = ctx.chase_walked.covers(c) ? ctx.chase_walked.has(c) : walking_now(e, c);
      if (!walked) return false;
      const Vec2 last = e.chase_last_pos[c];
      const std::int64_t mx = std::int64_t{cp.x} - last.x;
      const std::int64_t my = std::int64_t{cp.y} - last.y;
      const bool lane = ctx.calib.chase_drop_measure == ChaseDropMeasure::Client15535LaneDy;
      const std::int64_t dot = lane ? checked_mul(my, ay) : checked_add(checked_mul(mx, ax), checked_mul(my, ay));
      if (dot <= 0) return false;
      return chase_measure(ctx.calib.chase_drop_measure, ax, ay) >
             chase_measure(ctx.calib.chase_drop_measure, std::int64_t{last.x} - sp.x, std::int64_t{last.y} - sp.y);
    }
  }
  return false;
}

std::optional<EntityId> scan(const TargetCtx& ctx, std::uint32_t s, std::vector<std::uint32_t>& list) {
  return scan_with(ctx, s, list, ctx.ents.chase_dropped[s], false);
}

namespace {

// The tests one candidate must pass, with what they read of the scanner taken once.
class Candidates {
 public:
  Candidates(const TargetCtx& ctx, std::uint32_t s, std::optional<EntityId> dropped, bool after_drop)
      : ctx_(ctx), e_(ctx.ents), calib_(ctx.calib), def_(ctx.def(s)), s_(s), sp_(ctx.pos[s]),
        rs_(ctx.radius[s]), troop_s_(ctx.kind[s] == EntityKind::Troop), tower_s_(is_crown_tower(ctx.kind[s])),
        dropped_(dropped), after_drop_(after_drop) {
    // The reach to a candidate that is neither a crown tower nor a building is the same for every
    // such candidate: the sight, the crown towers' extra when they see units farther and the
    // scanner is one, and the own radius where that counts. Taken in 64 bits, and used only where
    // each 32-bit sum sight_reach and within_range make fits.
    plain_reach_ = def_.sight_range;
    plain_fits_ = true;
    const auto add = [&](std::int64_t v) {
      plain_reach_ += v;
      plain_fits_ = plain_fits_ && plain_reach_ >= std::numeric_limits<std::int32_t>::min() &&
                    plain_reach_ <= std::numeric_limits<std::int32_t>::max();
    };
    if (ctx.towers_see_units_farther && tower_s_) add(calib_.extra_sight_range_to_crown_towers);
    radii_ = calib_.add_character_range_to_radius;
    if (radii_ && calib_.attack_range_rule == AttackRangeRule::RangePlusBothRadii) add(rs_);
  }

  const CardDef& def() const { return def_; }

  // The first test, which most candidates of a crowd fail: the scan puts it to each one it
  // gathers, before the others. c is a slot of the view.
  [[gnu::always_inline]] bool sees(std::uint32_t c) const {
    return in_reach(calib_, sp_, sight_reach_to(ctx_, def_.sight_range, tower_s_, ctx_.kind[c]), rs_, ctx_.pos[c],
                    ctx_.radius[c]);
  }
  // sees(c) for a candidate at squared distance d2, with the reach to the plain kinds taken once.
  [[gnu::always_inline]] bool sees_at(std::uint32_t c, std::int64_t d2) const {
    const EntityKind k = ctx_.kind[c];
    if (!plain_fits_ || is_crown_tower(k) || k == EntityKind::Building) return sees(c);
    return d2 <= square64(radii_ ? plain_reach_ + ctx_.radius[c] : plain_reach_);
  }

  // The tests after the sight test. Every test is pure, so the order in which candidates are put
  // to them changes nothing.
  bool admits_seen(std::uint32_t c) const {
    const Entities& e = e_;
    const Calib& calib = calib_;
    const Vec2 sp = sp_;
    if (!can_target_with(ctx_, s_, def_, c, [] { return false; })) return false;
    if (def_.target_only_buildings && ctx_.kind[c] == EntityKind::Building &&
        std::abs(std::int64_t{ctx_.pos[c].x} - sp.x) > 121500)
      return false;
    if (inside_minimum_range(ctx_, s_, def_, c)) return false;

    const bool is_dropped = dropped_ && dropped_->index == c && dropped_->generation == e.generation[c];
    bool limit_test = false;
    switch (calib.chase_drop_walking_away) {
      case ChaseDropWalkingAway::AnyTarget:
        limit_test = is_dropped;
        break;
      case ChaseDropWalkingAway::ClientWalkingAway:
        limit_test = walks_away(ctx_, s_, c);
        break;
      case ChaseDropWalkingAway::Client15535GrowingAway:
        if (is_dropped || (after_drop_ && walks_away(ctx_, s_, c))) {
          limit_test = true;
        } else if (calib.chase_rescan_pass_over != ChaseRescanPassOver::DropTick && e.chase_lane_walk[s_]) {
          const Vec2 cl = e.chase_last_pos[c];
          const Vec2 sl = e.chase_last_pos[s_];
          limit_test = chase_measure(calib.chase_drop_measure, std::int64_t{e.pos[c].x} - sp.x,
                                     std::int64_t{e.pos[c].y} - sp.y) >
                       chase_measure(calib.chase_drop_measure, std::int64_t{cl.x} - sl.x, std::int64_t{cl.y} - sl.y);
        } else if (calib.chase_rescan_pass_over == ChaseRescanPassOver::Client15535RecedingOrBehind && !after_drop_ &&
                   !dropped_) {
          limit_test = e.team[s_] == Team::Blue ? e.pos[c].y < sp.y : e.pos[c].y > sp.y;
        }
        break;
    }
    return !(limit_test && calib.chase_drop_range == ChaseDropRange::ClientSightMinus1000 && troop_s_ &&
             ctx_.kind[c] == EntityKind::Troop && past_chase_limit(ctx_, s_, def_, c));
  }

 private:
  const TargetCtx& ctx_;
  const Entities& e_;
  const Calib& calib_;
  const CardDef& def_;
  std::uint32_t s_;
  Vec2 sp_;
  std::int32_t rs_;
  bool troop_s_;
  bool tower_s_;
  std::optional<EntityId> dropped_;
  bool after_drop_;
  std::int64_t plain_reach_ = 0;
  bool radii_ = false;
  bool plain_fits_ = false;
};

// Rounds of the nearest-first search before the rest is walked in slot order: each round looks
// at every candidate left, so a board of candidates that mostly fail stays linear.
constexpr int kNearestRounds = 4;

}  // namespace

std::int32_t scan_radius(const TargetCtx& ctx, std::uint32_t s) {
  const Calib& calib = ctx.calib;
  const std::int32_t extra = checked_add(std::max(calib.extra_sight_range_to_crown_towers, 0),
                                         std::max(calib.extra_sight_range_to_building, 0));
  std::int32_t radius = checked_add(checked_add(ctx.def(s).sight_range, extra), ctx.grid.max_radius());
  if (calib.scan_reach == ScanReach::Client15535PlusOwnRadius) radius = checked_add(radius, ctx.radius[s]);
  return radius;
}

bool scan_admits(const TargetCtx& ctx, std::uint32_t s, std::uint32_t c, std::optional<EntityId> dropped,
                 bool after_drop) {
  if (c >= ctx.slots) column_index_failure(c, ctx.slots);
  const Candidates cands(ctx, s, dropped, after_drop);
  return cands.sees(c) && cands.admits_seen(c);
}

// Flattened: its small geometry and checked-arithmetic steps run once per candidate.
[[gnu::flatten]] std::optional<EntityId> scan_with(const TargetCtx& ctx, std::uint32_t s,
                                                   std::vector<std::uint32_t>& list, std::optional<EntityId> dropped,
                                                   bool after_drop) {
  const Entities& e = ctx.ents;
  const Calib& calib = ctx.calib;
  const std::int32_t radius = scan_radius(ctx, s);
  const Candidates cands(ctx, s, dropped, after_drop);
  const CardDef& def = cands.def();
  const Vec2 sp = ctx.pos[s];
  const Team side = ctx.team[s];
  // The grid's answer is every slot whose centre lies within the radius, ascending; on a board
  // with fewer slots than the cells the query would visit, walking the slots gives the same list
  // for less. Friends, the fallen and what the scanner does not see never win, so they are left
  // out here already; the nearest of the rest is noted on the way.
  // The query spans 2 x radius / cell + 1 cells a side. For a radius not below 0 the walk wins
  // exactly when that span passes the slots' whole square root, which a product tells without
  // the slow division.
  const std::int64_t cell = std::max(ctx.grid.cell(), 1);
  const std::int64_t twice = 2 * std::int64_t{radius};
  const bool walk = twice >= 0 ? twice >= ctx.slots_root * cell
                                : static_cast<std::int64_t>(ctx.slots) < (twice / cell + 1) * (twice / cell + 1);
  std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
  if (walk) {
    list.clear();
    const std::int64_t r2 = square64(radius);
    // The views and the count are copied so that the list's growth does not make the loop read
    // them again.
    const auto alive = ctx.alive;
    const auto team = ctx.team;
    const auto hp = ctx.hp;
    const auto pos = ctx.pos;
    const std::size_t n = ctx.slots;
    for (std::uint32_t c = 0; c < n; ++c) {
      if (team[c] == side || !alive[c] || hp[c] < 1) continue;
      const std::int64_t d2 = dist2(sp, pos[c]);
      if (d2 > r2 || !cands.sees_at(c, d2)) continue;
      list.push_back(c);
      nearest = std::min(nearest, d2);
    }
  } else {
    ctx.grid.query(e.pos, sp, radius, list);
    std::erase_if(list, [&](std::uint32_t c) {
      if (c >= ctx.slots) column_index_failure(c, ctx.slots);
      if (ctx.team[c] == side || ctx.hp[c] < 1) return true;
      const std::int64_t d2 = dist2(sp, ctx.pos[c]);
      if (!cands.sees_at(c, d2)) return true;
      nearest = std::min(nearest, d2);
      return false;
    });
  }
  if (list.empty()) return std::nullopt;

  const bool deprioritizes =
      calib.deprioritized_target_buff != DeprioritizedTargetBuff::NotRead && def.deprioritize_buff.has_value();
  std::optional<std::uint32_t> best;
  TargetKey best_key;
  // The smallest key wins, and of equal keys the lowest slot.
  const auto offer = [&](std::uint32_t c) {
    TargetKey key = target_key(ctx, s, c);
    if (deprioritizes) {
      for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
        if (e.buff(c, k).id == *def.deprioritize_buff + 1) key.deprioritized = true;
    }
    if (!best || key < best_key || (key == best_key && c < *best)) {
      best = c;
      best_key = key;
    }
  };
  // Under the centre rank the key starts with the distance itself: the nearest candidates that
  // pass decide, so they are tried first, all of one distance together, and the farther ones
  // are never put to the tests.
  const bool centre_rank = calib.target_rank_distance == TargetRankDistance::Client16402Centre;
  if (centre_rank && !deprioritizes) {
    for (int round = 0; round < kNearestRounds && !best && !list.empty(); ++round) {
      if (round > 0) {
        nearest = dist2(sp, ctx.pos[list[0]]);
        for (const std::uint32_t c : list) nearest = std::min(nearest, dist2(sp, ctx.pos[c]));
      }
      std::size_t kept = 0;
      for (const std::uint32_t c : list) {
        if (dist2(sp, ctx.pos[c]) != nearest) {
          list[kept++] = c;
        } else if (cands.admits_seen(c)) {
          offer(c);
        }
      }
      list.resize(kept);
    }
    if (best) return e.id_of(*best);
  }
  // Slot order over what is left. Under the centre rank a candidate farther than a best that is
  // not deprioritized cannot win, whatever its filters say: it is passed over untested.
  for (const std::uint32_t c : list) {
    if (centre_rank && best && !best_key.deprioritized && dist2(sp, ctx.pos[c]) > best_key.rank) continue;
    if (cands.admits_seen(c)) offer(c);
  }
  if (!best) return std::nullopt;
  return e.id_of(*best);
}

}  // namespace kobrant
