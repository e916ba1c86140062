// The sight scan: one grid query, candidates in slot order, the cheap filters before the reach
// tests, and the key only for the candidates that passed everything.
#include <cstdint>
#include <cstdlib>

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
        rs_(ctx.radius[s]), troop_s_(ctx.kind[s] == EntityKind::Troop), dropped_(dropped), after_drop_(after_drop) {}

  const CardDef& def() const { return def_; }

  // Every test is pure, so the order in which candidates are put to them changes nothing.
  bool admits(std::uint32_t c) const {
    const Entities& e = e_;
    const Calib& calib = calib_;
    const Vec2 sp = sp_;
    if (!in_reach(calib, sp, sight_reach(ctx_, s_, def_, c), rs_, ctx_.pos[c], ctx_.radius[c])) return false;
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
  std::optional<EntityId> dropped_;
  bool after_drop_;
};

// Rounds of the nearest-first search before the rest is walked in slot order: each round looks
// at every candidate left, so a board of candidates that mostly fail stays linear.
constexpr int kNearestRounds = 4;

}  // namespace

std::optional<EntityId> scan_with(const TargetCtx& ctx, std::uint32_t s, std::vector<std::uint32_t>& list,
                                  std::optional<EntityId> dropped, bool after_drop) {
  const Entities& e = ctx.ents;
  const Calib& calib = ctx.calib;
  const CardDef& def = ctx.def(s);
  const std::int32_t extra = checked_add(std::max(calib.extra_sight_range_to_crown_towers, 0),
                                         std::max(calib.extra_sight_range_to_building, 0));
  std::int32_t radius = checked_add(checked_add(def.sight_range, extra), ctx.grid.max_radius());
  if (calib.scan_reach == ScanReach::Client15535PlusOwnRadius) radius = checked_add(radius, ctx.radius[s]);
  const Vec2 sp = ctx.pos[s];
  const Team side = ctx.team[s];
  // The grid's answer is every slot whose centre lies within the radius, ascending; on a board
  // with fewer slots than the cells the query would visit, walking the slots gives the same list
  // for less. Friends and the fallen never win, so they are left out here already.
  // The query spans 2 x radius / cell + 1 cells a side. For a radius not below 0 the walk wins
  // exactly when that span passes the slots' whole square root, which a product tells without
  // the slow division.
  const std::int64_t cell = std::max(ctx.grid.cell(), 1);
  const std::int64_t twice = 2 * std::int64_t{radius};
  const bool walk = twice >= 0 ? twice >= ctx.slots_root * cell
                                : static_cast<std::int64_t>(ctx.slots) < (twice / cell + 1) * (twice / cell + 1);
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
    for (std::uint32_t c = 0; c < n; ++c)
      if (team[c] != side && alive[c] && hp[c] >= 1 && dist2(pos[c], sp) <= r2) list.push_back(c);
  } else {
    ctx.grid.query(e.pos, sp, radius, list);
    std::erase_if(list, [&](std::uint32_t c) {
      if (c >= ctx.slots) column_index_failure(c, ctx.slots);
      return ctx.team[c] == side || ctx.hp[c] < 1;
    });
  }
  if (list.empty()) return std::nullopt;

  const Candidates cands(ctx, s, dropped, after_drop);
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
      std::int64_t nearest = dist2(sp, ctx.pos[list[0]]);
      for (const std::uint32_t c : list) nearest = std::min(nearest, dist2(sp, ctx.pos[c]));
      std::size_t kept = 0;
      for (const std::uint32_t c : list) {
        if (dist2(sp, ctx.pos[c]) != nearest) {
          list[kept++] = c;
        } else if (cands.admits(c)) {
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
    if (cands.admits(c)) offer(c);
  }
  if (!best) return std::nullopt;
  return e.id_of(*best);
}

}  // namespace kobrant
