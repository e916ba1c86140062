/*
 * Turns a card's spell shape into Spell records appended to a caller's vector. Maker holds one
 * cast's context, and make dispatches on the shape's kind, each kind choosing a motion. An echo, a
 * pulsing area's child and a zero-time fuse recurse into a child shape one depth deeper, up to
 * 255. objects_for wraps make and cuts the output back to its earlier size on failure, so a failed
 * cast leaves the vector unchanged. cast starts from the card's first effect block at depth 0.
 * launch_point, attached_spell and delay_ticks stand apart: they give the king block centre, an
 * attached ability area's spell, and a delay split into ticks.
 */
#include "spell/cast.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "card/level.hpp"
#include "fixed/checked.hpp"
#include "state/records_text.hpp"
#include "status/buff_pulse.hpp"

namespace kobrant::spell {

namespace {

using Made = std::expected<void, std::string>;

// Every pushed spell carries the caster's team, card and level, and the depth of the shape it came
// from.
struct Maker {
  const CardDb& db;
  const Calib& calib;
  const Arena* arena;
  Team team;
  CardRow card;
  std::int32_t level;
  Vec2 at;
  std::uint32_t tick;
  std::vector<Spell>& out;

  // (damage, pulse) of a hit at the caster's level.
  std::expected<std::pair<std::int32_t, std::int32_t>, std::string> scaled(const SpellHit& hit) const {
    // Damage is hit damage times multiplier over 100. The pulse comes from buff_pulse_amount.
    // Either failure is returned unchanged.
    const auto p = level_multiplier(db, card, level);
    if (!p) return std::unexpected(p.error());
    const auto damage = checked_cast<std::int32_t>(std::int64_t{hit.damage} * *p / 100);
    const auto pulse = status::buff_pulse_amount(db, calib.buff_pulse_amount, hit.buff, card, level);
    if (!pulse) return std::unexpected(pulse.error());
    return std::pair{damage, *pulse};
  }

  void push(std::uint8_t depth, std::int32_t damage, std::int32_t pulse, SpellMotion motion) const {
    out.push_back(Spell{team, card, level, damage, pulse, std::move(motion), depth, 0});
  }

  Made children(std::uint8_t depth, const SpellShape& child) const {
    // Depth 255 is fatal, so depth + 1 never wraps the eight-bit depth.
    if (depth == 255) internal_failure("a spell chain deeper than 255 steps");
    return make(static_cast<std::uint8_t>(depth + 1), child);
  }

  Made make(std::uint8_t depth, const SpellShape& block) const;
};

Made Maker::make(std::uint8_t depth, const SpellShape& block) const {
  const std::string& name = db.card(card).name;
  if (const auto* p = block.get<shape::Projectile>()) {
    // Projectiles fly from the caster's king block, so a chain made without an arena cannot place
    // them.
    if (arena == nullptr) return std::unexpected("a projectile down a spell chain has no launch point");
    std::pair<std::int32_t, std::int32_t> dp{0, 0};
    if (p->hit) {
      auto s = scaled(*p->hit);
      if (!s) return std::unexpected(s.error());
      dp = *s;
    }
    const Vec2 from = launch_point(*arena, team);
    // Wave i waits i times the wave interval. Three waves 200 ms apart start at 0, 200 and 400.
    // Zero waves push nothing.
    for (std::int32_t i = 0; i < p->waves; ++i)
      push(depth, dp.first, dp.second, FlightMotion{from, at, Vec2{}, checked_mul(p->wave_interval_ms, i)});
    return {};
  }
  const auto with_hit = [&](const SpellHit& hit, SpellMotion motion) -> Made {
    auto s = scaled(hit);
    if (!s) return std::unexpected(s.error());
    push(depth, s->first, s->second, std::move(motion));
    return {};
  };
  if (const auto* a = block.get<shape::AreaEffect>()) return with_hit(a->hit, AreaMotion{at});
  if (const auto* e = block.get<shape::Echo>()) {
    // The echo's own area goes first. Then every fuse motion among the child's spells gets one
    // extra tick, so a 500 ms fuse with a 50 ms tick becomes 550.
    if (auto r = with_hit(e->hit, AreaMotion{at}); !r) return r;
    const std::size_t first = out.size();
    if (auto r = children(depth, *e->then); !r) return r;
    for (std::size_t i = first; i < out.size(); ++i)
      if (auto* f = std::get_if<FuseMotion>(&out[i].motion)) f->ms = checked_add(f->ms, calib.tick_ms);
    return {};
  }
  if (const auto* p = block.get<shape::PulsingAreaEffect>()) {
    std::int32_t first = 0;
    // The first pulse delay is 0 for FromLanding and the hit speed for Delayed. For HitSpeedOffset
    // it is looked up by card name and stays 0 when the name is absent.
    switch (calib.pulsing_area_effect) {
      case PulsingAreaEffect::FromLanding: break;
      case PulsingAreaEffect::Delayed: first = p->hit_speed_ms; break;
      case PulsingAreaEffect::HitSpeedOffset: {
        const auto& offsets = calib.pulsing_area_offsets;
        const auto it = std::find_if(offsets.begin(), offsets.end(), [&](const auto& o) { return o.first == name; });
        if (it != offsets.end()) first = it->second;
        break;
      }
    }
    // One tick comes off the first delay, never going below 0. A first delay of 1000 with a tick
    // of 100 gives 900.
    const Pulse pulse{at, p->life_ms, std::max(0, checked_sub(first, calib.tick_ms))};
    if (auto r = with_hit(p->hit, PulsingMotion{pulse}); !r) return r;
    // The child area is made with its parent only under WithParent; otherwise no child is made
    // here.
    if (p->child && calib.child_area_birth == ChildAreaBirth::WithParent) return children(depth, **p->child);
    return {};
  }
  if (const auto* r = block.get<shape::Rolling>()) {
    // f flips the y direction for Red, so "behind" and "ahead" follow each team's side.
    const std::int32_t f = team == Team::Blue ? 1 : -1;
    const std::int32_t d = r->airborne_min_distance;
    SpellMotion motion;
    switch (calib.spell_as_deploy_launch) {
      case SpellAsDeployLaunch::AirborneFromBehind:
        // Launches d behind the tap, lands on the tap, and keeps the full range.
        motion = AirborneMotion{Vec2{at.x, checked_sub(at.y, checked_mul(f, d))}, at, Vec2{}, at, r->range};
        break;
      case SpellAsDeployLaunch::AirborneFromTapForward: {
        const Vec2 aim{at.x, checked_add(at.y, checked_mul(f, d))};
        // Flies from the tap to a point d ahead, with the range shortened by d but not below 0.
        // Range 5000 with d 1000 gives 4000.
        motion = AirborneMotion{at, aim, Vec2{}, aim, std::max(0, checked_sub(r->range, d))};
        break;
      }
      case SpellAsDeployLaunch::InstantRollAtTap: motion = RollingMotion{at, 0, r->range, {}}; break;
    }
    return with_hit(r->hit, std::move(motion));
  }
  if (const auto* c = block.get<shape::CaptureRoll>()) {
    if (arena == nullptr) return std::unexpected("a capture roll down a spell chain has no launch point");
    auto s = scaled(c->def->hit);
    if (!s) return std::unexpected(s.error());
    // A capture roll's pulse is pushed as 0 whatever its hit's buff gives.
    push(depth, s->first, 0, FlightMotion{launch_point(*arena, team), at, Vec2{}, 0});
    return {};
  }
  if (const auto* f = block.get<shape::Fuse>()) {
    // A fuse with time, or any fuse when area-spawned areas start on the parent's first update,
    // becomes a FuseMotion. A zero-time fuse otherwise makes its child at once.
    if (f->fuse_ms != 0 || calib.area_spawned_area_start == AreaSpawnedAreaStart::OnParentFirstUpdate) {
      push(depth, 0, 0, FuseMotion{at, f->fuse_ms});
      return {};
    }
    return children(depth, *f->then);
  }
  if (const auto* s = block.get<shape::Strikes>()) {
    const StrikeDef& d = *s->def;
    // The first gap is the initial wait, so an empty gap list is fatal.
    if (d.gaps_ms.empty()) internal_failure("a striking area without gaps");
    auto dp = scaled(d.hit);
    if (!dp) return std::unexpected(dp.error());
    push(depth, dp->first, 0, StrikesMotion{at, d.life_ms, d.gaps_ms.front(), 0, {}});
    return {};
  }
  // A summon makes no spell. Mirror and variant shapes are errors because they are resolved at the
  // play.
  if (block.get<shape::Summon>()) return {};
  if (block.get<shape::Mirror>()) return std::unexpected(fmt("{} replays its side's last play; it is never cast", name));
  if (block.get<shape::Variant>()) return std::unexpected(fmt("{} chooses a form at the play; it is never cast", name));
  if (block.get<shape::ScheduledArea>()) {
    // A scheduled area starts from the tick of the cast.
    push(depth, 0, 0, ScheduledMotion{at, tick, 0});
    return {};
  }
  push(depth, 0, 0, AreaMotion{at});  // a clone area: the copies are made where it lands
  return {};
}

}  // namespace

// Returns the centre of the team's king block, using the team's value as the index. Integer
// halving rounds toward zero, and a team beyond the blocks is fatal.
Vec2 launch_point(const Arena& arena, Team team) {
  const auto k = static_cast<std::size_t>(team);
  if (k >= arena.king_blocks.size()) internal_failure("team outside the king blocks");
  const Rect& r = arena.king_blocks[k];
  return Vec2{checked_add(r.min.x, r.max.x) / 2, checked_add(r.min.y, r.max.y) / 2};
}

std::expected<void, std::string> objects_for(const CardDb& db, const Calib& calib, const Arena* arena, Team team,
                                             CardRow card, std::int32_t level, std::uint8_t depth,
                                             const SpellShape& block, Vec2 at, std::uint32_t tick,
                                             std::vector<Spell>& out) {
  const std::size_t before = out.size();
  const Maker m{db, calib, arena, team, card, level, at, tick, out};
  auto r = m.make(depth, block);
  // Rolls back any spells a failing chain pushed before its error.
  if (!r) out.resize(before);
  return r;
}

std::expected<void, std::string> cast(const CardDb& db, const Calib& calib, const Arena& arena, Team team,
                                      CardRow card, std::int32_t level, Vec2 at, std::uint32_t tick,
                                      std::vector<Spell>& out) {
  const CardDef& c = db.card(card);
  // A card with no first effect block is reported as not a spell.
  const SpellDef* first = first_effect_block(c);
  if (first == nullptr) return std::unexpected(fmt("{} is not a spell", c.name));
  return objects_for(db, calib, &arena, team, card, level, 0, first->shape, at, tick, out);
}

std::expected<Spell, std::string> attached_spell(const CardDb& db, std::int32_t elapsed_ms, BuffPulseAmount law,
                                                 Team team, CardRow card, std::int32_t level, EntityId parent,
                                                 Vec2 at, std::uint8_t part) {
  const AttachedArea* area = effect_block(db, card, part);
  if (area == nullptr) return std::unexpected(fmt("{} has no ability area {}", db.card(card).name, part));
  std::int32_t damage = area->hit.damage;
  // Damage is scaled by level only when the area says so; the pulse is always worked out at the
  // caster's level.
  if (area->level_scaled) {
    const auto p = level_multiplier(db, card, level);
    if (!p) return std::unexpected(p.error());
    damage = checked_cast<std::int32_t>(std::int64_t{damage} * *p / 100);
  }
  const auto pulse = status::buff_pulse_amount(db, law, area->hit.buff, card, level);
  if (!pulse) return std::unexpected(pulse.error());
  return Spell{team, card, level, damage, *pulse,
               AttachedMotion{parent, at, part, area->life_ms, checked_sub(area->first_ms, elapsed_ms)}, 0, 0};
}

// Returns whole ticks and leftover milliseconds. A tick below 1 counts as 1, and a negative delay
// counts as 0.
std::pair<std::int32_t, std::int32_t> delay_ticks(std::int32_t tick_ms, SubTickDelayRounding rounding,
                                                   std::int32_t ms) {
  const std::int64_t t = std::max(tick_ms, 1);
  std::int64_t n = std::max(ms, 0);
  // CeilToTick pads by one tick less one first. With 120 ms and a 50 ms tick, floor gives (2, 20)
  // and ceil gives 169, which is (3, 19).
  if (rounding == SubTickDelayRounding::CeilToTick) n += t - 1;
  return {static_cast<std::int32_t>(n / t), static_cast<std::int32_t>(n % t)};
}

}  // namespace kobrant::spell
