// The evolution rows: each is read as an evolution record and as a card row, and its blocks are
// converted where their conversion is known. Where the evolved form goes in the database is not
// settled yet, so every row that gets that far is refused with that reason, never stored wrongly.
#include "card/card_db.hpp"
#include "card/evo_blocks.hpp"
#include "cardtable/raw_card.hpp"
#include "cardtable/raw_evolution.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

std::expected<void, std::string> CardDb::load_evolutions(CardDb& db, json::Value&& row, BuffTable& table,
                                                         const LoadTables&) {
  using std::unexpected;
  json::Value copy = row;
  auto evo = RawEvolution::deserialize_value(std::move(copy));
  if (!evo) return unexpected("evolutions: " + evo.error());
  auto card = RawCard::deserialize_value(std::move(row));
  if (!card) return unexpected("evolutions: " + card.error());
  if (auto kept = evo->first_kept_block()) return unexpected(text::fmt("the evolution block {} is not simulated", *kept));
  if (evo->evo_barrage)
    if (auto b = barrage_of(*evo->evo_barrage, table); !b) return unexpected(b.error());
  if (evo->evo_capture) {
    // The roll flies at the speed of the base form's projectile spell.
    const auto base = db.find(evo->form_of);
    const SpellDef* spell = base && db.card(*base).spell ? &*db.card(*base).spell : nullptr;
    const auto* flight = spell ? spell->shape.get<shape::Projectile>() : nullptr;
    if (!flight)
      return unexpected(text::fmt("the capture roll of {} needs a base form that is a projectile spell", evo->form_of));
    if (auto c = capture_roll_of(*evo->evo_capture, flight->speed, table); !c) return unexpected(c.error());
  }
  return unexpected(std::string("an evolved form's entry in the evolution index is not converted by this loader yet; not simulated"));
}

}  // namespace kobrant
