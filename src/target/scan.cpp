// The sight scan: one grid query, candidates in slot order, the cheap filters before the reach
// tests, and the key only for the candidates that passed everything.
#include <array>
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
    return sees_at(c, ctx_.kind[c], ctx_.radius[c], d2);
  }
  // The same with the candidate's kind and radius at hand.
  [[gnu::always_inline]] bool sees_at(std::uint32_t c, EntityKind k, std::int32_t rc, std::int64_t d2) const {
    if (!plain_fits_ || is_crown_tower(k) || k == EntityKind::Building) return sees(c);
    return d2 <= square64(radii_ ? plain_reach_ + rc : plain_reach_);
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

bool is_near(Vec2 p) {
  return -SightFoes::kNear <= p.x && p.x <= SightFoes::kNear && -SightFoes::kNear <= p.y && p.y <= SightFoes::kNear;
}

// The enemies of side, gathered on the first call of the pass; null when the pass keeps none or
// they do not fit.
const SightFoes::Side* foes_of(const TargetCtx& ctx, Team side) {
  const auto i = static_cast<std::size_t>(side);
  if (!ctx.foes || i >= ctx.foes->sides.size()) return nullptr;
  std::uint8_t& state = ctx.foes->state[i];
  SightFoes::Side& out = ctx.foes->sides[i];
  if (state == 0) {
    state = 2;
    const auto alive = ctx.alive;
    const auto team = ctx.team;
    const auto hp = ctx.hp;
    const auto pos = ctx.pos;
    const auto radius = ctx.radius;
    const auto kind = ctx.kind;
    const std::size_t n = ctx.slots;
    std::size_t k = 0;
    bool near = true;
    for (std::uint32_t c = 0; c < n; ++c) {
      if (team[c] == side || !alive[c] || hp[c] < 1) continue;
      if (k == SightFoes::kRoom) return nullptr;
      const Vec2 p = pos[c];
      near = near && is_near(p);
      out.foes[k++] = SightFoes::Foe{p.x, p.y, radius[c], c, kind[c]};
    }
    out.near = near;
    std::int64_t root = 0;
    while ((root + 1) * (root + 1) <= static_cast<std::int64_t>(k)) ++root;
    out.count = static_cast<std::uint32_t>(k);
    out.root = root;
    state = 1;
  }
  return state == 1 ? &out : nullptr;
}

// Rounds of the nearest-first search before the rest is walked in slot order: each round looks
// at every candidate left, so a board of candidates that mostly fail stays linear.
constexpr int kNearestRounds = 4;

// What a walk of the gathered enemies saw: slots ascending, each with its squared distance.
struct SeenFoes {
  std::array<std::uint32_t, SightFoes::kRoom> slots;
  std::array<std::int64_t, SightFoes::kRoom> d2s;
  std::size_t n = 0;
  std::size_t size() const { return n; }
  std::uint32_t slot(std::size_t i) const { return slots[i]; }
  std::int64_t d2(std::size_t i) const { return d2s[i]; }
};

// What the grid or a walk of the slots gave: the distances are taken again.
struct SeenList {
  const TargetCtx& ctx;
  const std::vector<std::uint32_t>& list;
  Vec2 sp;
  std::size_t size() const { return list.size(); }
  std::uint32_t slot(std::size_t i) const { return list[i]; }
  std::int64_t d2(std::size_t i) const { return dist2(sp, ctx.pos[list[i]]); }
};

// The best of the seen candidates, nearest the smallest of their distances.
template <class Seen>
[[gnu::always_inline]] inline std::optional<EntityId> pick(const TargetCtx& ctx, std::uint32_t s,
                                                           const Candidates& cands, const Seen& seen,
                                                           std::int64_t nearest) {
  const std::size_t n = seen.size();
  if (n == 0) return std::nullopt;
  const Entities& e = ctx.ents;
  const Calib& calib = ctx.calib;
  const CardDef& def = cands.def();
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
  // are never put to the tests. Every candidate not farther than `tried` has been put to them.
  const bool centre_rank = calib.target_rank_distance == TargetRankDistance::Client16402Centre;
  std::int64_t tried = -1;
  if (centre_rank && !deprioritizes) {
    for (int round = 0; round < kNearestRounds; ++round) {
      if (round > 0) {
        bool left = false;
        for (std::size_t i = 0; i < n; ++i) {
          const std::int64_t d2 = seen.d2(i);
          if (d2 <= tried) continue;
          nearest = left ? std::min(nearest, d2) : d2;
          left = true;
        }
        if (!left) break;
      }
      for (std::size_t i = 0; i < n; ++i)
        if (seen.d2(i) == nearest && cands.admits_seen(seen.slot(i))) offer(seen.slot(i));
      tried = nearest;
      if (best) return e.id_of(*best);
    }
  }
  // Slot order over what is left. Under the centre rank a candidate farther than a best that is
  // not deprioritized cannot win, whatever its filters say: it is passed over untested.
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t d2 = seen.d2(i);
    if (d2 <= tried) continue;
    if (centre_rank && best && !best_key.deprioritized && d2 > best_key.rank) continue;
    if (cands.admits_seen(seen.slot(i))) offer(seen.slot(i));
  }
  if (!best) return std::nullopt;
  return e.id_of(*best);
}

// The radius of the grid query, with the scanner's row at hand.
[[gnu::always_inline]] inline std::int32_t scan_radius_of(const TargetCtx& ctx, std::uint32_t s, const CardDef& def) {
  const Calib& calib = ctx.calib;
  const std::int32_t extra = checked_add(std::max(calib.extra_sight_range_to_crown_towers, 0),
                                         std::max(calib.extra_sight_range_to_building, 0));
  std::int32_t radius = checked_add(checked_add(def.sight_range, extra), ctx.grid.max_radius());
  if (calib.scan_reach == ScanReach::Client15535PlusOwnRadius) radius = checked_add(radius, ctx.radius[s]);
  return radius;
}

}  // namespace

std::int32_t scan_radius(const TargetCtx& ctx, std::uint32_t s) { return scan_radius_of(ctx, s, ctx.def(s)); }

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
  const Candidates cands(ctx, s, dropped, after_drop);
  const std::int32_t radius = scan_radius_of(ctx, s, cands.def());
  const Vec2 sp = ctx.pos[s];
  const Team side = ctx.team[s];
  // The grid's answer is every slot whose centre lies within the radius, ascending; on a board
  // with fewer slots than the cells the query would visit, walking the slots gives the same list
  // for less. Friends, the fallen and what the scanner does not see never win, so they are left
  // out here already; the nearest of the rest is noted on the way.
  // The query spans 2 x radius / cell + 1 cells a side. For a radius not below 0 the walk wins
  // exactly when that span passes the slots' whole square root, which a product tells without
  // the slow division. With the side's enemies gathered, the walk goes over them alone, keeps
  // each distance, and its choice counts them.
  const std::int64_t cell = std::max(ctx.grid.cell(), 1);
  const std::int64_t twice = 2 * std::int64_t{radius};
  const SightFoes::Side* foes = foes_of(ctx, side);
  const std::int64_t walked = foes ? foes->count : static_cast<std::int64_t>(ctx.slots);
  const std::int64_t walked_root = foes ? foes->root : ctx.slots_root;
  const bool walk = twice >= 0 ? twice >= walked_root * cell : walked < (twice / cell + 1) * (twice / cell + 1);
  std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
  if (walk && foes) {
    SeenFoes seen;
    const std::int64_t r2 = square64(radius);
    const SightFoes::Foe* const first = foes->foes.data();
    const SightFoes::Foe* const last = first + foes->count;
    // Most enemies are out of the radius. When no distance can overflow, as on any real board,
    // it is taken without the overflow checks: the same value.
    const auto walk_foes = [&]<bool kNearAll>() {
      const std::int64_t sx = sp.x;
      const std::int64_t sy = sp.y;
      for (const SightFoes::Foe* f = first; f != last; ++f) {
        std::int64_t d2;
        if constexpr (kNearAll) {
          const std::int64_t dx = sx - f->x;
          const std::int64_t dy = sy - f->y;
          d2 = dx * dx + dy * dy;
        } else {
          d2 = dist2(sp, Vec2{f->x, f->y});
        }
        if (d2 > r2 || !cands.sees_at(f->slot, f->kind, f->radius, d2)) continue;
        seen.slots[seen.n] = f->slot;
        seen.d2s[seen.n] = d2;
        ++seen.n;
        nearest = std::min(nearest, d2);
      }
    };
    if (foes->near && is_near(sp)) {
      walk_foes.template operator()<true>();
    } else {
      walk_foes.template operator()<false>();
    }
    return pick(ctx, s, cands, seen, nearest);
  }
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
    ctx.grid.query(ctx.ents.pos, sp, radius, list);
    std::erase_if(list, [&](std::uint32_t c) {
      if (c >= ctx.slots) column_index_failure(c, ctx.slots);
      if (ctx.team[c] == side || ctx.hp[c] < 1) return true;
      const std::int64_t d2 = dist2(sp, ctx.pos[c]);
      if (!cands.sees_at(c, d2)) return true;
      nearest = std::min(nearest, d2);
      return false;
    });
  }
  return pick(ctx, s, cands, SeenList{ctx, list, sp}, nearest);
}

}  // namespace kobrant
