#pragma once
// Where a king tower may stand. Once a side's princess towers fall, its king's no-deploy box is
// all that keeps the other side's plays off the ground behind them, and a roll played from there
// runs on toward the back edge. Its end must lie where a save holds a point, or every save the
// battle makes after that play is refused. The load and debug_nudge judge a king's place by this
// one test, for the cards the other side can play.
#include <cstdint>
#include <optional>
#include <string>

#include "state/battle_state.hpp"

namespace kobrant {

// A play that would roll past what a save holds: the card, a tap the deploy check takes, the
// point the play lands on and where its roll ends.
struct RollPast {
  std::uint16_t card = 0;
  Team player = Team::Blue;
  Vec2 tap;
  Vec2 landing;
  std::int64_t end = 0;
  std::int64_t lo = 0;
  std::int64_t hi = 0;

  // "a Log of Red tapped at (1, 100000) lands at y 99000 and rolls to y -82800, outside -54000 to 630000"
  std::string text(const BattleState& st) const;
};

// With the king of `side` standing at `at` and its princess towers down, a play of the other side
// whose roll ends outside what a save holds; none when every roll it can play ends inside. Judged
// for the cards in the other side's cycle and every form they play as.
std::optional<RollPast> roll_past_the_king(const BattleState& st, Team side, Vec2 at);

}  // namespace kobrant
