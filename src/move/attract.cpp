// Attract pulls: areas whose buff sets an attract percentage pull the units inside them toward
// their centre. Every pull is taken once, before the sweep, from start-of-tick points, and each
// branch that moves a unit adds it to its one position write.
#include <vector>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "move/attract.hpp"
#include "move/pass_parts.hpp"
#include "move/primitives.hpp"
#include "state/battle_state.hpp"

namespace kobrant::move16402 {

void attract_law(const BattleState& st, std::span<const AttractSource> sources, PassLists& lists) {
  const Entities& e = st.ents;
  const std::size_t n = e.slot_count();
  lists.pull.assign(n, Vec2{});
  lists.pull_n.assign(n, 0);
  if (sources.empty()) return;
  const bool edge = st.calib.aoe_hit_test != AoeHitTest::CentreInRadius;
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!e.alive[s]) continue;
    const std::int32_t speed = st.calib.attract_base == AttractBase::BaseSpeed ? e.speed[s] : st.effective_speed(s);
    // Slower than a millitile a tick: never pulled.
    if (speed < 18) continue;
    const bool airborne = e.in_air(s);
    for (const AttractSource& src : sources) {
      if (src.enemies_only && src.team == e.team[s]) continue;
      if (airborne ? !src.hits_air : !src.hits_ground) continue;
      if (src.troops_only && e.kind[s] != EntityKind::Troop) continue;
      const std::int64_t reach = std::int64_t{src.radius} + (edge ? e.radius[s] : 0);
      if (dist2(src.centre, e.pos[s]) > reach * reach) continue;
      const Vec2 d = Vec2::checked_sub(src.centre, e.pos[s]);
      Vec2 v{d.x / 18, d.y / 18};
      normalize_to(v, checked_mul(src.percent, speed / 18) / 100);
      lists.pull[s] = Vec2::checked_add(lists.pull[s], v);
      lists.pull_n[s] = checked_add(lists.pull_n[s], 1);
    }
  }
}

namespace {

// The area a spell in flight pulls with: a pulsing area at its chain depth or the area it
// carries attached; the life left is its own counter.
struct LiveArea {
  const SpellHit* hit = nullptr;
  Vec2 centre;
  std::int32_t life_ms = 0;       // the area's whole life
  std::int32_t life_left_ms = 0;  // counted down by the spell's steps
};

LiveArea live_area(const BattleState& st, const Spell& sp) {
  if (const auto* m = std::get_if<PulsingMotion>(&sp.motion)) {
    if (sp.card >= st.db().cards.size()) return {};
    const SpellShape* block = block_at_depth(st.db().card(sp.card), sp.depth);
    const auto* area = block ? block->get<shape::PulsingAreaEffect>() : nullptr;
    if (area == nullptr) return {};
    return {&area->hit, m->pulse.pos, area->life_ms, m->pulse.life_ms};
  }
  if (const auto* m = std::get_if<AttachedMotion>(&sp.motion)) {
    const AttachedArea* area = effect_block(st.db(), sp.card, m->part);
    if (area == nullptr) return {};
    return {&area->hit, m->pos, area->life_ms, m->life_ms};
  }
  return {};
}

// The first of the hit's buffs that pulls; 0 when neither does.
std::int32_t attract_percent(const CardDb& db, const SpellHit& hit) {
  for (const std::optional<BuffApply>* b : {&hit.buff, &hit.buff2}) {
    if (*b && db.buffs.at((*b)->buff).attract_pct != 0) return db.buffs.at((*b)->buff).attract_pct;
  }
  return 0;
}

// Whether the area pulls in this tick's move pass: under the shipped onset while it has life
// left, that is on the ticks it pulses; under the other one tick later, from after its first
// step through the one step it lives past its life.
bool pulls_now(const Calib& c, const LiveArea& a) {
  if (c.attract_onset == AttractOnset::AreaFirstTick) return a.life_left_ms > 0;
  return a.life_left_ms < a.life_ms && a.life_left_ms > -c.tick_ms;
}

}  // namespace

void attract_pre_pass(const BattleState& st, PassLists& lists) {
  // Empty unless an area pulls: most ticks allocate nothing here.
  std::vector<AttractSource> sources;
  for (const Spell& sp : st.spells) {
    const LiveArea a = live_area(st, sp);
    if (a.hit == nullptr || !pulls_now(st.calib, a)) continue;
    const std::int32_t percent = attract_percent(st.db(), *a.hit);
    if (percent == 0) continue;
    sources.push_back(AttractSource{a.centre, a.hit->radius, percent, sp.team, a.hit->hits_ground, a.hit->hits_air,
                                    a.hit->ignore_buildings, a.hit->only_enemies});
  }
  attract_law(st, sources, lists);
}

PullIn pull_into_walk(const PassView& v, std::uint32_t u, bool held_walk, Contact& contact) {
  const Entities& e = v.st.ents;
  const Calib& c = v.st.calib;
  const Vec2 own = v.pull_of(u);
  PullIn out;
  out.extra = held_walk && c.attract_while_held == AttractWhileHeld::Skipped ? Vec2{} : own;
  if (c.attract_contact_mean == AttractContactMean::Client15535InMean && out.extra != Vec2{} && contact.count >= 1) {
    contact.sum_x = checked_add(contact.sum_x, out.extra.x);
    contact.sum_y = checked_add(contact.sum_y, out.extra.y);
    contact.count = checked_add(contact.count, std::max(v.lists.pull_n[u], 1));
    out.extra = Vec2{};
  }
  const bool deploying = e.deploy_ms[u] > 0;
  out.water = deploying ||
              (c.attract_water_edge == AttractWaterEdge::Client15535PullStops && !e.flying[u] && own != Vec2{});
  return out;
}

void pull_step(const PassView& v, std::uint32_t u, bool stagger) {
  const Entities& e = v.st.ents;
  const Calib& c = v.st.calib;
  const Vec2 pull = v.pull_of(u);
  if (pull == Vec2{}) return;
  if (!stagger && c.attract_while_held != AttractWhileHeld::Pulled) return;
  const bool water = stagger ? v.pull_water(u)
                             : !e.flying[u] && c.attract_water_edge == AttractWaterEdge::Client15535PullStops;
  const Arena& a = v.st.arena;
  v.finish(u, grid_move(v.bodies[u].pos, pull, water, a, a.cols, a.rows));
}

}  // namespace kobrant::move16402
