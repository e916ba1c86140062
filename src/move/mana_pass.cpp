// Elixir production: the last step of the Move phase, so a producer's timer runs on the very tick
// its deploy ends.
#include <algorithm>

#include "card/card_db.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::mana_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  thread_local std::vector<std::uint32_t> producers;
  producers.clear();
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto card = ents.card.view(n);
  const CardDb::Rows defs = db->rows();
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!alive[s]) continue;
    const auto& mana = defs[card[s]].mana;
    if (mana && mana->collect) producers.push_back(s);
  }
  if (producers.empty()) return;
  std::sort(producers.begin(), producers.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (ents.team[a] != ents.team[b]) return ents.team[a] < ents.team[b];
    return ents.team_seq[a] < ents.team_seq[b];
  });
  const std::int64_t cap = checked_mul(std::int64_t{calib.max_mana}, mana_unit);
  std::int64_t step = calib.tick_ms;
  if (calib.production_rate == ProductionRate::ScaledWithElixirRate) {
    const std::int64_t left = checked_sub(checked_mul(std::int64_t{calib.regular_time_s}, std::int64_t{1000}),
                                          checked_mul(std::int64_t{calib.tick_ms}, std::int64_t{tick}));
    const bool double_rate = overtime || left <= checked_mul(std::int64_t{calib.mana_speed_up_remaining_s}, std::int64_t{1000});
    const std::int64_t r = double_rate ? mana_rate[1] : mana_rate[0];
    step = checked_mul(r, std::int64_t{calib.tick_ms}) / std::max<std::int64_t>(mana_rate[0], 1);
  }
  for (const std::uint32_t s : producers) {
    if (ents.deploy_ms[s] >= 1 || (calib.stun_pauses_production && ents.stun_ms[s] >= 1)) continue;
    const auto [amount, period] = *db->card(ents.card[s]).mana->collect;
    const std::int64_t m = checked_sub(std::int64_t{ents.mana_ms[s]}, step);
    if (m >= 1) {
      ents.mana_ms[s] = checked_cast<std::int32_t>(m);
      continue;
    }
    std::int64_t& owner = players[side_index(ents.team[s])].mana;
    if (owner < cap) {
      // Past the cap the rest is lost; the overshoot carries into the next period.
      owner = std::min(cap, checked_add(owner, checked_mul(std::int64_t{amount}, mana_unit)));
      ents.mana_ms[s] = checked_cast<std::int32_t>(checked_add(m, std::int64_t{period}));
    } else {
      ents.mana_ms[s] = 0;  // held until the owner drops below the cap
    }
  }
}

}  // namespace kobrant
