// A chaining shot hops from the unit it just hit to the next one in reach: the plain chain never
// goes back and stops after its count, the evolved chain forgets all but its latest victims
// and goes on while its firer lives.
#include <algorithm>
#include <tuple>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "fixed/geometry.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

using Key = std::tuple<std::int64_t, std::uint32_t, std::uint32_t>;  // squared distance, creation, slot

// The tests both laws share: a live enemy the shot's flags take, not underground on a tunnel.
bool hop_candidate(const CombatCtx& ctx, Team team, std::uint32_t s, bool hits_air, bool hits_ground) {
  const Entities& e = ctx.ents;
  if (!e.alive[s] || e.hp[s] <= 0 || e.team[s] == team) return false;
  // A unit in the air needs hits_air, one on the ground needs hits_ground.
  if (e.in_air(s) ? !hits_air : !hits_ground) return false;
  // A unit with a tunnel destination set is never a candidate.
  return !e.tunnel_dest[s].has_value();
}

// Invisibility at the context's current tick under the calibrated invisibility rule.
bool invisible_now(const CombatCtx& ctx, std::uint32_t s) {
  return invisible_at(ctx.calib.tick_ms, ctx.calib.invisibility, ctx.db, ctx.ents, ctx.now, s);
}

// Orders candidates by squared distance from the unit just hit, then creation sequence, then slot;
// two units at squared distance 400 go to the one created first.
Key key_of(const Entities& e, std::uint32_t from, std::uint32_t s) {
  const Vec2 a = e.pos[from], b = e.pos[s];
  return Key{len2(std::int64_t{b.x} - a.x, std::int64_t{b.y} - a.y), e.creation_seq[s], s};
}

bool listed(std::span<const EntityId> ids, EntityId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A copy of the landed shot leaving the unit it just hit for the next one.
Projectile hop_of(const Entities& e, const Projectile& shot, std::uint32_t from, EntityId next) {
  Projectile hop = shot;
  // The hop starts where the unit just hit stands now and aims at the next unit's current
  // position, with the fraction and fresh flag cleared.
  hop.pos = e.pos[from];
  hop.target = next;
  hop.aim = e.pos[next.index];
  hop.frac = Vec2{};
  hop.fresh = false;
  return hop;
}

}  // namespace

// Scans every slot and keeps the smallest key in reach; units already in the chain's hit list are
// never picked.
std::optional<EntityId> chain_next(const CombatCtx& ctx, Team team, std::uint32_t from, const ChainHop& chain,
                                   bool hits_air, bool hits_ground) {
  const Entities& e = ctx.ents;
  // Squared distances avoid roots; a unit exactly at the radius still counts, since only greater
  // is rejected.
  const std::int64_t reach = square64(chain.radius);
  std::optional<Key> best;
  for (std::uint32_t s = 0; s < e.slot_count(); ++s) {
    if (!hop_candidate(ctx, team, s, hits_air, hits_ground) || listed(chain.hit, e.id_of(s))) continue;
    if (invisible_now(ctx, s)) continue;
    const Key k = key_of(e, from, s);
    if (std::get<0>(k) > reach) continue;
    if (!best || k < *best) best = k;
  }
  if (!best) return std::nullopt;
  return e.id_of(std::get<2>(*best));
}

// Keeps two bests, the nearest unit not among the last remember hits and the nearest among them; a
// remembered unit is chosen only when no fresh one is in reach.
std::optional<EntityId> chain_next_remember(const CombatCtx& ctx, Team team, std::uint32_t from,
                                            const ChainHop& chain, std::uint8_t remember, bool towers_allowed,
                                            bool see_invisible, bool hits_air, bool hits_ground) {
  const Entities& e = ctx.ents;
  const std::int64_t reach = square64(chain.radius);
  // In strict mode a unit exactly at the radius is out of reach.
  const bool strict = ctx.calib.evo_chain_hop_reach == EvoChainHopReach::Client15535Strict;
  const std::span<const EntityId> all(chain.hit);
  // Only the last remember entries count: hits [a,b,c] with remember 2 leave [b,c]; remember 0
  // remembers none.
  const std::span<const EntityId> remembered = all.last(std::min<std::size_t>(remember, all.size()));
  std::optional<Key> fresh, again;
  for (std::uint32_t s = 0; s < e.slot_count(); ++s) {
    // The unit just hit is skipped here directly, whether or not it is remembered.
    if (s == from || !hop_candidate(ctx, team, s, hits_air, hits_ground)) continue;
    if (!see_invisible && invisible_now(ctx, s)) continue;
    if (!towers_allowed && is_crown_tower(e.kind[s])) continue;
    const Key k = key_of(e, from, s);
    if (strict ? std::get<0>(k) >= reach : std::get<0>(k) > reach) continue;
    std::optional<Key>& best = listed(remembered, e.id_of(s)) ? again : fresh;
    if (!best || k < *best) best = k;
  }
  const std::optional<Key>& chosen = fresh ? fresh : again;
  if (!chosen) return std::nullopt;
  return e.id_of(std::get<2>(*chosen));
}

void chain_hop(CombatCtx& ctx, const Projectile& shot) {
  const Entities& e = ctx.ents;
  const ChainHop& chain = *shot.chain;
  const std::uint32_t from = shot.target.index;
  const EvoChainDef* evo = nullptr;
  // The evolved law applies only when the chain carries evo state and the firer's card has an
  // evolved chain; otherwise the plain law runs.
  if (chain.evo && shot.firer_card) {
    const CardDef& firer = ctx.db.card(*shot.firer_card);
    if (firer.evo && firer.evo->chain) evo = &*firer.evo->chain;
  }
  if (evo == nullptr) {
    const auto next = chain_next(ctx, shot.team, from, chain, shot.hits_air, shot.hits_ground);
    if (!next) return;
    Projectile hop = hop_of(e, shot, from, *next);
    ChainHop& c = *hop.chain;
    c.hit.push_back(*next);
    // Each hop carries one fewer remaining hop than the shot that made it.
    c.left = static_cast<std::uint8_t>(chain.left - 1);
    // The hop stands three ticks on the unit just hit and moves on the fourth.
    c.wait = 3;
    // Dropping evo state keeps the hop on the plain law.
    c.evo.reset();
    ctx.shots.push_back(std::move(hop));
    return;
  }
  // Counts hops, saturating at 0xFFFF instead of wrapping; a count of 3 becomes 4.
  const std::uint16_t n = chain.evo->n == 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(chain.evo->n + 1);
  // Towers are eligible only while the hop count is below towers_until.
  const auto next = chain_next_remember(ctx, shot.team, from, chain, evo->remember, n < evo->towers_until,
                                        evo->invisible, shot.hits_air, shot.hits_ground);
  // The evolved chain ends when nothing is in reach or its firer is no longer live.
  if (!next || !shot.firer || !e.is_live(*shot.firer)) return;
  Projectile hop = hop_of(e, shot, from, *next);
  ChainHop& c = *hop.chain;
  // Keeps the last remember-1 victims so the list holds at most remember after the push; remember
  // 3 with hits [a,b,c,d] keeps [c,d], then adds e.
  const std::size_t keep = evo->remember > 1 ? std::min<std::size_t>(evo->remember - 1u, chain.hit.size()) : 0;
  c.hit.assign(chain.hit.end() - static_cast<std::ptrdiff_t>(keep), chain.hit.end());
  c.hit.push_back(*next);
  c.evo = EvoHop{n, chain.evo->shot};
  const std::uint8_t wait = ctx.calib.evo_chain_hop_wait == EvoChainHopWait::Client15535TwoTicks ? 2 : 0;
  // Hops numbered below 2 leave at once; later ones wait two ticks under the two-tick calibration,
  // otherwise none.
  c.wait = n < 2 ? 0 : wait;
  // From hop strong on, speed and damage come from the weak values, damage scaled by level when a
  // percent exists (weak 100 at 110 percent gives 110), and the hop carries no buff or pulse.
  if (n >= evo->strong) {
    hop.speed = checked_mul(evo->weak_speed, ctx.calib.projectile_speed_to_subtiles_per_tick);
    hop.damage = evo->weak_damage;
    if (const auto pct = level_multiplier(ctx.db, *shot.firer_card, shot.src_level))
      hop.damage = checked_cast<std::int32_t>(checked_mul(std::int64_t{evo->weak_damage}, std::int64_t{*pct}) / 100);
    hop.buff.reset();
    hop.pulse = 0;
  }
  ctx.shots.push_back(std::move(hop));
}

}  // namespace kobrant
