/*
 * Decides whether a unit can be pushed and turns a push into one Knock record. Under the
 * Client16402 law that record is a KnockPush carrying a scaled-down source and strength; otherwise
 * it is a KnockDisplacement vector. The BattleState overloads only unpack the battle into
 * entities, card data and calibration. settle stands apart and resolves where a moved ground unit
 * may stand, given obstacles and water.
 */
#include "spell/push.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "combat/path_step.hpp"
#include "fixed/geometry.hpp"

namespace kobrant::spell {

bool pushable(const BattleState& st, std::uint32_t slot, std::uint8_t kind) {
  return pushable(st.ents, st.combat_db(), st.calib, slot, kind);
}

bool pushable(const Entities& e, const CardDb* db, const Calib& calib, std::uint32_t slot, std::uint8_t kind) {
  // Only troops can be pushed, and not one riding a live parent. With no card data the
  // ignore_pushback check is skipped, and a deploying unit is pushed only when the calibration
  // allows it.
  if (e.kind[slot] != EntityKind::Troop) return false;
  if (e.attached_to[slot] && e.is_live(*e.attached_to[slot])) return false;
  if ((kind & 1) == 0 && db != nullptr && db->card(e.card[slot]).ignore_pushback) return false;
  return e.deploy_ms[slot] < 1 || calib.knock_affects_deploying;
}

Vec2 displacement_along(std::int64_t dx, std::int64_t dy, std::int32_t strength) {
  // n is 256 times the length, so each axis comes to d × strength / length, truncated toward zero.
  // For (3, 4) and strength 100, n = isqrt(25 × 65536) = 1280, which gives (60, 80).
  const i128 n = std::max<i128>(1, isqrt_exact(checked_mul(dx * dx + dy * dy, std::int64_t{65536})));
  const auto axis = [&](std::int64_t d) {
    const i128 v = i128{d} * strength * 256 / n;
    if (v < INT32_MIN || v > INT32_MAX) internal_failure("push displacement outside 32 bits");
    return static_cast<std::int32_t>(v);
  };
  return Vec2{axis(dx), axis(dy)};
}

void push_from(const BattleState& st, Team caster, std::uint32_t slot, Vec2 source, std::int32_t strength,
               std::uint8_t kind, bool now, std::vector<Knock>& knocks) {
  push_from(st.ents, st.combat_db(), st.calib, caster, slot, source, strength, kind, now, knocks);
}

void push_from(const Entities& e, const CardDb* db, const Calib& calib, Team caster, std::uint32_t slot, Vec2 source,
               std::int32_t strength, std::uint8_t kind, bool now, std::vector<Knock>& knocks) {
  if (!pushable(e, db, calib, slot, kind)) return;
  const EntityId id{slot, e.generation[slot]};
  // This law passes the point and the strength on scaled down by 18 and builds no vector here.
  if (calib.knock_law == KnockLaw::Client16402) {
    knocks.push_back(KnockPush{id, Vec2{source.x / 18, source.y / 18}, strength / 18, caster, now});
    return;
  }
  const std::int64_t dx = std::int64_t{e.pos[slot].x} - source.x, dy = std::int64_t{e.pos[slot].y} - source.y;
  const std::int64_t s = dx * dx + dy * dy;
  Vec2 by;
  if (s > 0) {
    by = displacement_along(dx, dy, strength);
  } else {
    // For a unit standing on the source point, the setting picks a sideways push by team_seq
    // parity, a push along the caster's forward, or no push at all.
    switch (calib.knock_zero_vector) {
      case KnockZeroVector::Client16402XByIdParity:
        by = Vec2{e.team_seq[slot] % 2 == 0 ? strength : checked_neg(strength), 0};
        break;
      case KnockZeroVector::CasterForward:
        by = Vec2{0, caster == Team::Blue ? strength : checked_neg(strength)};
        break;
      case KnockZeroVector::NoPush:
        return;
    }
  }
  knocks.push_back(KnockDisplacement{id, by});
}

Vec2 settle(const Arena& arena, std::span<const Obstacle> obstacles, Team side, std::int32_t radius, bool flying,
            Vec2 old_point, Vec2 new_point, bool through_own) {
  // Works in up to four rounds: sum every solid obstacle's push-out, move off water to the nearest
  // passable ground, and accept the point once it is inside the arena, dry and held by no solid
  // obstacle. If water has no reachable ground, or no round succeeds, the unit stays at old_point.
  Vec2 p = arena.held_inside(new_point);
  if (flying) return p;
  const bool red = side == Team::Red;
  const auto wet = [&](Vec2 q) { return (arena.bits_at(q) & arena.bit_water) != 0; };
  const auto solid = [&](const Obstacle& o) { return !through_own || !o.owned_by(red); };
  for (int attempt = 0; attempt < 4; ++attempt) {
    Vec2 sum{};
    for (const Obstacle& o : obstacles) {
      if (!solid(o)) continue;
      if (const auto out = o.footprint.push_out(p, radius, red)) sum = Vec2::checked_add(sum, Vec2::checked_sub(*out, p));
    }
    if (sum != Vec2{}) p = arena.held_inside(Vec2::checked_add(p, sum));
    if (wet(p)) {
      const auto land = nearest_passable_ground(arena, p, red);
      if (!land) return old_point;
      p = *land;
    }
    const bool outside = p.x < 0 || p.y < 0 || p.x > arena.width || p.y > arena.height;
    // A point that is outside or still wet starts another round from where it now is.
    if (outside || wet(p)) continue;
    const bool held = std::any_of(obstacles.begin(), obstacles.end(),
                                  [&](const Obstacle& o) { return solid(o) && shape_within_reach(o.footprint, p, 0); });
    if (!held) return p;
  }
  return old_point;
}

}  // namespace kobrant::spell
