// The count of the ticks a battle still needs to reach its end. Reset, the command delay and the
// load all judge by it, so whatever one of them takes, the battle steps, saves and loads at every
// tick to its end: the count never grows by more than the tick it takes.
#include <algorithm>
#include <string>

#include "state/reset.hpp"

namespace kobrant {

namespace {

// The first tick whose Judge tests a time at or past `ms` (the Judge tests the end of its tick).
std::uint64_t first_judge_at(std::int64_t ms, std::int64_t tick_ms) {
  if (ms <= tick_ms) return 0;
  return static_cast<std::uint64_t>((ms + tick_ms - 1) / tick_ms - 1);
}

// The first tick that starts at or past `ms` (the exact draw reads the tick's own time).
std::uint64_t first_tick_at(std::int64_t ms, std::int64_t tick_ms) {
  if (ms <= 0) return 0;
  return static_cast<std::uint64_t>((ms + tick_ms - 1) / tick_ms);
}

}  // namespace

std::uint64_t tiebreak_drain_ticks(std::int64_t hp) {
  std::uint64_t n = 0;
  while (hp > 0) {
    const std::int32_t step = BattleState::tiebreak_drain_step(static_cast<std::int32_t>(hp));
    // The least hitpoints drained by the same step (the steps only grow with the hitpoints), and
    // the steps down to below it, the last one counted whole.
    std::int64_t lo = 1, hi = hp;
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (BattleState::tiebreak_drain_step(static_cast<std::int32_t>(mid)) == step)
        hi = mid;
      else
        lo = mid + 1;
    }
    n += static_cast<std::uint64_t>((hp - lo) / step + 1);
    hp = lo - 1;
  }
  return n;
}

namespace {

struct Times {
  std::int64_t tick_ms, regular_ms, overtime_ms;
  explicit Times(const Calib& c)
      : tick_ms(std::max(c.tick_ms, 1)),
        regular_ms(std::int64_t{c.regular_time_s} * 1000),
        overtime_ms((std::int64_t{c.regular_time_s} + std::int64_t{c.overtime_s}) * 1000) {}
  std::uint64_t regular_end() const { return first_judge_at(regular_ms, tick_ms); }
  std::uint64_t overtime_end() const { return first_judge_at(overtime_ms, tick_ms); }
  std::uint64_t exact_draw() const { return first_tick_at(overtime_ms + kTiebreakExactDrawMs, tick_ms); }
};

}  // namespace

std::uint64_t ticks_to_end(const EndCountOf& b) {
  if (b.decided) return 0;
  const Calib& c = b.calib;
  const Times times(c);
  std::uint64_t t = b.tick;
  std::uint64_t n = 0;
  if (!b.overtime) {
    // Regular time ends on the Judge that tests its end: decided there, or overtime flagged,
    // which only the next tick plays under.
    const std::uint64_t flag = std::max(times.regular_end(), t);
    n = flag - t + 1;
    if (c.overtime_s <= 0) return n + kTiebreakTicks;
    t = flag + 1;
  }
  if (c.overtime_tiebreak != OvertimeTiebreak::ClientHpDrain)
    return n + std::max(times.overtime_end(), t) - t + 1 + kTiebreakTicks;
  // Under the drain the battle waits for the exact draw, then ends on the first Judge that finds
  // the weakest towers level: a tick that does not drains the lowest tower, unless units broke the
  // level after Upkeep, when the next tick drains. So two ticks a drain step of each live crown
  // tower (a tower's fall can leave the level towers higher) bound what is left, and the stamps'
  // room follows. Before the exact draw, and from a battle's start, the tie-break's whole room is
  // kept where that is more, so that no unit's deed can grow the count.
  std::uint64_t steps = 0;
  for (const auto& side : b.towers)
    for (const auto& id : side)
      if (id && b.ents.is_live(*id)) steps += tiebreak_drain_ticks(b.ents.hp[id->index]);
  const std::uint64_t whole = std::max(kTiebreakRoom, 2 * steps + kTiebreakTicks);
  const std::uint64_t draw = times.exact_draw();
  if (t < draw) return n + (draw - t) + 1 + whole;
  if (b.start) return n + 1 + whole;
  std::uint64_t left = 1 + 2 * steps;
  // Towers already apart drain on the next tick: the tick they take is one of the room's. Fallen
  // towers apart still take the tick whose Resolve settles them.
  if (n == 0 && steps > 0 &&
      weakest_tower_hp(b.towers, b.ents, Team::Blue) != weakest_tower_hp(b.towers, b.ents, Team::Red))
    --left;
  return n + left + kTiebreakTicks;
}

bool fits_to_end(const EndCountOf& b, std::uint64_t delay) {
  const std::uint64_t left = ticks_to_end(b);
  return left <= kLastTick - std::min(b.tick, kLastTick) && delay <= kLastTick - b.tick - left;
}

std::string beyond_its_end(std::string_view what, std::uint64_t tick, std::uint64_t left) {
  return std::string(what) + " " + std::to_string(tick) + " is beyond " +
         std::to_string(kLastTick - std::min(left, kLastTick)) + ", the last tick from which a battle can count to its end";
}

std::uint64_t exact_draw_tick(const Calib& c) { return Times(c).exact_draw(); }

std::uint64_t earliest_end_tick(const Calib& c) {
  // Every start counts to the end tick 0 counts to or a later one, whatever its overtime flag;
  // the fewer the towers, the sooner.
  const TowerIds none{};
  const Entities empty;
  return ticks_to_end({c, 0, false, false, none, empty, true});
}

}  // namespace kobrant
