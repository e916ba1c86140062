/*
 * Advances two kinds of roll one tick at a time, with the caller keeping each roll's position,
 * distance travelled and hit or captive list between calls. step_rolling sweeps a rectangle along
 * the lane, damaging each eligible unit once per roll and appending a knock under the configured
 * direction. step_capture_roll follows a fixed schedule: it catches troops through impact on its
 * second step and drags them toward itself over the following steps. On its last step it spreads
 * them around its point and appends their release buff. Both functions reuse World::scratch, so
 * its contents do not survive a call.
 */
#include "spell/roll.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "combat/path_step.hpp"
#include "spell/push.hpp"
#include "spell/sorted_ids.hpp"

namespace kobrant::spell {

namespace {

// std::clamp needs lo not above hi, so a reversed box becomes an internal failure here; otherwise
// lo is returned for the clamp.
std::int64_t lo_hi_check(std::int64_t lo, std::int64_t hi) {
  if (lo > hi) internal_failure("min > max. min = " + std::to_string(lo) + ", max = " + std::to_string(hi));
  return lo;
}

// A vector of length s along (v, w); (0, f s) when it has no length.
Vec2 displacement(std::int64_t v, std::int64_t w, std::int32_t s, std::int32_t f) {
  // With no length the vector points straight down the lane in the caster's direction.
  if (v == 0 && w == 0) return Vec2{0, checked_mul(f, s)};
  return displacement_along(v, w, s);
}

// The captive distance: whole millitiles, 1 for the values 1 to 3.
std::int64_t captive_root(std::int64_t v) { return v <= 0 ? 0 : v < 4 ? 1 : isqrt_exact(v); }

}  // namespace

bool step_rolling(SpellPass& p, Team team, CardRow card, std::int32_t damage, Vec2& pos, std::int32_t& travelled,
                  std::int32_t len, std::vector<EntityId>& hit_list, bool first) {
  const CardDef& c = p.w.db.card(card);
  const auto* roll = c.spell ? c.spell->shape.get<shape::Rolling>() : nullptr;
  if (roll == nullptr) return false;
  const Calib& calib = p.w.st.calib;
  const Entities& e = p.w.st.ents;
  const std::int32_t f = team == Team::Blue ? 1 : -1;
  std::int32_t d = 0;
  // The first step hits in place. Later steps move the lesser of the length left and the speed
  // times the pass's projectile speed, never less than 0.
  if (!first) d = std::max(0, std::min(checked_sub(len, travelled), checked_mul(roll->speed, p.projectile_speed)));
  const std::int32_t y0 = pos.y;
  const std::int32_t y1 = checked_add(y0, checked_mul(f, d));
  // Past the arena's edge no unit stands for a roll to touch, and a save holds a point only so far
  // past it: the point stops there while the length counts down, so the roll ends, and lets go what
  // it carries, on the tick it would have. This step still sweeps and pushes from where it goes.
  pos.y = held_to_the_point_box(p.w.st.arena.height, y1);
  travelled = checked_add(travelled, d);

  // The swept box spans the step's whole travel from y0 to the unclamped y1, widened by
  // half_depth.
  const std::int64_t x_lo = std::int64_t{pos.x} - roll->half_width, x_hi = std::int64_t{pos.x} + roll->half_width;
  const std::int64_t y_lo = std::int64_t{std::min(y0, y1)} - roll->half_depth;
  const std::int64_t y_hi = std::int64_t{std::max(y0, y1)} + roll->half_depth;
  // The query radius covers the box's farthest reach plus the largest unit radius, measured from
  // the midpoint of the travel.
  const std::int32_t radius =
      checked_add(checked_add(std::max(roll->half_width, checked_add(roll->half_depth, d)), p.w.st.grid.max_radius()),
                  checked_add(roll->half_width, roll->half_depth));
  p.w.st.grid.query(e.pos, Vec2{pos.x, checked_add(y0, y1) / 2}, radius, p.w.scratch);
  for (const std::uint32_t s : p.w.scratch) {
    if (!eligible(e, s, team, roll->hit, calib)) continue;
    const EntityId id{s, e.generation[s]};
    // hit_list keeps the same roll from hitting a unit twice.
    if (holds_id(hit_list, id)) continue;
    const std::int64_t x = e.pos[s].x, y = e.pos[s].y, r = e.radius[s];
    bool touched = false;
    // RectVsCircleEdge tests the circle against the nearest point of the box, and
    // RectContainsCentre tests the centre alone. ClientMaxYEdgeOpen works like the first but
    // requires strict contact when the centre lies at or beyond y_hi.
    switch (calib.rolling_hit_shape) {
      case RollingHitShape::RectVsCircleEdge: {
        const std::int64_t cx = std::clamp(x, lo_hi_check(x_lo, x_hi), x_hi), cy = std::clamp(y, lo_hi_check(y_lo, y_hi), y_hi);
        touched = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
        break;
      }
      case RollingHitShape::RectContainsCentre: touched = x_lo <= x && x <= x_hi && y_lo <= y && y <= y_hi; break;
      case RollingHitShape::ClientMaxYEdgeOpen: {
        const std::int64_t cx = std::clamp(x, lo_hi_check(x_lo, x_hi), x_hi), cy = std::clamp(y, lo_hi_check(y_lo, y_hi), y_hi);
        const std::int64_t e2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        touched = y < y_hi ? e2 <= r * r : e2 < r * r;
        break;
      }
    }
    if (!touched) continue;
    add_id(hit_list, id);
    const std::int32_t amount =
        is_crown_tower(e.kind[s]) ? crown_share(calib.crown_rounding, damage, roll->hit.crown_pct) : damage;
    p.w.dmg.hits.push_back(Hit{id, amount, false, false});
    if (!roll->hit.knockback) continue;
    const std::uint8_t kind = roll->hit.knockback->all ? 1 : 0;
    if (!pushable(p.w.st, s, kind)) continue;
    const std::int32_t strength = roll->hit.knockback->distance;
    // The contact is measured along the travel direction: the unit's back edge, less half_depth,
    // is clamped into the step's travel. For Blue with y0 1000, y1 1300, half_depth 200 and a unit
    // at 1400 with radius 100, 1400 − 200 − 100 = 1100 lies inside the travel, so the contact is
    // 1100.
    const std::int64_t rr = calib.rolling_hit_shape == RollingHitShape::RectContainsCentre ? 0 : r;
    const std::int64_t a = std::int64_t{y0} * f, b = std::int64_t{y1} * f;
    const std::int64_t yr = std::clamp(y * f - roll->half_depth - rr, std::min(a, b), std::max(a, b));
    const std::int64_t contact = yr * f;
    const std::int32_t contact_r = calib.knock_rolling_contact_radius;
    // Under this law each direction setting becomes a source point scaled down by 18 and is passed
    // on as a KnockPush.
    if (calib.knock_law == KnockLaw::Client16402) {
      Vec2 src;
      switch (calib.knock_direction_rolling) {
        case KnockDirectionRolling::RadialFromCentre:
          src = Vec2{pos.x / 18, checked_cast<std::int32_t>(contact / 18)};
          break;
        case KnockDirectionRolling::TravelDirection:
          src = Vec2{static_cast<std::int32_t>(x / 18), checked_cast<std::int32_t>(y / 18 - f)};
          break;
        case KnockDirectionRolling::RadialFromContactPoint:
          src = Vec2{pos.x / 18, checked_cast<std::int32_t>(y / 18 - (r / 18 + contact_r) * f)};
          break;
        case KnockDirectionRolling::RadialFromTickEndCentre: src = Vec2{pos.x / 18, y1 / 18}; break;
      }
      p.w.fx.knocks.push_back(KnockPush{id, src, strength / 18, team, false});
      continue;
    }
    Vec2 by;
    switch (calib.knock_direction_rolling) {
      case KnockDirectionRolling::RadialFromCentre: by = displacement(x - pos.x, y - contact, strength, f); break;
      case KnockDirectionRolling::TravelDirection: by = Vec2{0, checked_mul(f, strength)}; break;
      case KnockDirectionRolling::RadialFromContactPoint:
        by = displacement(x - pos.x, (std::int64_t{contact_r} * 18 + r) * f, strength, f);
        break;
      case KnockDirectionRolling::RadialFromTickEndCentre: by = displacement(x - pos.x, y - y1, strength, f); break;
    }
    p.w.fx.knocks.push_back(KnockDisplacement{id, by});
  }
  // The roll ends when travelled reaches len, and a clamped pos.y does not stop travelled from
  // counting.
  return travelled < len;
}

bool step_capture_roll(SpellPass& p, Team team, CardRow card, std::int32_t level, std::int32_t damage,
                       const CaptureRollDef& def, Vec2& pos, std::int32_t& travelled, std::uint32_t& age,
                       std::vector<Captive>& captives) {
  static constexpr std::int64_t kPull[5] = {367, 735, 1070, 1300, 1460};
  const Entities& e = p.w.st.ents;
  const std::int32_t f = team == Team::Blue ? 1 : -1;
  // g is the step index before this call, and n = ceil(roll_len / step). So roll_len 1000 at speed
  // 300 gives n = 4: steps 0 to 3 move and step 4 releases.
  const std::uint32_t g = age;
  age = checked_add(age, std::uint32_t{1});
  const std::int64_t step = std::max(1, def.roll_speed);
  const std::int64_t n = (std::int64_t{def.roll_len} + step - 1) / step;
  const std::int32_t tick_ms = p.tick_ms;
  if (g < n) {
    const std::int32_t d = std::max(0, std::min(checked_sub(def.roll_len, travelled), static_cast<std::int32_t>(step)));
    pos.y = held_to_the_point_box(p.w.st.arena.height, std::int64_t{pos.y} + f * d);  // as a rolling point
    travelled = checked_add(travelled, d);
    // Step 1 lands the hit, then scans only the hits this impact appended, catching up to
    // max_units live troops not yet held. Each caught troop is held for n − 1 ticks, and d0
    // records its scaled starting distance.
    if (g == 1) {
      const std::size_t first = p.w.dmg.hits.size();
      impact(p.w, team, card, level, pos, def.hit, damage, 0, ImpactContext{});
      std::int32_t caught = 0;
      for (std::size_t i = first; i < p.w.dmg.hits.size() && caught < def.max_units; ++i) {
        const EntityId id = p.w.dmg.hits[i].target;
        if (!e.is_live(id) || e.kind[id.index] != EntityKind::Troop) continue;
        if (std::any_of(captives.begin(), captives.end(), [&](const Captive& c) { return c.id == id; })) continue;
        BuffHit hold;
        hold.target = id;
        hold.buff = def.hold;
        hold.time_ms = checked_cast<std::int32_t>((n - 1) * tick_ms);
        p.w.fx.buffs.push_back(hold);
        const std::int64_t dx = e.pos[id.index].x / 18 - pos.x / 18, dy = e.pos[id.index].y / 18 - pos.y / 18;
        captives.push_back(Captive{id, checked_cast<std::int32_t>(captive_root(dx * dx + dy * dy)), false});
        ++caught;
      }
    } else if (g >= 2) {
      // From step 2, k counts from 1. For k up to 5, a captive that has not joined moves d0 ×
      // kPull[k − 1] / 10000 toward the point, or onto the point once that pull reaches the
      // distance or it ends within hide_distance. Once on the point it is joined and follows the
      // point on every later step.
      const std::uint32_t k = g - 1;
      for (Captive& c : captives) {
        if (!e.is_live(c.id)) continue;
        Vec2 to = pos;
        if (k <= 5 && !c.joined) {
          const Vec2 u = e.pos[c.id.index];
          const std::int64_t ux = u.x / 18, uy = u.y / 18, dx = pos.x / 18 - ux, dy = pos.y / 18 - uy;
          const std::int64_t dist = captive_root(dx * dx + dy * dy);
          const std::int64_t pull = std::int64_t{c.d0} * kPull[k - 1] / 10000;
          if (pull < dist)
            to = Vec2{checked_cast<std::int32_t>((ux + pull * dx / dist) * 18),
                      checked_cast<std::int32_t>((uy + pull * dy / dist) * 18)};
          const std::int64_t ox = std::int64_t{to.x} - pos.x, oy = std::int64_t{to.y} - pos.y;
          if (isqrt_exact(ox * ox + oy * oy) <= def.hide_distance) to = pos;
        }
        if (to == pos) c.joined = true;
        p.out.relocations.push_back(Relocation{c.id, to});
      }
    }
    return true;
  }
  // order holds indices into captives and reuses the scratch list, which is free because impact is
  // not called on this step.
  auto& order = p.w.scratch;  // live captives by (creation_seq, slot, generation)
  order.clear();
  for (std::uint32_t i = 0; i < captives.size(); ++i)
    if (e.is_live(captives[i].id)) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const EntityId x = captives[a].id, y = captives[b].id;
    const auto kx = std::tuple{e.creation_seq[x.index], x.index, x.generation};
    const auto ky = std::tuple{e.creation_seq[y.index], y.index, y.generation};
    return kx < ky;
  });
  // With two or more captives, the first in order goes 2700 ahead of the point in the travel
  // direction, the second 2700 behind it, and the rest onto the point. A lone captive stays on the
  // point.
  const std::int32_t ahead = checked_mul(2700, f);
  for (std::size_t i = 0; i < order.size(); ++i) {
    Vec2 to = pos;
    if (i == 0 && order.size() >= 2) to = Vec2{pos.x, checked_add(pos.y, ahead)};
    if (i == 1) to = Vec2{pos.x, checked_sub(pos.y, ahead)};
    const EntityId id = captives[order[i]].id;
    p.out.relocations.push_back(Relocation{id, to});
    BuffHit rel;
    rel.target = id;
    rel.buff = def.release.buff;
    rel.time_ms = def.release.time_ms;
    p.w.fx.buffs.push_back(rel);
  }
  // A release always ends the roll.
  return false;
}

}  // namespace kobrant::spell
