// The evolved forms' runs that the Projectile phase advances: uppercut victims knocked back
// toward their own king along a shrinking ladder and then pinned, and dart poisons whose hits
// grow with the darts that struck the same unit.
#include <algorithm>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "fixed/geometry.hpp"
#include "state/records_text.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// Each ladder step gives up this much of the push.
constexpr std::int64_t kLadderStep = 25;

// The ladder's first step: the least multiple of the step whose triangle sum reaches the push.
std::int64_t ladder_start(std::int32_t push) {
  // reaches(n) tests 25·n(n+1)/2 ≥ push. For push 100 the estimate isqrt(8)=2 fails (75), so n
  // becomes 3 (150) and the start is 75; a push of 0 or less gives 25.
  const auto reaches = [&](std::int64_t n) { return kLadderStep * n * (n + 1) / 2 >= push; };
  std::int64_t n = std::max<std::int64_t>(isqrt(2 * std::int64_t{std::max(push, 0)} / kLadderStep), 1);
  while (n > 1 && reaches(n - 1)) --n;
  while (!reaches(n)) ++n;
  return kLadderStep * n;
}

// std::clamp needs lo ≤ hi, so a body wider than the arena stops here as an internal failure.
std::int32_t clamped(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  if (lo > hi) internal_failure(fmt("min > max. min = {}, max = {}", lo, hi));
  return std::clamp(v, lo, hi);
}

const DartPoisonDef* dart_poison_of(const CardDb& db, std::uint16_t card) {
  const CardDef& def = db.card(card);
  return def.evo && def.evo->dart_poison ? &*def.evo->dart_poison : nullptr;
}

// Milliseconds are truncated to whole ticks: now 10, 250 ms at 100 ms a tick gives 12. Callers
// pass a tick length of at least 1.
std::uint32_t ticks_after(std::uint32_t now, std::int32_t ms, std::int32_t tick_ms) {
  return checked_cast<std::uint32_t>(checked_add(std::int64_t{now}, std::int64_t{ms / tick_ms}));
}

}  // namespace

// Counters of dead attackers go first; each run then steps, and runs whose step returns false are
// removed. The result says whether any unit moved.
bool BattleState::uppercut_pass() {
  std::erase_if(evo.uppercut_counts, [&](const IdU8& c) { return !ents.is_live(c.first); });
  bool moved = false;
  const std::int32_t tick_ms = std::max(calib.tick_ms, 1);
  std::erase_if(evo.uppercuts, [&](UppercutRun& r) { return !uppercut_step(r, tick_ms, moved); });
  return moved;
}

// g counts ticks since the mark, less one, and pushing runs for g from 1 to steps. With start 75
// the distance falls by 25 each tick: 50 at g=1, 25 at g=2.
bool BattleState::uppercut_step(UppercutRun& run, std::int32_t tick_ms, bool& moved) {
  if (!ents.is_live(run.id)) return false;
  const std::uint32_t v = run.id.index;
  const std::int64_t g = std::int64_t{tick} - run.mark - 1;
  const std::int64_t start = ladder_start(run.push);
  const std::int64_t steps = start / kLadderStep + 1;
  if (g >= 1 && g <= steps) {
    // The stun covers the whole push from its first tick; max keeps a longer stun already running.
    if (g == 1)
      ents.stun_ms[v] = std::max(ents.stun_ms[v], checked_cast<std::int32_t>(checked_mul(steps, std::int64_t{tick_ms})));
    const std::int64_t l = std::min<std::int64_t>(start - kLadderStep * g, 250);
    const Vec2 c = arena.king_centre(static_cast<std::size_t>(ents.team[v]));
    Vec2& p = ents.pos[v];
    // Direction is taken in tiles (18 subtiles each) and scaled back; d of at least 1 avoids
    // dividing by zero at the king's centre.
    const std::int64_t f = (std::int64_t{c.x} - p.x) / 18;
    const std::int64_t h = (std::int64_t{c.y} - p.y) / 18;
    const std::int64_t d = std::max<std::int64_t>(isqrt(len2(f, h)), 1);
    const auto x = checked_cast<std::int32_t>(p.x + 18 * (checked_mul(f, l) / d));
    const auto y = checked_cast<std::int32_t>(p.y + 18 * (checked_mul(h, l) / d));
    const std::int32_t r = ents.radius[v];
    p.x = clamped(x, r, checked_sub(arena.width, r));
    p.y = clamped(y, r, checked_sub(arena.height, r));
    moved = true;
  }
  // The first tick in the root window records the spot; later ticks pull the unit back to it.
  if (run.root_from <= tick && tick < run.root_until) {
    if (!run.pin) {
      run.pin = ents.pos[v];
    } else if (ents.pos[v] != *run.pin) {
      ents.pos[v] = *run.pin;
      moved = true;
    }
  }
  // A run lives while push ticks remain, then until the tick before root_until.
  if (g < steps) return true;
  return std::uint64_t{tick} + 1 < run.root_until;
}

// Runs keep their pending hits after the target dies, since those land on others; a run ends once
// it has no hits and its tower deadline is past. Runs with no deadline leave only through the
// first filter.
void BattleState::poison_pass() {
  if (evo.poisons.empty()) return;
  std::erase_if(evo.poisons, [&](const PoisonRun& r) { return !ents.is_live(r.target) && r.hits.empty(); });
  for (PoisonRun& r : evo.poisons) poison_step(r);
  std::erase_if(evo.poisons, [&](const PoisonRun& r) { return r.hits.empty() && r.until && tick >= *r.until; });
}

// A repeat dart only adds a stack, and on a tower pushes the deadline back; a new run steps at
// once, and since next_spawn is now, its first hit is scheduled this tick.
void BattleState::add_poison_stack(EntityId unit, Team team, std::uint16_t card, std::int32_t level) {
  const std::int32_t tick_ms = std::max(calib.tick_ms, 1);
  const DartPoisonDef* def = dart_poison_of(db(), card);
  if (def == nullptr) internal_failure("a dart poison stack of a card without its block");
  const bool tower = is_crown_tower(ents.kind[unit.index]);
  for (PoisonRun& r : evo.poisons) {
    if (r.target != unit) continue;
    r.stacks = checked_add(r.stacks, std::uint32_t{1});
    if (tower) r.until = ticks_after(tick, def->tower_ms, tick_ms);
    return;
  }
  PoisonRun& r = evo.poisons.emplace_back();
  r.target = unit;
  r.team = team;
  r.card = card;
  r.level = level;
  r.stacks = 1;
  r.next_spawn = tick;
  if (tower) r.until = ticks_after(tick, def->tower_ms, tick_ms);
  poison_step(r);
}

void BattleState::poison_step(PoisonRun& run) {
  const DartPoisonDef* def = dart_poison_of(db(), run.card);
  if (def == nullptr) return;
  const std::int32_t tick_ms = std::max(calib.tick_ms, 1);
  // k counts the thresholds the stacks reach: checks {1,3,5} with 4 stacks gives k=2, so
  // damages[1].
  if (ents.is_live(run.target) && tick >= run.next_spawn && (!run.until || tick < *run.until)) {
    const auto k = std::count_if(def->checks.begin(), def->checks.end(),
                                 [&](std::int32_t c) { return std::int64_t{run.stacks} >= c; });
    if (k >= 1) {
      PoisonHit& h = run.hits.emplace_back();
      h.damage = scaled_by_level(db(), run.card, run.level, def->damages[static_cast<std::size_t>(k - 1)]);
      h.pos = ents.pos[run.target.index];
      h.pick_at = ticks_after(tick, def->first_ms, tick_ms);
      h.due = ticks_after(h.pick_at, def->delay_ms, tick_ms);
    }
    run.next_spawn = ticks_after(tick, def->interval_ms, tick_ms);
  }
  for (PoisonHit& h : run.hits) {
    // Victims are fixed at pick time, so units that walk in before the hit lands are spared.
    if (h.pick_at == tick) {
      h.victims.clear();
      std::uint32_t from = 0;
      while (const auto v = poison_victims(ents, from, run.team, h.pos, def->radius, def->hits_air, def->hits_ground))
        h.victims.push_back(*v);
    }
    if (h.due == tick) {
      // Poison lands on hitpoints directly: no shield or reduction stands in its way.
      for (const EntityId id : h.victims) {
        if (!ents.is_live(id) || ents.hp[id.index] <= 0) continue;
        const std::int32_t d = is_crown_tower(ents.kind[id.index])
                                   ? checked_cast<std::int32_t>(checked_mul(std::int64_t{h.damage}, std::int64_t{def->crown_pct}) / 100)
                                   : h.damage;
        ents.hp[id.index] = checked_sub(ents.hp[id.index], d);
      }
      h.victims.clear();
    }
  }
  // Landed hits are dropped, along with any whose due tick had already passed.
  std::erase_if(run.hits, [&](const PoisonHit& h) { return h.due <= tick; });
}

}  // namespace kobrant
