// Judge: crowns, the three-crown win, the end of regular time, overtime and its tie-break. The
// phase tests the time at the end of the tick, so with 50 ms ticks and 180 s of regular time
// regular time ends in tick 3599.
#include <algorithm>

#include "state/battle_state.hpp"
#include "state/reset.hpp"

namespace kobrant {

namespace {
Outcome by_crowns(std::uint8_t blue, std::uint8_t red) {
  if (blue > red) return Outcome::BlueWins;
  if (red > blue) return Outcome::RedWins;
  return Outcome::Draw;
}
}  // namespace

// Returns the lowest hp among this side's live towers, or nothing when none is live; for example,
// towers at 1200 and 800 give 800.
std::optional<std::int32_t> weakest_tower_hp(const TowerIds& towers, const Entities& ents, Team side) {
  std::optional<std::int32_t> out;
  for (const auto& t : towers[side_index(side)]) {
    if (!t || !ents.is_live(*t)) continue;
    const std::int32_t hp = ents.hp[t->index];
    out = out ? std::min(*out, hp) : hp;
  }
  return out;
}

std::optional<std::int32_t> BattleState::weakest_tower_hp(Team side) const {
  return kobrant::weakest_tower_hp(towers, ents, side);
}

// Compares the two optionals, so both sides having no live tower counts as level, and only one
// side having none does not.
bool BattleState::weakest_towers_level() const { return weakest_tower_hp(Team::Blue) == weakest_tower_hp(Team::Red); }

// Hp is clamped to at least 0 and max hp to at least 1, so the fraction arm compares hp/max by
// cross-multiplying with no zero denominator. For example, 300/1000 against 500/2000 compares
// 600000 with 500000, so the second is weaker. On a tie the tower found first is kept.
std::optional<std::pair<std::int64_t, std::int64_t>> BattleState::weakest_crown_tower(Team side,
                                                                                      OvertimeTiebreak arm) const {
  std::optional<std::pair<std::int64_t, std::int64_t>> best;
  for (const auto& t : towers[side_index(side)]) {
    if (!t || !ents.is_live(*t)) continue;
    const std::pair<std::int64_t, std::int64_t> c{std::max(ents.hp[t->index], 0), std::max(ents.max_hp[t->index], 1)};
    if (!best) {
      best = c;
      continue;
    }
    const bool weaker = arm == OvertimeTiebreak::LowestTowerHpFraction
                            ? checked_mul(c.first, best->second) < checked_mul(best->first, c.second)
                            : c.first < best->first;
    if (weaker) best = c;
  }
  return best;
}

// The side whose weakest tower stands higher wins. A side with no live tower loses, and if neither
// side has one the result is a draw. The fraction arm cross-multiplies by the other side's max hp.
Outcome BattleState::overtime_tiebreak(OvertimeTiebreak arm) const {
  const auto blue = weakest_crown_tower(Team::Blue, arm);
  const auto red = weakest_crown_tower(Team::Red, arm);
  if (!blue) return red ? Outcome::RedWins : Outcome::Draw;
  if (!red) return Outcome::BlueWins;
  std::int64_t b = blue->first;
  std::int64_t r = red->first;
  if (arm == OvertimeTiebreak::LowestTowerHpFraction) {
    b = checked_mul(blue->first, red->second);
    r = checked_mul(red->first, blue->second);
  }
  if (b > r) return Outcome::BlueWins;
  if (r > b) return Outcome::RedWins;
  return Outcome::Draw;
}

// A side's crowns come from the opponent's fallen towers: the king's slot 0 alone gives 3,
// otherwise each fallen princess slot counts 1.
void BattleState::count_crowns() {
  for (const Team side : {Team::Blue, Team::Red}) {
    const auto& down = towers_down[side_index(other_side(side))];
    crowns[side_index(side)] = down[0] ? 3 : static_cast<std::uint8_t>(int{down[1]} + int{down[2]});
  }
}

void BattleState::phase_judge() {
  count_crowns();
  const std::uint8_t blue = crowns[0];
  const std::uint8_t red = crowns[1];
  if ((towers_down[0][0] || towers_down[1][0]) && calib.three_crown_instant_win) {
    outcome = by_crowns(blue, red);
    return;
  }
  // The time at the end of this tick: with 50 ms ticks, tick 3598 gives 179950, still under a 180
  // s regular end, so play goes on.
  const std::int64_t next = checked_mul(static_cast<std::int64_t>(checked_add(tick, 1u)), std::int64_t{calib.tick_ms});
  const std::int64_t regular_end = checked_mul(std::int64_t{calib.regular_time_s}, std::int64_t{1000});
  const std::int64_t overtime_end =
      checked_mul(checked_add(std::int64_t{calib.regular_time_s}, std::int64_t{calib.overtime_s}), std::int64_t{1000});
  // When regular time ends, a crown lead wins. Level crowns draw if no overtime is set, and
  // otherwise start overtime.
  if (!overtime) {
    if (next < regular_end) return;
    if (blue != red) {
      outcome = by_crowns(blue, red);
    } else if (calib.overtime_s <= 0) {
      outcome = Outcome::Draw;
    } else {
      overtime = true;
    }
    return;
  }
  // In overtime, any crown lead ends the battle at once.
  if (blue != red) {
    outcome = by_crowns(blue, red);
    return;
  }
  if (next < overtime_end) return;
  switch (calib.overtime_tiebreak) {
    case OvertimeTiebreak::NoneDraw:
      outcome = Outcome::Draw;
      return;
    case OvertimeTiebreak::LowestTowerHpAbsolute:
    case OvertimeTiebreak::LowestTowerHpFraction:
      outcome = overtime_tiebreak(calib.overtime_tiebreak);
      return;
    // This arm otherwise leaves the outcome open, and the Upkeep drain carries on.
    case OvertimeTiebreak::ClientHpDrain:
      // The exact draw reads the current tick, not the end of it.
      if (now_ms() >= checked_add(overtime_end, kTiebreakExactDrawMs) && weakest_towers_level())
        outcome = Outcome::Draw;
      return;
  }
}

}  // namespace kobrant
