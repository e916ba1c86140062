// Elixir a unit produces while it stands (a building only) and pays out when it dies.
#include "card/block_builders.hpp"
#include "card/convert_unit_helpers.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Returns nullopt when the row has no mana block; otherwise it returns a ManaDef, or the text of
// the first check that refuses the block.
Block<ManaDef> mana_of(const std::optional<RawMana>& block, CardKind kind) {
  if (!block) return std::nullopt;
  const RawMana& b = *block;
  ManaDef d;
  // Writing either production column starts the production check. Writing only one of the two is
  // refused, and so is a zero or negative value or any kind but a building. For example,
  // ManaCollectAmount 1 with ManaGenerateTimeMs 0 on a building is refused.
  if (b.collect_amount || b.generate_time_ms) {
    const bool produces = b.collect_amount && b.generate_time_ms && *b.collect_amount > 0 &&
                          *b.generate_time_ms > 0 && kind == CardKind::Building;
    if (!produces)
      return std::unexpected(text::fmt("elixir production ManaCollectAmount {} / ManaGenerateTimeMs {} on a {} is not simulated",
                                       text::opt(b.collect_amount), text::opt(b.generate_time_ms), kind_display(kind)));
    // The pair holds the amount first and the interval second.
    d.collect = std::pair{*b.collect_amount, *b.generate_time_ms};
  }
  // The death payouts are checked only after production, so a production refusal is reported
  // first.
  auto on_death = negative_refusal(b.on_death, "ManaOnDeath");
  if (!on_death) return std::unexpected(on_death.error());
  auto for_opponent = negative_refusal(b.on_death_for_opponent, "ManaOnDeathForOpponent");
  if (!for_opponent) return std::unexpected(for_opponent.error());
  d.on_death = *on_death;
  d.on_death_for_opponent = *for_opponent;
  return d;
}

}  // namespace kobrant
