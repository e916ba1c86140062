// Variant cards bind their options once every played card is in and every failed row is
// cleaned up, then their options are checked to fit together.
#include <algorithm>

#include "card/load_state.hpp"
#include "cardtable/text.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

// Works in three passes: it binds each variant option's row into its owner's Variant shape, then
// checks that the options of each fully bound card fit together, and finally cleans up every
// variant card that failed. It runs after after_worklist, so rows that failed there no longer have
// names.
void Loader::bind_variants() {
  std::vector<std::pair<CardRow, std::string>> failures;
  // A card is treated as failed only when it appears in this function's own failures list.
  auto failed_variant = [&](CardRow r) {
    return std::any_of(failures.begin(), failures.end(), [&](const auto& f) { return f.first == r; });
  };
  for (const PendingUse& p : variants) {
    const CardRow o = p.owner;
    const std::size_t i = p.use.value;
    if (failed_variant(o)) continue;
    auto self = db.names.find(db.card(o).name);
    // An owner whose name no longer maps to it is skipped, for example one that after_worklist
    // stripped of its names.
    if (self == db.names.end() || self->second != o) continue;
    auto form = db.names.find(p.name);
    // The option must name a row whose own name is exactly p.name, not just any name entry that
    // points to it.
    if (form == db.names.end() || db.card(form->second).name != p.name) {
      failures.emplace_back(o, text::fmt("variant option {} {} is not a loadable card", i, p.name));
      continue;
    }
    const CardRow v = form->second;
    // A form has to be a played troop or building card; spells and summon-only rows are refused.
    if (db.card(v).spell || db.card(v).summon_only) {
      failures.emplace_back(o, text::fmt("variant option {} {} is not a troop or building card", i, p.name));
      continue;
    }
    CardDef& owner = db.card_mut(o);
    // An index that lies outside the options list is left unbound.
    if (owner.spell)
      if (auto* variant = owner.spell->shape.get<shape::Variant>(); variant && i < variant->options.size())
        variant->options[i].card = v;
  }
  for (std::size_t c = 0; c < db.cards.size(); ++c) {
    const auto row = static_cast<CardRow>(c);
    const CardDef& card = db.cards[c];
    if (!card.spell || failed_variant(row)) continue;
    const auto* variant = card.spell->shape.get<shape::Variant>();
    if (!variant || variant->options.empty()) continue;
    // A card with any unbound option skips the fit checks.
    if (std::any_of(variant->options.begin(), variant->options.end(),
                    [](const VariantOption& o) { return o.card == kUnresolved; }))
      continue;
    const CardDef& first = db.card(variant->options[0].card);
    std::optional<std::string> reason;
    for (const auto& option : variant->options)
      if (db.card(option.card).kind != first.kind) reason = "variant forms of different kinds are not simulated";
    if (!reason)
      for (const auto& option : variant->options) {
        const CardDef& form = db.card(option.card);
        // Each trigger must equal its form's cost in milli-elixir; a 4-elixir form needs a trigger
        // of 4000.
        if (option.trigger_milli != checked_mul(form.elixir, std::int32_t{1000})) {
          reason = text::fmt("a variant trigger {} that is not its form {}'s cost is not simulated", option.trigger_milli,
                             form.name);
          break;
        }
      }
    // The variant card must cost the same as its first form.
    if (!reason && card.elixir != first.elixir)
      reason = text::fmt("a variant card of {} elixir whose first form costs {} is not simulated", card.elixir, first.elixir);
    if (reason) failures.emplace_back(row, *reason);
  }
  // These are cleaned up the same way as in after_worklist, except that every failed variant is
  // added to refused.
  for (const auto& [row, reason] : failures) {
    drop_unit_refs(db, row);
    std::erase_if(db.names, [&](const auto& entry) { return entry.second == row; });
    db.refused.emplace_back(db.card(row).name, reason);
  }
}

}  // namespace kobrant
