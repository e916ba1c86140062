// A line shot's tick: a one-way shot stands out its hold, then flies toward the end of its line
// and is tested where it stops; an out-and-back throw swings out to its aim's distance and back
// on a half sine. Neither lands on its target.
#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat/path_step.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

namespace {

// The point of an out-and-back throw on tick k of its period, on the millitile grid of its side.
Vec2 throw_point(const Projectile& shot, std::int32_t k) {
  const Straight& s = *shot.straight;
  const bool up = shot.team == Team::Red;
  const std::int64_t ox = path::to_millitile(s.origin.x, up), oy = path::to_millitile(s.origin.y, up);
  const std::int64_t dx = path::to_millitile(shot.aim.x, up) - ox, dy = path::to_millitile(shot.aim.y, up) - oy;
  const std::int64_t l2 = len2(dx, dy);
  const std::int64_t l = l2 < 4 ? 1 : isqrt(l2);
  const std::int64_t b = s.start / 18;
  const std::int64_t r = b + checked_mul(l - b, sin_fixed(k, s.period)) / kSinOne;
  const auto axis = [&](std::int64_t o, std::int64_t d) {
    return checked_cast<std::int32_t>(checked_mul(o + checked_mul(d, r) / l, std::int64_t{18}));
  };
  return Vec2{axis(ox, dx), axis(oy, dy)};
}

// The shot's line is over: an evolved form with fireworks bursts where the shot stands.
bool end_line(CombatCtx& ctx, const Projectile& shot) {
  if (!shot.firer_card) return false;
  const auto& evo = ctx.db.card(*shot.firer_card).evo;
  if (!evo || !evo->fireworks) return false;
  if (ctx.outcomes == nullptr) internal_failure("a line shot ended outside the Projectile phase");
  ctx.outcomes->released_areas.push_back(
      ReleasedArea{std::nullopt, shot.src_level, shot.pos, std::uint8_t{252}, *shot.firer_card, shot.team});
  return false;
}

}  // namespace

bool step_line_shot(CombatCtx& ctx, Projectile& shot) {
  Straight& s = *shot.straight;
  bool hit = false;
  if (s.period < 1) {
    if (s.hold >= 1) {
      --s.hold;
      if (s.stop_on_hit && ctx.calib.held_shot_test == HeldShotTest::Client15535Untested) return true;
      hit = straight_hits(ctx, shot, shot.pos);
    } else {
      Vec2 next;
      if (ctx.calib.projectile_step == ProjectileStep::ClientNativeTruncated) {
        shot.frac = Vec2{};
        next = path::clamp_reach(shot.pos, shot.aim, shot.speed / 18, shot.team == Team::Red);
      } else {
        next = path::advance(shot.pos, shot.aim, shot.speed, shot.frac).first;
      }
      // The end of the line is never tested: the step that would reach it ends the shot.
      if (next == shot.aim) return end_line(ctx, shot);
      shot.pos = next;
      hit = straight_hits(ctx, shot, shot.pos);
    }
    if (hit && shot.straight->stop_on_hit) return end_line(ctx, shot);
    return true;
  }
  s.t = checked_add(s.t, 1);
  if (s.t > s.period) return end_line(ctx, shot);
  const std::int64_t twice = std::int64_t{s.t} * 2;
  // The way back may hit again what the way out hit.
  if (twice - 2 <= s.period && s.period < twice) s.hit.clear();
  hit = straight_hits(ctx, shot, shot.pos);
  // An even period holds the distance of the tick before its turn.
  const std::int32_t k = twice == s.period ? s.t - 1 : s.t;
  shot.pos = throw_point(shot, k);
  if (hit && s.stop_on_hit) return end_line(ctx, shot);
  return true;
}

}  // namespace kobrant
